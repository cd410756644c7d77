// lexandor-serve's terms of a text: /api/terms and the /terms page, on a file and on a
// PostgreSQL server, through real sockets to the real program.
#include "tests/support/dbtool.h"
#include "tests/support/pgserver.h"
#include "tests/support/serveprocess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Row 1 lies inside row 2 in each language, so a text naming the European court must yield the
// longer term alone. Row 4 carries markup characters to try the escaping in JSON and in the page.
const char* const Source =
    "id\ten\tde\thu\tpl\n"
    "1\tCourt of Auditors\tRechnungshof\tSzámvevőszék\tTrybunał Obrachunkowy\n"
    "2\tEuropean Court of Auditors\tEuropäischer Rechnungshof\tEurópai Számvevőszék\tEuropejski "
    "Trybunał Obrachunkowy\n"
    "3\ttax evasion\tSteuerhinterziehung\tadókijátszás\tuchylanie się od opodatkowania\n"
    "4\t<b>court</b> & co\tGericht\tbíróság\tsąd\n";

// A request's answer: its status, headers (names lower-case) and body; an interim 100 Continue
// before it is counted in `continued`.
struct Answer {
    // Stays 0 when no answer was read, so a comparison with a real status then fails instead of
    // passing by chance.
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool continued = false;

    // `name` must be given in lower case, as the keys are stored that way. The first match wins.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        // An absent header reads as empty, which answersIn() turns into a body length of 0.
        return {};
    }
};

// The answers in `raw`, one after another, each as long as its Content-Length says.
QList<Answer> answersIn(QByteArray raw) {
    // Works on its own copy of the bytes and returns whole answers only. An unfinished one at the
    // end is left out, and readAnswers() parses again from the start once more bytes are in.
    QList<Answer> out;
    bool continued = false;
    while (true) {
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return out;
        // Splitting at LF leaves a CR at the end of each line; trimmed() takes it off the header
        // values below.
        const QList<QByteArray> lines = raw.left(headEnd).split('\n');
        Answer a;
        // "HTTP/1.1 200 OK" gives 200. A line with no second word gives 0, which ends the parsing
        // below.
        a.status = lines.at(0).split(' ').value(1).toInt();
        // An interim answer has no body, so just its head is cut off, and the flag waits for the
        // final answer that follows.
        if (a.status == 100) {
            continued = true;
            raw.remove(0, headEnd + 4);
            continue;
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            a.headers.append({lines.at(i).left(colon).trimmed().toLower(),
                              lines.at(i).mid(colon + 1).trimmed()});
        }
        const qsizetype length = a.header("content-length").toLongLong();
        // With a head of 60 bytes and a length of 20, `raw` must hold 60 + 4 + 20 = 84 bytes
        // before the answer counts as whole.
        if (a.status == 0 || raw.size() - (headEnd + 4) < length)
            return out;
        a.body = raw.mid(headEnd + 4, length);
        // Reading the flag also clears it, so the next answer on the connection doesn't inherit
        // it.
        a.continued = std::exchange(continued, false);
        raw.remove(0, headEnd + 4 + length);
        out.append(a);
    }
}

// Reads from `socket` until it has `count` whole answers, one that closes the connection, or
// the connection closes (60 s at most).
QList<Answer> readAnswers(QTcpSocket& socket, qsizetype count) {
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    // Parses all bytes so far each time. An answer with "Connection: close" ends the wait early,
    // since no more can follow it; a caller asking for two answers then gets one without waiting
    // out the 60 s.
    const auto done = [&] {
        const QList<Answer> got = answersIn(raw);
        return got.size() >= count ||
               (!got.isEmpty() && got.last().header("connection") == "close");
    };
    while (!done() && t.elapsed() < 60000) {
        // A false result can just mean that 100 ms passed without data, so the loop is left only
        // if the connection is gone too.
        if (!socket.waitForReadyRead(100) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        raw += socket.readAll();
    }
    // Takes what came in together with the close, which the loop leaves unread when it breaks off.
    raw += socket.readAll();
    return answersIn(raw);
}

// A POST's bytes: `type` empty sends no Content-Type; `length` -1 the body's, -2 none.
QByteArray post(const QByteArray& target, const QByteArray& type, const QByteArray& body,
                qint64 length = -1, const QByteArray& more = {}) {
    // `more` holds further header lines, each ending in CR LF itself. `length` may differ from the
    // body's size, so that a test can announce a body it never sends.
    QByteArray r = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!type.isEmpty())
        r += "Content-Type: " + type + "\r\n";
    // With -2 the caller can put its own Content-Length, a malformed one for instance, into
    // `more`.
    if (length != -2)
        r += "Content-Length: " + QByteArray::number(length == -1 ? body.size() : length) + "\r\n";
    return r + more + "\r\n" + body;
}

