// The web lookup as a browser and a script meet it: the real lexandor-serve started on
// 127.0.0.1 (a free port) over real dictionary files, spoken to over real sockets. The hit lists
// must be those of the desktop program's own statements, every word must arrive escaped, and
// whatever a client sends (wrong methods, huge or broken requests, nothing at all) must neither
// write to the file nor hold the server up.
#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "tests/support/dbtool.h"
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"
#include "tools/dictbuilder.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

#include <signal.h>
#include <sys/prctl.h>

namespace {

const QString Script = QStringLiteral("<script>alert(1)</script>");
const QString Img = QStringLiteral("\"><img src=x onerror=alert(1)>");

// Hostile words, quotes and separators JSON and HTML must escape, and Hungarian and Polish words
// with capitals, beside a few ordinary terms.
tools::Source hostileSource() {
    tools::Source s;
    auto add = [&](int conceptId, const QString& code, const QString& word) {
        s.words[code].append(tools::WordRow{conceptId, word, false});
        if (!s.concepts.contains(conceptId))
            s.concepts.append(conceptId);
    };
    const QStringList codes = {"EN", "DE", "FR", "HU", "NL", "PL"};
    const QList<QStringList> rows = {
        {"tax", "Steuer", "impôt", "adó", "belasting", "podatek"},
        {"tax base", "Bemessungsgrundlage", "assiette fiscale", "adóalap", "belastinggrondslag",
         "podstawa opodatkowania"},
        {"value added tax", "Mehrwertsteuer", "taxe sur la valeur ajoutée", "hozzáadottérték-adó",
         "btw", "podatek od towarów i usług"},
        {Script, Script, Script, Script, Script, Script},
        {Img, Img, Img, Img, Img, Img},
        {"guard service", "Wachdienst", "service de garde", "Őrszolgálat", "bewaking",
         "Służba wartownicza"},
        {"Lodz region", "Region Lodz", "région de Łódź", "Łódź régió", "regio Łódź",
         "ŁÓDŹ województwo"},
        {"back\\slash & 'quote'", "Ä\u2028Zeile", "«guillemets»", "ÁRVÍZTŰRŐ tükörfúrógép", "ijzer",
         "ŻÓŁW zażółć gęślą jaźń"},
    };
    for (int c = 0; c < rows.size(); ++c)
        for (int i = 0; i < 6; ++i)
            add(c + 1, codes[i], rows[c][i]);
    return s;
}

// 700 English words "levy N": enough for their hit list to be kept.
tools::Source levies() {
    tools::Source source;
    for (int i = 1; i <= 700; ++i) {
        source.words["EN"].append(tools::WordRow{i, QStringLiteral("levy %1").arg(i), false});
        source.concepts.append(i);
    }
    return source;
}

// One lexandor-serve process, stopped and waited for when this goes.
class Server final {
public:
    /// An empty `dictionary`: the options name the database.
    explicit Server(const QString& dictionary, const QStringList& options = {}) {
        m_process.setProgram(qEnvironmentVariable("LEXANDOR_SERVE"));
        m_process.setArguments(QStringList{"--port", "0"} + options +
                               (dictionary.isEmpty() ? QStringList{} : QStringList{dictionary}));
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Should this test die without stopping it, the server goes with it.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("lexandor-serve does not start");
        QElapsedTimer t;
        t.start();
        const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
        while (t.elapsed() < 60000 && m_port == 0) {
            m_process.waitForReadyRead(200);
            m_output += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = address.match(QString::fromUtf8(m_output));
            if (m.hasMatch())
                m_port = static_cast<quint16>(m.captured(1).toUInt());
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        if (m_port == 0)
            throw std::runtime_error("lexandor-serve did not say where it listens: " +
                                     m_process.readAllStandardError().toStdString());
    }
    ~Server() { stop(); }

    /// Sends `signal` and waits: the exit code, or -1 when the server crashed or had to be
    /// killed.
    int stop(int signal = SIGTERM) {
        if (m_process.state() == QProcess::NotRunning)
            return exitCode();
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return -1;
        }
        return exitCode();
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    quint16 port() const { return m_port; }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    int exitCode() const {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};

struct Reply {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; ///< names lower-case
    QByteArray body;
    QByteArray head;
    QByteArray header(const char* name) const { return headers.value(QByteArray(name)); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

Reply parse(const QByteArray& raw) {
    Reply r;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    r.head = raw.left(end);
    r.body = raw.mid(end + 4);
    const QList<QByteArray> lines = r.head.split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    r.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                             lines[i].mid(colon + 1).trimmed());
    }
    return r;
}

QByteArray request(const QByteArray& method, const QByteArray& target,
                   const QByteArray& extraHeaders = {}) {
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           extraHeaders + "\r\n";
}

// Sends raw bytes on a new connection and reads until the server closes it.
QByteArray exchangeRaw(quint16 port, const QByteArray& bytes, int timeoutMs = 10000) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    socket.waitForBytesWritten(5000);
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < timeoutMs) {
        socket.waitForReadyRead(100);
        raw += socket.readAll();
    }
    return raw + socket.readAll();
}

Reply get(quint16 port, const QByteArray& target) {
    return parse(exchangeRaw(port, request("GET", target)));
}

QByteArray enc(const QString& s) {
    return QUrl::toPercentEncoding(s);
}

// What the desktop program's hit list holds for the pattern: (concept, word) in its order.
QList<QPair<QString, QString>> storeHits(const QString& file, const store::Language& l,
                                         const QString& pattern) {
    store::Connection connection(QStringLiteral("expected"));
    connection.setFilePath(file);
    connection.setReadOnly(true);
    store::ResultSet hits(&connection);
    hits.setStatement(store::searchWords(l, pattern));
    hits.open();
    QList<QPair<QString, QString>> out;
    for (int row = 0; row < hits.rowCount(); ++row)
        out.append({hits.value(row, 0), hits.value(row, 1)});
    return out;
}

QList<QPair<QString, QString>> jsonHits(const QJsonObject& o) {
    QList<QPair<QString, QString>> out;
    for (const QJsonValue& row : o.value("rows").toArray())
        out.append({QString::number(row.toObject().value("concept").toInteger()),
                    row.toObject().value("word").toString()});
    return out;
}

// Whether the server has closed the connection (it may have sent an answer first).
bool waitClosed(QTcpSocket& socket, int ms, QByteArray* received = nullptr) {
    QElapsedTimer t;
    t.start();
    while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
        socket.waitForReadyRead(50);
        const QByteArray got = socket.readAll();
        if (received)
            *received += got;
    }
    if (received)
        *received += socket.readAll();
    return socket.state() != QAbstractSocket::ConnectedState;
}