// One lexandor-serve on a free port, stopped when this goes.
class Serve final {
public:
    // Returns once the server has printed its address, or has ended or stayed silent for 60 s.
    // port() is then still 0, so callers must check it before they send anything.
    explicit Serve(const QStringList& arguments, const QStringList& environment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each entry is NAME=value. It is cut at the first "=" only, so the value may contain more
        // of them, and it replaces a variable of that name from the test's own environment.
        for (const QString& e : environment)
            env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(qEnvironmentVariable("LEXANDOR_SERVE"));
        // Port 0 lets the system pick a free port, so servers running side by side don't collide;
        // the number is known only from the program's output.
        m_process.setArguments(QStringList{"--port", "0"} + arguments);
        // Runs in the child before the program starts: the kernel then sends it SIGTERM if the
        // test dies, so that a crash, which skips the destructor, leaves no server behind.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        QElapsedTimer t;
        t.start();
        // The slash after the digits matters: if the output arrives cut within the number, as
        // "…:80" and then "81/", the first piece doesn't match yet.
        const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
        QByteArray said;
        while (m_process.waitForStarted(10000) && t.elapsed() < 60000 && m_port == 0 &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            // Collected over the rounds, because the address may come in several pieces.
            said += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = address.match(QString::fromUtf8(said));
            if (m.hasMatch())
                m_port = static_cast<quint16>(m.captured(1).toUInt());
        }
    }
    // Asks the server to end and kills it after 10 s. The last wait collects the process, so that
    // QProcess isn't destroyed while it still runs.
    ~Serve() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port() const { return m_port; }

    // A connection to the server, its request sent (nothing read yet).
    std::unique_ptr<QTcpSocket> send(const QByteArray& raw) const {
        // The socket is returned even if the connection fails; reading from it then gives no
        // answers. The caller owns it, and dropping it closes the connection.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        if (socket->waitForConnected(5000)) {
            socket->write(raw);
            // No event loop runs here, so the buffered bytes go out only while a wait call is at
            // work.
            socket->waitForBytesWritten(5000);
        }
        return socket;
    }

    // The answer to `raw`, sent on a connection of its own.
    Answer exchange(const QByteArray& raw) const {
        const auto socket = send(raw);
        // value(0) gives an empty Answer with status 0 if none came.
        return readAnswers(*socket, 1).value(0);
    }

    // A GET of `target`: status and body.
    std::pair<int, QByteArray> get(const QByteArray& target) const {
        const ServeReply reply = serveGet(m_port, target);
        return {reply.status, reply.body};
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Encodes the UTF-8 bytes: "ő" becomes %C5%91 and a space %20, so the result can stand in a query
// or in a form's body.
QByteArray enc(const QString& s) {
    return QUrl::toPercentEncoding(s);
}

// The terms an /api/terms answer found: "text=word" each.
QStringList termsOf(const QByteArray& body) {
    // A body that isn't JSON, or has no terms, gives an empty list rather than an error.
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(body).object().value("terms").toArray())
        out << v.toObject().value("text").toString() + u'=' + v.toObject().value("word").toString();
    return out;
}

// The test hook's FIFO: each build of a language's terms waits for a byte through it.
class Hold final {
public:
    // mkfifo() fails if the path exists already, so each Hold needs a name of its own. Callers
    // check ok() before they start a server on it.
    explicit Hold(const QString& path) : m_path(QFile::encodeName(path)) {
        m_ok = ::mkfifo(m_path.constData(), 0600) == 0;
    }
    // Closes the write end if a test returned early between waitForABuild() and release().
    ~Hold() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_ok; }

    // Waits until a build is held at the FIFO (it has opened it for reading), up to 60 s.
    bool waitForABuild() {
        // Call release() before waiting again: with the FIFO still open from the last build, the
        // loop is skipped and the result is true at once.
        QElapsedTimer t;
        t.start();
        while (m_fd < 0 && t.elapsed() < 60000) {
            // Opening a FIFO for writing without blocking succeeds only while someone has it open
            // for reading, so success itself shows that a build has got there. O_CLOEXEC keeps the
            // write end out of the programs the test starts meanwhile.
            m_fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_fd < 0 && errno == ENXIO) // no reader yet
                QThread::msleep(20);
            else if (m_fd < 0)
                return false;
        }
        return m_fd >= 0;
    }
    // Lets the held build go on.
    bool release() {
        // Returns false if no build is held. The descriptor is closed and reset in any case, so
        // that the next waitForABuild() has to meet a new reader.
        const bool written = m_fd >= 0 && ::write(m_fd, "x", 1) == 1;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return written;
    }

private:
    QByteArray m_path;
    bool m_ok = false;
    // -1 while no build is held.
    int m_fd = -1;
};

} // namespace

// The servers are set up once and shared. Qt Test runs the slots in the order they are declared,
// so the one that adds a word to d.mdb comes last and the others see just the rows of Source.
class TestWebTerms final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the servers stop before their files are
    // removed. Tests that need only one server, or change its file, use front().
    std::vector<std::unique_ptr<Serve>> m_servers; // on the file, then on the database