// The answers in `raw`, one after another, each as long as its Content-Length says.
QList<Reply> parseAll(const QByteArray& raw) {
    QList<Reply> out;
    qsizetype at = 0;
    while (true) {
        const qsizetype headEnd = raw.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return out;
        Reply r = parse(raw.mid(at, headEnd + 4 - at));
        const qsizetype length = r.header("content-length").toLongLong();
        if (r.status == 0 || raw.size() - (headEnd + 4) < length)
            return out;
        r.body = raw.mid(headEnd + 4, length);
        at = headEnd + 4 + length;
        out.append(r);
    }
}

// Reads the next whole answer from a connection kept open.
Reply readReply(QTcpSocket& socket, int ms = 10000) {
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const QList<Reply> replies = parseAll(raw);
        if (!replies.isEmpty())
            return replies.first();
        socket.waitForReadyRead(100);
        raw += socket.readAll();
    }
    return {};
}

// Clients that hold a server's connections: 40 that send nothing, one half a request, one that
// is about to send a byte now and then.
struct SlowClients {
    explicit SlowClients(quint16 port) {
        for (int i = 0; i < 40; ++i) {
            silent.append(std::make_shared<QTcpSocket>());
            silent.last()->connectToHost(QHostAddress::LocalHost, port);
        }
        half.connectToHost(QHostAddress::LocalHost, port);
        trickle.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected() {
        for (const auto& s : silent)
            if (!s->waitForConnected(30000))
                return false;
        if (!half.waitForConnected(30000) || !trickle.waitForConnected(30000))
            return false;
        half.write("GET /api/search?q=tax HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        return half.waitForBytesWritten(30000);
    }
    // Whether every one is still connected and has been sent nothing (else what it got).
    bool allOpen(QByteArray* got) {
        QList<QTcpSocket*> all{&half, &trickle};
        for (const auto& s : silent)
            all.append(s.get());
        for (QTcpSocket* s : all) {
            s->waitForReadyRead(0);
            *got += s->readAll();
            if (s->state() != QAbstractSocket::ConnectedState || !got->isEmpty())
                return false;
        }
        return true;
    }

    QList<std::shared_ptr<QTcpSocket>> silent;
    QTcpSocket half, trickle;
};

// The concept number of an /api/concept answer; 0 for any other.
int conceptOf(const Reply& r) {
    return r.status == 200 ? r.json().value("concept").toInt() : 0;
}

} // namespace

class TestWeb final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(qEnvironmentVariable("LEXANDOR_SERVE")),
                 "LEXANDOR_SERVE names the lexandor-serve to test");
        m_starter = qEnvironmentVariable("LEXANDOR_BUILD_DIR") + QStringLiteral("/data.mdb");
        QVERIFY2(QFileInfo::exists(m_starter), qPrintable(m_starter));
        m_fixture = std::make_unique<DictionaryFixture>();
        m_fixture->build(hostileSource());
        m_starterBytes = fileBytes(m_starter);
        m_fixtureBytes = fileBytes(m_fixture->dataFile());
        m_onStarter = std::make_unique<Server>(m_starter);
        m_onFixture = std::make_unique<Server>(m_fixture->dataFile());
    }

    void cleanupTestCase() {
        // Each server stops on SIGTERM, closing what it holds, with exit code 0.
        for (const auto* server : {&m_onStarter, &m_onFixture, &m_accentFree, &m_onPg, &m_patient})
            if (*server)
                QCOMPARE((*server)->stop(), 0);
        m_onStarter.reset();
        m_onFixture.reset();
        m_accentFree.reset();
        m_onPg.reset();
        m_patient.reset();
        // Nothing any request did reached the files.
        QCOMPARE(fileBytes(m_starter), m_starterBytes);
        QCOMPARE(fileBytes(m_fixture->dataFile()), m_fixtureBytes);
        m_fixture.reset();
    }

    void searchGivesTheDesktopHitList_data() {
        QTest::addColumn<bool>("starter");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("compound");
        QTest::addColumn<QString>("text");
        QTest::newRow("English term tax") << true << "en" << false << "tax";
        QTest::newRow("English compound tax") << true << "en" << true << "tax";
        QTest::newRow("German, every word") << true << "de" << false << "";
        QTest::newRow("Hungarian capitals ADÓ") << true << "hu" << false << "ADÓ";
        QTest::newRow("Hungarian compound ADÓ") << true << "hu" << true << "ADÓ";
        QTest::newRow("Polish capitals PODAT") << true << "pl" << false << "PODAT";
        QTest::newRow("typed wildcard t_x") << true << "en" << false << "t_x";
        QTest::newRow("apostrophe") << true << "fr" << true << "l'";
        QTest::newRow("Hungarian Ő finds ő") << false << "hu" << false << "ő";
        QTest::newRow("Polish ł finds Ł") << false << "pl" << false << "łódź";
        QTest::newRow("Polish żółw in capitals") << false << "pl" << true << "ŻÓŁW";
        QTest::newRow("hostile text") << false << "en" << true << "<script";
    }
    void searchGivesTheDesktopHitList() {
        QFETCH(bool, starter);
        QFETCH(QString, lang);
        QFETCH(bool, compound);
        QFETCH(QString, text);
        const QString file = starter ? m_starter : m_fixture->dataFile();
        const quint16 port = (starter ? m_onStarter : m_onFixture)->port();
        const store::Language& l = *store::findLanguage(lang);
        const auto expected =
            storeHits(file, l, compound ? store::compoundPattern(text) : store::termPattern(text));
        QVERIFY(!expected.isEmpty());

        // The whole list page by page, 7 rows at a time.
        QList<QPair<QString, QString>> got;
        for (int offset = 0; offset < expected.size(); offset += 7) {
            const Reply r = get(port, "/api/search?lang=" + lang.toLatin1() + "&mode=" +
                                          (compound ? "compound" : "term") + "&q=" + enc(text) +
                                          "&offset=" + QByteArray::number(offset) + "&limit=7");
            QCOMPARE(r.status, 200);
            QCOMPARE(r.header("content-type"), QByteArray("application/json; charset=utf-8"));
            QCOMPARE(r.json().value("total").toInt(), expected.size());
            got += jsonHits(r.json());
        }
        QCOMPARE(got, expected);
    }

    void searchPastTheEndIsEmpty() {
        const Reply r = get(m_onFixture->port(), "/api/search?q=tax&offset=1000&limit=200");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value("total").toInt(), 2);
        QVERIFY(r.json().value("rows").toArray().isEmpty());
    }

    void conceptInAllSixLanguages() {
        const Reply r = get(m_onFixture->port(), "/api/concept/8");
        QCOMPARE(r.status, 200);
        const QJsonObject words = r.json().value("words").toObject();
        QCOMPARE(r.json().value("concept").toInt(), 8);
        QCOMPARE(words.keys(), (QStringList{"de", "en", "fr", "hu", "nl", "pl"}));
        QCOMPARE(words.value("hu").toArray().first().toString(), "ÁRVÍZTŰRŐ tükörfúrógép");
        QCOMPARE(words.value("de").toArray().first().toString(), QString("Ä\u2028Zeile"));
        QCOMPARE(words.value("en").toArray().first().toString(), "back\\slash & 'quote'");
    }

    // A concept's notes come with its words, in the API and in the page's concept view, each
    // escaped.
    void conceptNotes() {
        QTemporaryDir dir;
        QFile tbx(dir.filePath("n.tbx"));
        QVERIFY(tbx.open(QIODevice::WriteOnly));
        tbx.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" "
                  "xml:lang=\"en\"><text><body><termEntry id=\"IATE-881\"><descrip "
                  "type=\"subjectField\">EU institutions</descrip><langSet xml:lang=\"en\">"
                  "<descrip type=\"definition\">audits &lt;b&gt;finances&lt;/b&gt; &amp; "
                  "more</descrip><tig><term>Court of Auditors</term></tig></langSet>"
                  "</termEntry></body></text></martif>\n");
        tbx.close();
        QCOMPARE(runDb({"import", "--create", "n.mdb", "n.tbx"}, dir.path()).exitCode, 0);
        Server server(dir.filePath("n.mdb"));
        const Reply r = get(server.port(), "/api/concept/881");
        QCOMPARE(r.status, 200);
        const QJsonArray notes = r.json().value("notes").toArray();
        QCOMPARE(notes.size(), 2);
        QVERIFY(notes.at(0).toObject().value("language").isNull());
        QCOMPARE(notes.at(0).toObject().value("kind").toString(), "subjectField");
        QCOMPARE(notes.at(1).toObject().value("language").toString(), "en");
        QCOMPARE(notes.at(1).toObject().value("text").toString(), "audits <b>finances</b> & more");
        const Reply page = get(server.port(), "/?lang=en&q=court&concept=881");
        QCOMPARE(page.status, 200);
        QVERIFY2(page.body.contains("<div id=\"concept-notes\"><p class=\"note\"><span "
                                    "class=\"note-kind\">subjectField:</span> EU "
                                    "institutions</p></div>"),
                 page.body.constData());
        QVERIFY2(page.body.contains("<p class=\"note\"><span class=\"note-kind\">definition:"
                                    "</span> audits &lt;b&gt;finances&lt;/b&gt; &amp; more</p>"),
                 page.body.constData());
        QCOMPARE(server.stop(), 0);
    }

    void hostileWordsArriveEscaped() {
        const quint16 port = m_onFixture->port();
        // JSON: the words come back intact, with no < > or & left to be read as markup.
        const Reply api = get(port, "/api/search?lang=en&mode=compound&q=%3C");
        QCOMPARE(api.status, 200);
        const auto hits = jsonHits(api.json());
        QCOMPARE(hits.size(), 2);
        QCOMPARE(hits[0].second, Img);
        QCOMPARE(hits[1].second, Script);
        QVERIFY2(!api.body.contains('<') && !api.body.contains('>'), api.body.constData());
        QVERIFY(api.body.contains("\\u003cscript\\u003e"));
        const Reply eight = get(port, "/api/concept/8");
        QVERIFY(eight.body.contains("\\u2028"));

        // HTML: the hostile words show as text, in the hit list and in the concept.
        for (const QByteArray& target :
             {QByteArray("/?lang=en&mode=compound&q=" + enc("<")),
              QByteArray("/?lang=hu&q=" + enc("\"") + "&to=pl&concept=5"),
              QByteArray("/?lang=en&q=" + enc(Script) + "&to=de&concept=4")}) {
            const Reply page = get(port, target);
            QCOMPARE(page.status, 200);
            QVERIFY2(!page.body.contains(Script.toUtf8()), target.constData());
            QVERIFY2(!page.body.contains("<img src=x"), target.constData());
            QVERIFY2(page.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;") ||
                         page.body.contains("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"),
                     target.constData());
        }
        // Only the page's own script is ever loaded.
        const Reply page = get(port, "/?q=" + enc(Script));
        QCOMPARE(page.body.count("<script"), 1);
        QVERIFY(page.body.contains("<script src=\"/static/lexandor.js\" defer></script>"));
    }

    void everyResponseCarriesTheSecurityHeaders_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::newRow("page") << request("GET", "/") << 200;
        QTest::newRow("API") << request("GET", "/api/search?q=a") << 200;
        QTest::newRow("script") << request("GET", "/static/lexandor.js") << 200;
        QTest::newRow("flag") << request("GET", "/static/flag-hu.png") << 200;
        QTest::newRow("HEAD") << request("HEAD", "/") << 200;
        QTest::newRow("not found") << request("GET", "/nothing") << 404;
        QTest::newRow("bad limit") << request("GET", "/api/search?limit=999") << 400;
        QTest::newRow("POST") << request("POST", "/") << 405;
        QTest::newRow("broken request") << QByteArray("GET /\r\n\r\n") << 400;
        QTest::newRow("too large")
            << request("GET", "/", "X-Big: " + QByteArray(20000, 'a') + "\r\n") << 431;
    }
    void everyResponseCarriesTheSecurityHeaders() {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        const Reply r = parse(exchangeRaw(m_onFixture->port(), raw));
        QCOMPARE(r.status, status);
        const QByteArray csp = r.header("content-security-policy");
        QVERIFY2(csp.contains("default-src 'none'") && csp.contains("script-src 'self'") &&
                     csp.contains("frame-ancestors 'none'") && !csp.contains("unsafe-inline"),
                 csp.constData());
        QCOMPARE(r.header("x-content-type-options"), QByteArray("nosniff"));
        QCOMPARE(r.header("referrer-policy"), QByteArray("no-referrer"));
        QVERIFY(!r.header("content-type").isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const QByteArray longText = enc(QString(201, u'a'));
        QTest::newRow("POST") << request("POST", "/api/search") << 405 << "GET and HEAD";
        QTest::newRow("PUT") << request("PUT", "/") << 405 << "GET and HEAD";
        QTest::newRow("DELETE") << request("DELETE", "/api/concept/1") << 405 << "GET and HEAD";
        QTest::newRow("OPTIONS") << request("OPTIONS", "/") << 405 << "GET and HEAD";
        QTest::newRow("unknown method") << request("BREW", "/") << 405 << "GET and HEAD";
        QTest::newRow("POST with a body")
            << request("POST", "/", "Content-Length: 3\r\n") + "a=1" << 405 << "GET and HEAD";
        QTest::newRow("GET with a body")
            << request("GET", "/", "Content-Length: 3\r\n") + "a=1" << 400 << "no body";
        QTest::newRow("chunked GET")
            << request("GET", "/", "Transfer-Encoding: chunked\r\n") + "0\r\n\r\n"
            << 400 << "no body";
        QTest::newRow("201 characters")
            << request("GET", "/api/search?q=" + longText) << 400 << "longer than 200 characters";
        QTest::newRow("201 characters, page")
            << request("GET", "/?q=" + longText) << 400 << "longer than 200 characters";
        QTest::newRow("limit 201")
            << request("GET", "/api/search?q=a&limit=201") << 400 << "from 1 to 200";
        QTest::newRow("limit 0") << request("GET", "/api/search?limit=0") << 400 << "from 1 to 200";
        QTest::newRow("limit text")
            << request("GET", "/api/search?limit=ten") << 400 << "from 1 to 200";
        QTest::newRow("offset -1")
            << request("GET", "/api/search?offset=-1") << 400 << "offset must be";
        QTest::newRow("unknown language")
            << request("GET", "/api/search?lang=xx") << 400 << "Unknown language";
        QTest::newRow("unknown mode")
            << request("GET", "/api/search?mode=fuzzy") << 400 << "term or compound";
        QTest::newRow("concept not a number")
            << request("GET", "/api/concept/1x") << 400 << "whole number";
        QTest::newRow("concept without words")
            << request("GET", "/api/concept/999") << 404 << "No word carries concept 999";
        QTest::newRow("unknown API") << request("GET", "/api/words") << 404 << "No such address";
        QTest::newRow("file beside the build")
            << request("GET", "/CMakeLists.txt") << 404 << "no page";
        QTest::newRow("dot dot") << request("GET", "/static/../../CMakeLists.txt") << 404 << "";
        QTest::newRow("encoded dot dot")
            << request("GET", "/static/%2e%2e/%2e%2e/etc/passwd") << 404 << "";
        QTest::newRow("resource path") << request("GET", "/:/web/assets/lexandor.js") << 404 << "";
        QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << 400 << "CR LF";
        QTest::newRow("space in target") << QByteArray("GET /a b HTTP/1.1\r\n\r\n") << 400 << "";
        QTest::newRow("HTTP/2 preface")
            << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << 405 << "";
        QTest::newRow("header line without name")
            << QByteArray("GET / HTTP/1.1\r\n: x\r\n\r\n") << 400 << "malformed";
        QTest::newRow("headers too large")
            << request("GET", "/", "Cookie: " + QByteArray(17000, 'c') + "\r\n") << 431
            << "too large";
    }
    void refusals() {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QFETCH(QString, says);
        const Reply r = parse(exchangeRaw(m_onFixture->port(), raw));
        QCOMPARE(r.status, status);
        QVERIFY2(r.body.contains(says.toUtf8()), r.body.left(400).constData());
        if (status == 405)
            QCOMPARE(r.header("allow"), QByteArray("GET, HEAD"));
        QVERIFY(m_onFixture->running());
    }

    void headIsGetWithoutItsBody_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("page") << QByteArray("/?lang=hu&q=ad%C3%B3&to=de");
        QTest::newRow("API") << QByteArray("/api/search?q=tax");
        QTest::newRow("picture") << QByteArray("/static/flag-pl.png");
        QTest::newRow("not found") << QByteArray("/nothing");
    }
    void headIsGetWithoutItsBody() {
        QFETCH(QByteArray, target);
        const Reply g = parse(exchangeRaw(m_onStarter->port(), request("GET", target)));
        const Reply h = parse(exchangeRaw(m_onStarter->port(), request("HEAD", target)));
        QCOMPARE(h.status, g.status);
        QVERIFY(!g.body.isEmpty());
        QVERIFY2(h.body.isEmpty(), h.body.left(200).constData());
        QCOMPARE(h.header("content-length"), QByteArray::number(g.body.size()));
        QCOMPARE(h.header("content-type"), g.header("content-type"));
    }

    void keepAliveAnswersOneRequestAfterAnother() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_onStarter->port());
        QVERIFY(socket.waitForConnected(5000));
        for (const QByteArray q : {"tax", "trade", "euro"}) {
            socket.write("GET /api/search?q=" + q + " HTTP/1.1\r\nHost: x\r\n\r\n");
            QByteArray raw;
            Reply r;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 30000) {
                socket.waitForReadyRead(100);
                raw += socket.readAll();
                r = parse(raw);
                if (r.status && r.body.size() >= r.header("content-length").toInt())
                    break;
            }
            QCOMPARE(r.status, 200);
            QVERIFY(r.json().value("total").toInt() > 0);
        }
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    // Requests sent one after another without waiting are answered in their order; a bad one
    // among them is refused once every complete request before it is answered, and ends the
    // connection.
    void pipelinedRequestsAreAnsweredInOrder_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QList<int>>("concepts");
        const auto keep = [](int n) {
            return "GET /api/concept/" + QByteArray::number(n) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        };
        const auto last = [](int n) {
            return request("GET", "/api/concept/" + QByteArray::number(n));
        };
        QTest::newRow("three, the last closing")
            << keep(3) + keep(1) + last(2) << QList<int>{200, 200, 200} << QList<int>{3, 1, 2};
        QTest::newRow("then POST")
            << keep(1) + request("POST", "/") << QList<int>{200, 405} << QList<int>{1, 0};
        QTest::newRow("two, then a broken request")
            << keep(3) + keep(1) + "GET /\r\n\r\n"
            << QList<int>{200, 200, 400} << QList<int>{3, 1, 0};
        QTest::newRow("then a body")
            << keep(2) + request("GET", "/", "Content-Length: 3\r\n") + "a=1"
            << QList<int>{200, 400} << QList<int>{2, 0};
        QTest::newRow("then one too large")
            << keep(2) + request("GET", "/", "X-Big: " + QByteArray(20000, 'a') + "\r\n")
            << QList<int>{200, 431} << QList<int>{2, 0};
        QTest::newRow("then bare LF") << keep(4) + "GET / HTTP/1.1\nHost: x\n\n"
                                      << QList<int>{200, 400} << QList<int>{4, 0};
        QTest::newRow("nothing after a closing one")
            << last(1) + keep(2) << QList<int>{200} << QList<int>{1};
    }
    void pipelinedRequestsAreAnsweredInOrder() {
        QFETCH(QByteArray, raw);
        QFETCH(QList<int>, statuses);
        QFETCH(QList<int>, concepts);
        const QList<Reply> replies = parseAll(exchangeRaw(m_onFixture->port(), raw));
        QList<int> gotStatuses, gotConcepts;
        for (const Reply& r : replies) {
            gotStatuses << r.status;
            gotConcepts << conceptOf(r);
        }
        QCOMPARE(gotStatuses, statuses);
        QCOMPARE(gotConcepts, concepts);
        QCOMPARE(replies.last().header("connection"), QByteArray("close"));
        QVERIFY(m_onFixture->running());
    }

    // Far more answers than the server holds unsent for one client (it stops reading that
    // client's requests meanwhile): every one arrives, in order.
    void manyPipelinedRequestsAreAllAnswered() {
        QByteArray raw;
        QList<int> expected;
        for (int i = 0; i < 1200; ++i) {
            const int n = i % 8 + 1;
            raw += "GET /api/concept/" + QByteArray::number(n) +
                   " HTTP/1.1\r\nHost: x\r\n\r\nGET /?q=a HTTP/1.1\r\nHost: x\r\n\r\n";
            expected << n << 0;
        }
        raw += request("GET", "/api/concept/3");
        expected << 3;
        const QList<Reply> replies = parseAll(exchangeRaw(m_onFixture->port(), raw, 60000));
        QList<int> got;
        qsizetype bytes = 0;
        for (const Reply& r : replies) {
            QCOMPARE(r.status, 200);
            got << conceptOf(r);
            bytes += r.body.size();
        }
        QCOMPARE(got, expected);
        QVERIFY2(bytes > 4 << 20, qPrintable(QString::number(bytes)));
    }

    // HTTP/1.0 closes after the answer unless it asks to keep the connection; HTTP/1.1 keeps it
    // unless it asks to close. On a server whose timeout is far away, so a connection held open
    // by mistake shows.
    void connectionEndsAsTheRequestAsks_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("answered");
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << QByteArray() << true
                                  << QByteArray("close");
        QTest::newRow("HTTP/1.0 keep-alive") << QByteArray("HTTP/1.0") << QByteArray("keep-alive")
                                             << false << QByteArray("keep-alive");
        QTest::newRow("HTTP/1.0 Keep-Alive") << QByteArray("HTTP/1.0") << QByteArray("Keep-Alive")
                                             << false << QByteArray("keep-alive");
        QTest::newRow("HTTP/1.0 close")
            << QByteArray("HTTP/1.0") << QByteArray("close") << true << QByteArray("close");
        QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << QByteArray() << false
                                  << QByteArray();
        QTest::newRow("HTTP/1.1 close")
            << QByteArray("HTTP/1.1") << QByteArray("close") << true << QByteArray("close");
        QTest::newRow("HTTP/1.1 Close among others")
            << QByteArray("HTTP/1.1") << QByteArray("TE, Close") << true << QByteArray("close");
    }
    void connectionEndsAsTheRequestAsks() {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, connection);
        QFETCH(bool, closes);
        QFETCH(QByteArray, answered);
        if (!m_patient)
            m_patient =
                std::make_unique<Server>(m_fixture->dataFile(), QStringList{"--timeout", "3600"});
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_patient->port());
        QVERIFY(socket.waitForConnected(5000));
        const auto ask = [&](int n) {
            socket.write(
                "GET /api/concept/" + QByteArray::number(n) + ' ' + version + "\r\nHost: x\r\n" +
                (connection.isEmpty() ? QByteArray() : "Connection: " + connection + "\r\n") +
                "\r\n");
            return readReply(socket);
        };
        const Reply first = ask(1);
        QCOMPARE(conceptOf(first), 1);
        QCOMPARE(first.header("connection"), answered);
        if (closes) {
            QVERIFY(waitClosed(socket, 30000));
            return;
        }
        // Still open: a second request on it is answered.
        QCOMPARE(conceptOf(ask(2)), 2);
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    // The search text's limit counts characters, whatever their size in UTF-16 or UTF-8.
    void textLimitCountsCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("200 letters") << QString(200, u'a') << 200;
        QTest::newRow("201 letters") << QString(201, u'a') << 400;
        QTest::newRow("101 emoji") << emoji.repeated(101) << 200;
        QTest::newRow("200 emoji") << emoji.repeated(200) << 200;
        QTest::newRow("201 emoji") << emoji.repeated(201) << 400;
        QTest::newRow("199 letters and an emoji") << QString(199, u'a') + emoji << 200;
        QTest::newRow("200 letters and an emoji") << QString(200, u'a') + emoji << 400;
        QTest::newRow("200 of ő") << QString(200, u'ő') << 200;
    }
    void textLimitCountsCharacters() {
        QFETCH(QString, text);
        QFETCH(int, status);
        for (const QByteArray& path : {QByteArray("/api/search?q="), QByteArray("/?q=")}) {
            const Reply r = get(m_onFixture->port(), path + enc(text));
            QCOMPARE(r.status, status);
            if (status == 400)
                QVERIFY2(r.body.contains("longer than 200 characters"), r.body.constData());
        }
    }

    // What the page draws from a request or a word is escaped: in the form's box, in the hit
    // list and in an error message.
    void pageEscapesMarkup_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("shows");
        QTest::newRow("&") << "/?q=" + enc("a&b") << QByteArray("value=\"a&amp;b\"");
        QTest::newRow("<") << "/?q=" + enc("a<b") << QByteArray("value=\"a&lt;b\"");
        QTest::newRow(">") << "/?q=" + enc("a>b") << QByteArray("value=\"a&gt;b\"");
        QTest::newRow("\"") << "/?q=" + enc("a\"b") << QByteArray("value=\"a&quot;b\"");
        QTest::newRow("'") << "/?q=" + enc("a'b") << QByteArray("value=\"a&#39;b\"");
        QTest::newRow("all five") << "/?q=" + enc("&<>\"'")
                                  << QByteArray("value=\"&amp;&lt;&gt;&quot;&#39;\"");
        QTest::newRow("a word with & and '")
            << QByteArray("/?q=back") << QByteArray(">back\\slash &amp; &#39;quote&#39;</a>");
        QTest::newRow("an error message")
            << "/?lang=" + enc("'<\"")
            << QByteArray("Unknown language &quot;&#39;&lt;&quot;&quot;");
    }
    void pageEscapesMarkup() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, shows);
        const Reply r = get(m_onFixture->port(), target);
        QCOMPARE(r.header("content-type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY2(r.body.contains(shows), r.body.constData());
    }

    // Connections beyond the maximum are answered 503 and closed; once one goes, the next is
    // served.
    void connectionsBeyondTheMaximumAreRefused() {
        const Server server(m_fixture->dataFile(), {"--max-connections", "2"});
        QTcpSocket a, b, c;
        for (QTcpSocket* s : {&a, &b}) {
            s->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(s->waitForConnected(5000));
            // Answered: the server holds it open.
            s->write("GET /api/concept/1 HTTP/1.1\r\nHost: x\r\n\r\n");
            QCOMPARE(conceptOf(readReply(*s)), 1);
        }
        c.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(c.waitForConnected(5000));
        QByteArray refused;
        QVERIFY(waitClosed(c, 10000, &refused));
        QCOMPARE(parse(refused).status, 503);
        QCOMPARE(b.state(), QAbstractSocket::ConnectedState);
        a.abort(); // closed at once, not at the next turn of this test's event loop
        // The server notices the closed connection a moment later. (Asked once at a time: each
        // answered connection counts until the server sees this side close it.)
        int status = 0;
        QElapsedTimer t;
        t.start();
        while (status != 200 && t.elapsed() < 60000) {
            status = get(server.port(), "/api/concept/2").status;
            if (status != 200)
                QTest::qWait(20);
        }
        QCOMPARE(status, 200);
    }

    // The page without its script: a plain form whose answer holds the same hits.
    void plainFormShowsTheHitsAndTranslations() {
        const Reply r = get(m_onStarter->port(), "/?lang=hu&q=ad%C3%B3&to=de");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("content-type"), QByteArray("text/html; charset=utf-8"));
        const QString page = QString::fromUtf8(r.body);
        const auto expected = storeHits(m_starter, store::language(store::LanguageCode::HU),
                                        store::termPattern(QStringLiteral("adó")));
        QVERIFY(expected.size() > 3);
        // The form keeps its state.
        QVERIFY(page.contains("<form id=\"search\" method=\"get\" action=\"/\""));
        QVERIFY(page.contains("value=\"adó\""));
        QVERIFY(page.contains("id=\"lang-hu\" value=\"hu\" data-name=\"Hungarian\" checked"));
        QVERIFY(page.contains("id=\"to-de\" value=\"de\" data-name=\"German\" checked"));
        // The hits in the desktop's order, the total, each a link that picks its concept.
        QVERIFY(page.contains(QStringLiteral("<span id=\"total\">%1</span>").arg(expected.size())));
        const QRegularExpression hit(
            QStringLiteral("<a class=\"hit[^\"]*\" href=\"([^\"]*)\" data-concept=\"(\\d+)\"[^>]*>"
                           "([^<]*)</a>"));
        QList<QPair<QString, QString>> shown;
        for (const QRegularExpressionMatch& m : hit.globalMatch(page))
            shown.append({m.captured(2), m.captured(3)});
        QCOMPARE(shown, expected.mid(0, 50));
        // The first hit is current, and its German words are the translations.
        store::Connection c(QStringLiteral("expected"));
        c.setFilePath(m_starter);
        store::ResultSet de(&c);
        de.setStatement(store::listTranslations(store::language(store::LanguageCode::DE),
                                                expected.first().first));
        de.open();
        QVERIFY(de.rowCount() > 0);
        const qsizetype list = page.indexOf("<ul id=\"translations\">");
        QVERIFY(list > 0);
        QVERIFY2(page.indexOf("<li>" + de.value(0, 0) + "</li>", list) > list, qPrintable(page));
    }

    void plainFormPicksAConceptAndPages() {
        const quint16 port = m_onStarter->port();
        // "+" is a space, as a form sends it.
        const Reply r = get(port, "/?lang=en&q=tax+base&to=pl&concept=180");
        QCOMPARE(r.status, 200);
        const QString page = QString::fromUtf8(r.body);
        QVERIFY(page.contains("value=\"tax base\""));
        QVERIFY(page.contains("<h2 id=\"concept-title\">Concept 180</h2>"));
        for (const store::Language& l : store::languages())
            QVERIFY2(page.contains("</dt><dd><ul><li>") && page.contains(l.name()), l.displayName);
        QVERIFY(page.contains("<li>podstawa opodatkowania</li>"));
        QVERIFY(page.contains("<li>Steuerbemessungsgrundlage</li>"));

        // Paging: the next page's link, and the page it leads to.
        const Reply first = get(port, "/?lang=en&mode=compound&q=a");
        const QRegularExpression next(
            QStringLiteral("<a id=\"next\" rel=\"next\" href=\"([^\"]*)\""));
        const QRegularExpressionMatch m = next.match(QString::fromUtf8(first.body));
        QVERIFY(m.hasMatch());
        const QByteArray link = m.captured(1).replace(QStringLiteral("&amp;"), "&").toUtf8();
        QCOMPARE(link, QByteArray("/?lang=en&mode=compound&q=a&offset=50"));
        const Reply second = get(port, link);
        QVERIFY(second.body.contains("<ol id=\"hits\" start=\"51\">"));
        QVERIFY(second.body.contains("<a id=\"prev\" rel=\"prev\""));
    }

    // Clients that send nothing, half a request or a byte now and then get the connection
    // closed after the timeout, and never keep the server from answering others meanwhile.
    void slowClientsCannotHoldTheServer() {
        QByteArray held;
        {
            // With a timeout of an hour, another client is answered while the slow ones are all
            // still open (so not after their cut, however slow the machine).
            const Server server(m_fixture->dataFile(), {"--timeout", "3600"});
            SlowClients slow(server.port());
            QVERIFY(slow.connected());
            const Reply r = get(server.port(), "/api/search?q=tax");
            QCOMPARE(r.status, 200);
            QVERIFY2(slow.allOpen(&held), held.constData());
        }

        const Server server(m_fixture->dataFile(), {"--timeout", "1"});
        SlowClients slow(server.port());
        QVERIFY(slow.connected());
        // A byte every 200 ms does not keep the connection open past the deadline: it is cut
        // long before the last of these bytes (a minute of them), as the server's clock says.
        const QByteArray bytes =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + QByteArray(300 - 40, 'a');
        qsizetype sent = 0;
        while (sent < bytes.size() && slow.trickle.state() == QAbstractSocket::ConnectedState) {
            slow.trickle.write(bytes.mid(sent++, 1));
            slow.trickle.waitForBytesWritten(100);
            QTest::qWait(200);
        }
        QByteArray trickleGot;
        QVERIFY(waitClosed(slow.trickle, 60000, &trickleGot));
        QVERIFY2(sent < bytes.size(), qPrintable(QString::number(sent)));
        QCOMPARE(parse(trickleGot).status, 408);

        QByteArray halfGot;
        QVERIFY(waitClosed(slow.half, 60000, &halfGot));
        QCOMPARE(parse(halfGot).status, 408);
        for (const auto& s : slow.silent)
            QVERIFY(waitClosed(*s, 60000));
        QVERIFY(server.running());
        QCOMPARE(get(server.port(), "/api/search?q=tax").status, 200);
    }

    void idleKeptAliveConnectionIsClosed() {
        const Server server(m_fixture->dataFile(), {"--timeout", "1"});
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /api/concept/1 HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray got;
        QElapsedTimer t;
        t.start();
        QVERIFY(waitClosed(socket, 60000, &got));
        QCOMPARE(parse(got).status, 200);
        // The server's timer starts after the answer, so no machine closes it sooner.
        QVERIFY2(t.elapsed() >= 900, qPrintable(QString::number(t.elapsed())));
    }

    // Long hit lists and the answers to the last searches are kept between requests; a file put
    // in the dictionary's place and a word another program adds show at once.
    void keptHitListsFollowTheFile() {
        tools::Source source = levies();
        DictionaryFixture fixture;
        fixture.build(source);
        const Server server(fixture.dataFile());
        const QByteArray query = "/api/search?q=levy&offset=690&limit=50";
        const QByteArray few = "/api/search?mode=compound&q=y%200";
        QCOMPARE(get(server.port(), query).json().value("total").toInt(), 700);
        QCOMPARE(get(server.port(), few).json().value("total").toInt(), 0);
        QCOMPARE(get(server.port(), query).json().value("rows").toArray().size(), 10);
        // Another file put in its place (written beside it and renamed over it) is read afresh.
        source.words["EN"].removeLast();
        fixture.build(source);
        QCOMPARE(get(server.port(), query).json().value("total").toInt(), 699);
        QCOMPARE(get(server.port(), query).json().value("total").toInt(), 699);

        // A word another program adds.
        fixture.exec(QStringLiteral("insert into engl values (701, 'levy 0')"));
        const Reply after = get(server.port(), query);
        QCOMPARE(after.json().value("total").toInt(), 700);
        QCOMPARE(jsonHits(after.json()).size(), 10);
        QCOMPARE(get(server.port(), few).json().value("total").toInt(), 1);
        // And the list in the order the desktop program shows it.
        const Reply all = get(server.port(), "/api/search?q=levy&limit=200");
        QCOMPARE(jsonHits(all.json()),
                 storeHits(fixture.dataFile(), store::language(store::LanguageCode::EN),
                           QStringLiteral("levy%"))
                     .mid(0, 200));
    }

    void ignoringAccents_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("ado finds adó") << "hu"
                                       << "ado" << QStringList{"adó", "adóalap"};
        QTest::newRow("LODZ finds Łódź") << "pl"
                                         << "LODZ" << QStringList{"ŁÓDŹ województwo"};
        QTest::newRow("lodz, French compound") << "fr"
                                               << "%lodz" << QStringList{"région de Łódź"};
        QTest::newRow("arvizturo") << "hu"
                                   << "arvizturo" << QStringList{"ÁRVÍZTŰRŐ tükörfúrógép"};
        QTest::newRow("zolw, compound") << "pl"
                                        << "%zolw" << QStringList{"ŻÓŁW zażółć gęślą jaźń"};
    }
    void ignoringAccents() {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        if (!m_accentFree)
            m_accentFree =
                std::make_unique<Server>(m_fixture->dataFile(), QStringList{"--ignore-accents"});
        const Reply r =
            get(m_accentFree->port(), "/api/search?lang=" + lang.toLatin1() + "&q=" + enc(text));
        QCOMPARE(r.status, 200);
        QStringList got;
        for (const auto& hit : jsonHits(r.json()))
            got << hit.second;
        QCOMPARE(got, words);
        // Without the option the accents count, as in the desktop program.
        const Reply plain =
            get(m_onFixture->port(), "/api/search?lang=" + lang.toLatin1() + "&q=" + enc(text));
        QVERIFY(jsonHits(plain.json()).size() < words.size() || text == text.toLower());
    }

    // The team's database on PostgreSQL, served read-only, answers as the same dictionary in a
    // file does.
    void onTheServerAsOnTheFile_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("English term") << QByteArray("/api/search?lang=en&q=tax");
        QTest::newRow("English compound") << QByteArray("/api/search?lang=en&mode=compound&q=tax");
        QTest::newRow("every German word") << QByteArray("/api/search?lang=de&q=");
        QTest::newRow("Hungarian capitals") << QByteArray("/api/search?lang=hu&q=%C3%81RV");
        QTest::newRow("Polish compound")
            << QByteArray("/api/search?lang=pl&mode=compound&q=%C5%BB");
        QTest::newRow("a page") << QByteArray("/api/search?lang=fr&q=&offset=2&limit=3");
        QTest::newRow("hostile word") << QByteArray("/api/search?lang=nl&mode=compound&q=%3C");
        QTest::newRow("concept") << QByteArray("/api/concept/8");
        QTest::newRow("concept of none") << QByteArray("/api/concept/99");
        QTest::newRow("the page") << QByteArray("/?lang=hu&q=ad%C3%B3&to=de");
    }
    void onTheServerAsOnTheFile() {
        QFETCH(QByteArray, query);
        REQUIRE_PG_SERVER(pg);
        if (!m_onPg) {
            pg->createDatabase(QStringLiteral("web"), true, hostileSource());
            m_onPg = std::make_unique<Server>(QString(), QStringList{"--database", pg->uri("web")});
        }
        const Reply server = get(m_onPg->port(), query), file = get(m_onFixture->port(), query);
        QCOMPARE(server.status, file.status);
        QCOMPARE(server.body, file.body);
    }

    // Lists kept for the next requests give way to the words another client adds (and tells).
    void keptHitListsFollowTheServer() {
        REQUIRE_PG_SERVER(pg);
        const tools::Source source = levies();
        pg->createDatabase(QStringLiteral("webkept"), true, source);
        const Server server(QString(), QStringList{"--database", pg->uri("webkept")});
        const QByteArray query = "/api/search?q=levy&offset=690&limit=50";
        QCOMPARE(get(server.port(), query).json().value("total").toInt(), 700);
        pg->exec(QStringLiteral("webkept"),
                 QStringLiteral("insert into engl (connect, en) values (701, 'levy 0'); "
                                "notify lexandor, 'engl'"));
        // The server passes the notification on a moment after the insert's commit returns.
        QTRY_COMPARE_WITH_TIMEOUT(get(server.port(), query).json().value("total").toInt(), 701,
                                  10000);
        // Nothing the server did wrote to the database.
        QCOMPARE(pg->query(QStringLiteral("webkept"), QStringLiteral("select count(*) from engl")),
                 (QList<QStringList>{{"701"}}));
    }

    void stopsOnSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    // Stopped while a client holds a connection open and another waits half-way through a
    // request: the server still ends at once, with exit code 0.
    void stopsOnSignal() {
        QFETCH(int, signal);
        // With an hour's timeout, a server that waited for its clients to go would not end.
        Server server(m_fixture->dataFile(), {"--timeout", "3600"});
        QCOMPARE(get(server.port(), "/api/search?q=tax").status, 200);
        QTcpSocket idle, half;
        idle.connectToHost(QHostAddress::LocalHost, server.port());
        half.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(idle.waitForConnected(5000) && half.waitForConnected(5000));
        half.write("GET /api/search?q=ta");
        QVERIFY(half.waitForBytesWritten(5000));
        QTest::qWait(100);
        QCOMPARE(idle.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(half.state(), QAbstractSocket::ConnectedState);
        // stop() gives the server ten seconds, then kills it and says -1: only a server that
        // does not wait for the connections ends in time on any machine.
        QCOMPARE(server.stop(signal), 0);
        QVERIFY(waitClosed(idle, 30000) && waitClosed(half, 30000));
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--ignore-accents";
        QTest::newRow("help on the maximum")
            << QStringList{"--help"} << 0 << "--max-connections <N>";
        QTest::newRow("no connections")
            << QStringList{"--max-connections", "0", "x.mdb"} << 2 << "--max-connections";
        QTest::newRow("no file") << QStringList{} << 2 << "name one dictionary file";
        QTest::newRow("bad port") << QStringList{"--port", "70000", "x.mdb"} << 2 << "--port";
        QTest::newRow("bad address")
            << QStringList{"--listen", "everywhere", "x.mdb"} << 2 << "IP address";
        QTest::newRow("database and file")
            << QStringList{"--database", "postgresql:///x", "x.mdb"} << 2 << "name no file too";
        QTest::newRow("password in the URI")
            << QStringList{"--database", "postgresql://u:secret@127.0.0.1/x"} << 2 << "password";
        QTest::newRow("missing file") << QStringList{"--port", "0", "/nonexistent/data.mdb"} << 1
                                      << "Cannot find the dictionary file";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QProcess p;
        p.start(qEnvironmentVariable("LEXANDOR_SERVE"), arguments);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), exitCode);
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(out.contains(says), qPrintable(out));
    }

private:
    QString m_starter;
    QByteArray m_starterBytes, m_fixtureBytes;
    std::unique_ptr<DictionaryFixture> m_fixture;
    std::unique_ptr<Server> m_onStarter, m_onFixture, m_accentFree, m_onPg, m_patient;
};

QTEST_GUILESS_MAIN(TestWeb)
#include "tst_web.moc"