private slots:
    // If a check fails here, Qt Test doesn't run the tests themselves.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile f(m_dir.filePath("source.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Source);
        // Closing writes the buffered text out; the import below is another process and would
        // otherwise find the file empty or cut short.
        f.close();
        QCOMPARE(runDb({"import", "--create", "d.mdb", "source.tsv"}, m_dir.path()).exitCode, 0);
        m_servers.push_back(std::make_unique<Serve>(QStringList{m_dir.filePath("d.mdb")}));
        QVERIFY(m_servers.back()->port());
        REQUIRE_PG_SERVER(server);
        server->createDatabase(QStringLiteral("webterms"), false);
        // Copied from the imported file, so both servers hold the same rows and the tests can
        // expect the same answers of them.
        QCOMPARE(runDb({"copy", "--create", "d.mdb", server->uri(QStringLiteral("webterms"))},
                       m_dir.path())
                     .exitCode,
                 0);
        m_servers.push_back(std::make_unique<Serve>(
            QStringList{"--database", server->uri(QStringLiteral("webterms"))}));
        QVERIFY(m_servers.back()->port());
    }

    void apiFindsTheTermsOfAText_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("guessed");
        // Positions count UTF-16 units from 0, and the end is the first one after the term.
        QTest::addColumn<QStringList>("found"); // start-end text word exact
        // "Az " takes 0 to 2, so the name starts at 3; 7 letters, a space and 12 letters end it at
        // 23. "Számvevőszék" alone, row 1, isn't reported within it. "adókijátszásról" has an
        // ending the dictionary's word lacks, so it isn't exact.
        QTest::newRow("Hungarian, inflected")
            << "lang=hu&to=en&text=" + enc("Az Európai Számvevőszék az adókijátszásról.") << "hu"
            << false
            << QStringList{"3-23 Európai Számvevőszék Európai Számvevőszék true",
                           "27-42 adókijátszásról adókijátszás false"};
        // No lang is sent, so the answer must name German itself. Both words are inflected, and
        // the term is still given in the dictionary's form.
        QTest::newRow("German, guessed")
            << "to=en&text=" + enc("Der Bericht des Europäischen Rechnungshofs und der Bank.")
            << "de" << true
            << QStringList{"16-42 Europäischen Rechnungshofs Europäischer Rechnungshof false"};
        // The first letter fills 0 and 1 and the space is 2, so the term starts at 3. Counted as
        // one character it would start at 2.
        QTest::newRow("Polish, letters beyond 16 bits before it count as two")
            << "lang=pl&text=" + enc("𝐀 Trybunału Obrachunkowego") << "pl" << false
            << QStringList{"3-27 Trybunału Obrachunkowego Trybunał Obrachunkowy false"};
        // An empty text is an answer without terms; a missing one is refused, as the first row of
        // apiRefusesBadRequests_data() shows.
        QTest::newRow("an empty text with its language")
            << QByteArray("lang=en&text=") << "en" << false << QStringList{};
    }
    void apiFindsTheTermsOfAText() {
        QFETCH(QByteArray, query);
        QFETCH(QString, lang);
        QFETCH(bool, guessed);
        QFETCH(QStringList, found);
        for (const auto& serve : m_servers) {
            const auto [status, body] = serve->get("/api/terms?" + query);
            QCOMPARE(status, 200);
            const QJsonObject o = QJsonDocument::fromJson(body).object();
            QCOMPARE(o.value("lang").toString(), lang);
            QCOMPARE(o.value("guessed").toBool(), guessed);
            QCOMPARE(o.value("stems").toBool(), true);
            // Each term becomes one line, so a failed comparison shows position, words and
            // exactness together.
            QStringList got;
            for (const QJsonValue& v : o.value("terms").toArray()) {
                const QJsonObject t = v.toObject();
                got << QStringLiteral("%1-%2 %3 %4 %5")
                           .arg(t.value("start").toInt())
                           .arg(t.value("end").toInt())
                           .arg(t.value("text").toString(), t.value("word").toString(),
                                t.value("exact").toBool() ? "true" : "false");
            }
            QCOMPARE(got, found);
        }
    }

    void apiGivesTranslations() {
        for (const auto& serve : m_servers) {
            // `to` may be repeated, once for each language wanted.
            const auto [status, body] =
                serve->get("/api/terms?lang=en&to=de&to=pl&text=" + enc("The <b>court</b> & co"));
            QCOMPARE(status, 200);
            QVERIFY2(!body.contains("<b>"), body.constData()); // escaped in JSON too
            const QJsonObject term =
                QJsonDocument::fromJson(body).object().value("terms").toArray().at(0).toObject();
            // Parsing undoes the JSON escapes, so the word must come back just as the dictionary
            // has it.
            QCOMPARE(term.value("word").toString(), QString("<b>court</b> & co"));
            const QJsonObject first = term.value("concepts").toArray().at(0).toObject();
            // The concept's number is the id column of Source.
            QCOMPARE(first.value("concept").toInt(), 4);
            QCOMPARE(first.value("translations").toObject().value("pl").toArray(),
                     QJsonArray{"sąd"});
        }
    }

    void apiRefusesBadRequests_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("message");
        QTest::newRow("no text") << QByteArray("lang=en") << "text is missing";
        QTest::newRow("unknown language") << QByteArray("lang=es&text=a") << "lang must be one of";
        QTest::newRow("unknown target")
            << QByteArray("lang=en&to=xx&text=a") << "to must be one of";
        // One character above the limit; exactly 8000 are accepted in the tests of the form and of
        // POST.
        QTest::newRow("too long") << "lang=en&text=" + QByteArray(8001, 'a')
                                  << "at most 8000 characters";
        // %00 is decoded to a NUL character within the text.
        QTest::newRow("NUL") << QByteArray("lang=en&text=a%00b") << "NUL";
        // The plus is decoded to a space, which leaves "12 34": no letters from which to guess a
        // language.
        QTest::newRow("language not told") << QByteArray("text=12+34") << "name it with lang";
    }
    void apiRefusesBadRequests() {
        QFETCH(QByteArray, query);
        QFETCH(QString, message);
        // Only the server on the file is asked.
        const auto [status, body] = m_servers.front()->get("/api/terms?" + query);
        QCOMPARE(status, 400);
        QVERIFY2(QJsonDocument::fromJson(body).object().value("error").toString().contains(message),
                 body.constData());
    }

    // Without script: a form, the text with its terms marked and linked to their rows.
    void pageMarksTheTermsEscaped() {
        // The text holds markup that isn't a term and markup that is one. Both must come out
        // escaped, while the links and marks around the terms stay real tags.
        for (const auto& serve : m_servers) {
            const auto [status, body] =
                serve->get("/terms?lang=en&to=hu&text=" +
                           enc("<script>x</script> the <b>court</b> & co of tax evasion"));
            QCOMPARE(status, 200);
            QVERIFY(body.contains("<form method=\"post\" action=\"/terms\">"));
            QVERIFY(!body.contains("<script>"));
            QVERIFY2(body.contains("&lt;script&gt;x&lt;/script&gt; the <a href=\"#term-1\"><mark>"
                                   "&lt;b&gt;court&lt;/b&gt; &amp; co</mark></a> of <a "
                                   "href=\"#term-2\"><mark>tax evasion</mark></a>"),
                     body.constData());
            // "#term-2" in the marked text leads to this row: the words as found, the dictionary's
            // word, then the translation.
            QVERIFY(body.contains("<tr id=\"term-2\"><td>tax evasion</td><td>tax evasion</td>"
                                  "<td lang=\"hu\">adókijátszás</td></tr>"));
            QVERIFY(body.contains("<h2>2 terms in English</h2>"));
        }
        const auto [status, body] = m_servers.front()->get("/terms?lang=xx&text=a");
        QCOMPARE(status, 400);
        QVERIFY(body.contains("lang must be one of"));
        // The page without a text is the empty form, so it answers 200 where the API refuses the
        // request.
        QCOMPARE(m_servers.front()->get("/terms").first, 200);
        QVERIFY(
            m_servers.front()->get("/").second.contains("<a href=\"/terms\">Terms in a text</a>"));
    }

    // The form's longest text, of the letters that take most bytes percent-encoded, fits the
    // body cap; as the form posts it, line breaks as CR LF, it is shown as typed.
    void theFormsLongestTextFitsTheBodyCap() {
        const Serve& serve = *m_servers.front();
        // 8000 times 9 is 72 000 bytes. With the few dozen of the other fields this stays under
        // the 80 * 1024 = 81 920 that postTakesTheTextInItsBody_data() takes as the cap.
        const QByteArray widest = enc(QString(8000, QChar(0x20AC))); // €: 9 bytes each
        // French and Dutch are accepted as targets although Source has no columns for them.
        Answer a =
            serve.exchange(post("/terms", "application/x-www-form-urlencoded",
                                "text=" + widest + "&lang=hu&to=en&to=de&to=fr&to=nl&to=pl"));
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.contains("maxlength=\"8000\""));
        QVERIFY(a.body.contains("0 terms in Hungarian"));
        // "tax", CR LF and "evasion" are 12 characters, the plus is a space and 7988 more follow:
        // 8001 as sent. The text is within the limit only if CR LF counts as one, as it did when
        // typed.
        a = serve.exchange(
            post("/terms", "application/x-www-form-urlencoded",
                 "lang=en&to=hu&text=" + enc("tax\r\nevasion") + "+" + enc(QString(7988, u'x'))));
        QCOMPARE(a.status, 200);
        // The term is found across the line break and shown with LF alone.
        QVERIFY2(a.body.contains("<mark>tax\nevasion</mark>"), a.body.left(3000).constData());
        QVERIFY(a.body.contains("<td lang=\"hu\">adókijátszás</td>"));
    }

    // POST to the terms' routes: a form or the plain text as the body, within the caps; anything
    // else refused with its status, and the connection goes on for well-formed ones.
    void postTakesTheTextInItsBody_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says"); // in the body; for 200, the terms found
        QTest::addColumn<bool>("ends");    // the connection
        const QByteArray form = "application/x-www-form-urlencoded";
        const QByteArray plain = "text/plain; charset=utf-8";
        const QByteArray sentence = "Az Európai Számvevőszék az adókijátszásról.";
        // The form termsOf() gives, its entries joined by a space; an empty string stands for no
        // terms.
        const QString found =
            "Európai Számvevőszék=Európai Számvevőszék adókijátszásról=adókijátszás";
        QTest::newRow("form") << post("/api/terms", form, "lang=hu&to=en&text=" + enc(sentence))
                              << 200 << found << false;
        QTest::newRow("form, charset named")
            << post("/api/terms", form + "; charset=UTF-8", "lang=hu&text=" + enc(sentence)) << 200
            << found << false;
        QTest::newRow("plain text, the rest in the query")
            << post("/api/terms?lang=hu&to=en", plain, sentence) << 200 << found << false;
        QTest::newRow("plain text, charset in capitals and quoted")
            << post("/api/terms?lang=hu", "Text/Plain;Charset=\"UTF-8\"", sentence) << 200 << found
            << false;
        QTest::newRow("8 000 characters of 9 bytes each, as a form")
            << post("/api/terms", form, "lang=en&text=" + enc(QString(8000, QChar(0x20AC)))) << 200
            << "" << false;
        // Three bytes each make 24 000 bytes, so the limit of 8000 must count characters, not
        // bytes.
        QTest::newRow("8 000 characters, plain")
            << post("/api/terms?lang=en", plain, QString(8000, QChar(0x20AC)).toUtf8()) << 200 << ""
            << false;
        // The body is sent along without waiting for the interim answer; the server must still
        // send 100 before the final one.
        QTest::newRow("asks to hear first")
            << post("/api/terms?lang=hu", plain, sentence, -1, "Expect: 100-continue\r\n") << 200
            << found << false;
        QTest::newRow("8 001 characters")
            << post("/api/terms?lang=en", plain, QByteArray(8001, 'a')) << 400
            << "at most 8000 characters" << false;
        QTest::newRow("plain text without its charset")
            << post("/api/terms?lang=en", "text/plain", "tax") << 415 << "charset=utf-8" << false;
        QTest::newRow("plain text in Latin-1")
            << post("/api/terms?lang=en", "text/plain; charset=iso-8859-1", "tax") << 415
            << "charset=utf-8" << false;
        QTest::newRow("JSON") << post("/api/terms", "application/json", "{\"text\": \"tax\"}")
                              << 415 << "x-www-form-urlencoded" << false;
        QTest::newRow("no Content-Type")
            << post("/api/terms?lang=en", "", "tax") << 415 << "x-www-form-urlencoded" << false;
        QTest::newRow("multipart form")
            << post("/terms", "multipart/form-data; boundary=x", "--x--") << 415
            << "x-www-form-urlencoded" << false;
        // The bytes FF and FE occur nowhere in valid UTF-8.
        QTest::newRow("not UTF-8")
            << post("/api/terms?lang=en", plain, "tax \xff\xfe") << 400 << "UTF-8" << false;
        QTest::newRow("the text twice") << post("/api/terms?lang=en&text=a", plain, "tax") << 400
                                        << "not in the query too" << false;
        // Without a length the server can't tell where the next request starts, so the connection
        // has to end.
        QTest::newRow("no Content-Length")
            << post("/api/terms?lang=en", plain, "", -2) << 411 << "Content-Length" << true;
        // 81 921 bytes are announced and none sent, so the refusal must come from the head alone.
        QTest::newRow("body beyond the cap, refused before it is sent")
            << post("/api/terms?lang=en", plain, "", 80 * 1024 + 1) << 413 << "too large" << true;
        QTest::newRow("a length of ten digits")
            << post("/api/terms?lang=en", plain, "", 1000000000) << 413 << "too large" << true;
        // post() writes a length of 3 and this adds a second one. Even two equal values are
        // refused.
        QTest::newRow("Content-Length twice")
            << post("/api/terms?lang=en", plain, "tax", -1, "Content-Length: 3\r\n") << 400
            << "once" << true;
        // -2 leaves out post()'s own header, so the malformed one is the only length; the next row
        // does the same.
        QTest::newRow("Content-Length not a number")
            << post("/api/terms?lang=en", plain, "tax", -2, "Content-Length: 3x\r\n") << 400
            << "number" << true;
        QTest::newRow("negative Content-Length")
            << post("/api/terms?lang=en", plain, "tax", -2, "Content-Length: -3\r\n") << 400
            << "number" << true;
        // The chunks are well formed, 3 bytes and the closing empty chunk, so it is the encoding
        // itself that is refused.
        QTest::newRow("chunked") << post("/api/terms?lang=en", plain, "3\r\ntax\r\n0\r\n\r\n", -2,
                                         "Transfer-Encoding: chunked\r\n")
                                 << 400 << "Content-Length" << true;
        QTest::newRow("another expectation")
            << post("/api/terms?lang=en", plain, "tax", -1, "Expect: 200-ok\r\n") << 417
            << "100-continue" << true;
        QTest::newRow("POST elsewhere")
            << post("/api/search", form, "q=tax") << 405 << "GET and HEAD" << true;
        QTest::newRow("POST below the route")
            << post("/api/terms/x", form, "text=tax") << 405 << "GET and HEAD" << true;
        // %74 is "t", so the path decodes to the route's, yet only the plain spelling takes a
        // POST.
        QTest::newRow("POST to the route encoded otherwise")
            << post("/api/%74erms", form, "text=tax") << 405 << "GET and HEAD" << true;
        QTest::newRow("PUT") << QByteArray(
                                    "PUT /api/terms HTTP/1.1\r\nContent-Length: 3\r\n\r\ntax")
                             << 405 << "GET and HEAD" << true;
        // The one header of 17 000 bytes takes the head over its cap; the body is tiny.
        QTest::newRow("head larger than its cap")
            << post("/api/terms?lang=en", plain, "tax", -1,
                    "X-Big: " + QByteArray(17000, 'a') + "\r\n")
            << 431 << "too large" << true;
    }
    void postTakesTheTextInItsBody() {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFETCH(bool, ends);
        for (const auto& serve : m_servers) {
            // The request, then a GET on the same connection: answered after it, unless the
            // request ended the connection.
            const auto socket = serve->send(raw + "GET /api/concept/3 HTTP/1.1\r\n\r\n");
            // Asks for two answers in each case; the "Connection: close" of a refusal that ends
            // the connection stops the wait after one.
            const QList<Answer> answers = readAnswers(*socket, 2);
            QVERIFY(!answers.isEmpty());
            const Answer& a = answers.first();
            QCOMPARE(a.status, status);
            QVERIFY(a.header("content-security-policy").contains("default-src 'none'"));
            // An accepted text must give exactly these terms, while a refusal need only contain
            // the phrase.
            if (status == 200)
                QCOMPARE(termsOf(a.body).join(u' '), says);
            else
                QVERIFY2(a.body.contains(says.toUtf8()), a.body.left(300).constData());
            QCOMPARE(a.continued, raw.contains("Expect: 100"));
            // The screen's refusals end the connection; the route's do not.
            if (!ends) {
                // The second answer shows that the server took the whole body, even of a request
                // it refused; left-over bytes would have spoiled the GET behind it.
                QCOMPARE(answers.size(), 2);
                QCOMPARE(answers.at(1).status, 200);
            } else {
                QCOMPARE(answers.size(), 1);
                QCOMPARE(a.header("connection"), QByteArray("close"));
            }
        }
    }

    // A language's matcher is built off the event loop: while its build is held, the server
    // answers a search; the terms' answer comes once the build goes on, of the dictionary as it
    // was when the request came, and the request sent after it on its connection after it; a
    // request after a change waits for a build that has it. A waiting connection has no
    // deadline, and one that goes away while it waits harms nothing.
    void buildHeldWhileTheServerAnswers() {
        // A dictionary of its own, since this test changes it and the shared servers must not see
        // that.
        QCOMPARE(runDb({"import", "--create", "held.mdb", "source.tsv"}, m_dir.path()).exitCode, 0);
        // Created before the server, which needs the FIFO in place, and destroyed after it, as
        // locals go in reverse order.
        Hold hold(m_dir.filePath("hold"));
        QVERIFY(hold.ok());
        const Serve serve({"--timeout", "1", m_dir.filePath("held.mdb")},
                          {"LEXANDOR_TEST_TERMS_HOLD=" + m_dir.filePath("hold")});
        QVERIFY(serve.port());
        const QString text = "The new levy of the European Court of Auditors.";
        // Both requests are sent at once. The concept needs no terms, so it could be answered
        // right away, but must wait its turn.
        const auto before = serve.send("GET /api/terms?lang=en&to=de&text=" + enc(text) +
                                       " HTTP/1.1\r\n\r\nGET /api/concept/3 HTTP/1.1\r\n\r\n");
        QVERIFY(hold.waitForABuild());
        // Asks for the same language as the held build and then drops the connection.
        serve.send("GET /api/terms?lang=en&text=tax HTTP/1.1\r\n\r\n")->abort();

        // Held: other requests are answered, a page of the terms without a text too.
        Answer a = serve.exchange("GET /api/search?lang=en&q=court HTTP/1.1\r\n"
                                  "Connection: close\r\n\r\n");
        QCOMPARE(a.status, 200);
        QCOMPARE(QJsonDocument::fromJson(a.body).object().value("total").toInt(), 1);
        QCOMPARE(serve.exchange("GET /terms HTTP/1.1\r\nConnection: close\r\n\r\n").status, 200);

        // Another program adds a word meanwhile; a request after it needs a build that has it.
        QFile f(m_dir.filePath("levy.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("id\ten\tde\n9\tnew levy\tneue Abgabe\n");
        f.close();
        QCOMPARE(runDb({"import", "held.mdb", "levy.tsv"}, m_dir.path()).exitCode, 0);
        // Sent while the first build is still held. That one began before the import, so its
        // result won't do for this request.
        const auto after =
            serve.send("GET /api/terms?lang=en&to=de&text=" + enc(text) + " HTTP/1.1\r\n\r\n");
        QTest::qWait(1500); // beyond the deadline of --timeout 1
        // Nothing at all has come, neither the terms nor the concept's answer out of turn. A wait
        // of 0 ms just looks whether there is data.
        QVERIFY(before->bytesAvailable() == 0 && !before->waitForReadyRead(0));
        QCOMPARE(before->state(), QAbstractSocket::ConnectedState);

        QVERIFY(hold.release());
        const QList<Answer> answers = readAnswers(*before, 2);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(1).status, 200); // the concept, after the terms
        QVERIFY(answers.at(1).body.startsWith("{\"concept\": 3"));
        a = answers.at(0);
        QCOMPARE(a.status, 200);
        // The text contains "new levy", and the word was in the file by now, but this request came
        // before it was added.
        QCOMPARE(termsOf(a.body),
                 QStringList{"European Court of Auditors=European Court of Auditors"});
        QCOMPARE(QJsonDocument::fromJson(a.body)
                     .object()
                     .value("terms")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("concepts")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("translations")
                     .toObject()
                     .value("de")
                     .toArray(),
                 QJsonArray{"Europäischer Rechnungshof"});

        // Without the release above, which closed the FIFO, this would return at once for the
        // first build.
        QVERIFY(hold.waitForABuild()); // the next build, for the request after the change
        QVERIFY(hold.release());
        a = readAnswers(*after, 1).value(0);
        QCOMPARE(a.status, 200);
        // Terms come in the order of the text. The parentheses keep the commas of the list from
        // splitting the macro's arguments.
        QCOMPARE(termsOf(a.body),
                 (QStringList{"new levy=new levy",
                              "European Court of Auditors=European Court of Auditors"}));
        // Built now: answered at once, by the build that has the word.
        a = serve.exchange(post("/api/terms?lang=en", "text/plain; charset=utf-8", "a new levy"));
        QCOMPARE(termsOf(a.body), QStringList{"new levy=new levy"});
    }

    // Words another program adds are found at the next request.
    void findsWordsAddedMeanwhile() {
        const QByteArray query = "/api/terms?lang=en&text=" + enc("A new levy.");
        // This first request also makes the server look up English terms before the change, so the
        // second one would show an outdated result if the server kept it.
        QCOMPARE(QJsonDocument::fromJson(m_servers.front()->get(query).second)
                     .object()
                     .value("terms")
                     .toArray()
                     .size(),
                 0);
        QFile f(m_dir.filePath("more.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The id is left empty; the import must take the row all the same.
        f.write("id\ten\n\tnew levy\n");
        f.close();
        // Only the file is changed, not its copy in PostgreSQL, so just the first server is asked.
        QCOMPARE(runDb({"import", "d.mdb", "more.tsv"}, m_dir.path()).exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(m_servers.front()->get(query).second)
                     .object()
                     .value("terms")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("word")
                     .toString(),
                 QString("new levy"));
    }
};

// Runs with an event loop but no display. The include below is needed because a class with
// Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestWebTerms)
#include "tst_web_terms.moc"
