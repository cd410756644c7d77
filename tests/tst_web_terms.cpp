// lexandor-serve's terms of a text: /api/terms and the /terms page, on a file and on a
// PostgreSQL server, through real sockets to the real program.
#include "tests/support/dbtool.h"
#include "tests/support/pgserver.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

const char* const Source =
    "id\ten\tde\thu\tpl\n"
    "1\tCourt of Auditors\tRechnungshof\tSzámvevőszék\tTrybunał Obrachunkowy\n"
    "2\tEuropean Court of Auditors\tEuropäischer Rechnungshof\tEurópai Számvevőszék\tEuropejski "
    "Trybunał Obrachunkowy\n"
    "3\ttax evasion\tSteuerhinterziehung\tadókijátszás\tuchylanie się od opodatkowania\n"
    "4\t<b>court</b> & co\tGericht\tbíróság\tsąd\n";

// One lexandor-serve on a free port, stopped when this goes.
class Serve final {
public:
    explicit Serve(const QStringList& arguments) {
        m_process.setProgram(qEnvironmentVariable("LEXANDOR_SERVE"));
        m_process.setArguments(QStringList{"--port", "0"} + arguments);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        QElapsedTimer t;
        t.start();
        const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
        QByteArray said;
        while (m_process.waitForStarted(10000) && t.elapsed() < 60000 && m_port == 0 &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            said += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = address.match(QString::fromUtf8(said));
            if (m.hasMatch())
                m_port = static_cast<quint16>(m.captured(1).toUInt());
        }
    }
    ~Serve() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port() const { return m_port; }

    // A GET of `target`: status and body.
    std::pair<int, QByteArray> get(const QByteArray& target) const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (!socket.waitForConnected(5000))
            return {0, {}};
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray raw;
        QElapsedTimer t;
        t.start();
        while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < 60000) {
            socket.waitForReadyRead(100);
            raw += socket.readAll();
        }
        raw += socket.readAll();
        const qsizetype end = raw.indexOf("\r\n\r\n");
        const QList<QByteArray> status = raw.left(raw.indexOf("\r\n")).split(' ');
        return {status.size() > 1 ? status.at(1).toInt() : 0,
                end < 0 ? QByteArray() : raw.mid(end + 4)};
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

QByteArray enc(const QString& s) {
    return QUrl::toPercentEncoding(s);
}

} // namespace

class TestWebTerms final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Serve>> m_servers; // on the file, then on the database

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile f(m_dir.filePath("source.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Source);
        f.close();
        QCOMPARE(runDb({"import", "--create", "d.mdb", "source.tsv"}, m_dir.path()).exitCode, 0);
        m_servers.push_back(std::make_unique<Serve>(QStringList{m_dir.filePath("d.mdb")}));
        QVERIFY(m_servers.back()->port());
        REQUIRE_PG_SERVER(server);
        server->createDatabase(QStringLiteral("webterms"), false);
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
        QTest::addColumn<QStringList>("found"); // start-end text word exact
        QTest::newRow("Hungarian, inflected")
            << "lang=hu&to=en&text=" + enc("Az Európai Számvevőszék az adókijátszásról.") << "hu"
            << false
            << QStringList{"3-23 Európai Számvevőszék Európai Számvevőszék true",
                           "27-42 adókijátszásról adókijátszás false"};
        QTest::newRow("German, guessed")
            << "to=en&text=" + enc("Der Bericht des Europäischen Rechnungshofs und der Bank.")
            << "de" << true
            << QStringList{"16-42 Europäischen Rechnungshofs Europäischer Rechnungshof false"};
        QTest::newRow("Polish, letters beyond 16 bits before it count as two")
            << "lang=pl&text=" + enc("𝐀 Trybunału Obrachunkowego") << "pl" << false
            << QStringList{"3-27 Trybunału Obrachunkowego Trybunał Obrachunkowy false"};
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
            const auto [status, body] =
                serve->get("/api/terms?lang=en&to=de&to=pl&text=" + enc("The <b>court</b> & co"));
            QCOMPARE(status, 200);
            QVERIFY2(!body.contains("<b>"), body.constData()); // escaped in JSON too
            const QJsonObject term =
                QJsonDocument::fromJson(body).object().value("terms").toArray().at(0).toObject();
            QCOMPARE(term.value("word").toString(), QString("<b>court</b> & co"));
            const QJsonObject first = term.value("concepts").toArray().at(0).toObject();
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
        QTest::newRow("too long") << "lang=en&text=" + QByteArray(8001, 'a')
                                  << "at most 8000 characters";
        QTest::newRow("NUL") << QByteArray("lang=en&text=a%00b") << "NUL";
        QTest::newRow("language not told") << QByteArray("text=12+34") << "name it with lang";
    }
    void apiRefusesBadRequests() {
        QFETCH(QByteArray, query);
        QFETCH(QString, message);
        const auto [status, body] = m_servers.front()->get("/api/terms?" + query);
        QCOMPARE(status, 400);
        QVERIFY2(QJsonDocument::fromJson(body).object().value("error").toString().contains(message),
                 body.constData());
    }

    // Without script: a form, the text with its terms marked and linked to their rows.
    void pageMarksTheTermsEscaped() {
        for (const auto& serve : m_servers) {
            const auto [status, body] =
                serve->get("/terms?lang=en&to=hu&text=" +
                           enc("<script>x</script> the <b>court</b> & co of tax evasion"));
            QCOMPARE(status, 200);
            QVERIFY(body.contains("<form method=\"get\" action=\"/terms\">"));
            QVERIFY(!body.contains("<script>"));
            QVERIFY2(body.contains("&lt;script&gt;x&lt;/script&gt; the <a href=\"#term-1\"><mark>"
                                   "&lt;b&gt;court&lt;/b&gt; &amp; co</mark></a> of <a "
                                   "href=\"#term-2\"><mark>tax evasion</mark></a>"),
                     body.constData());
            QVERIFY(body.contains("<tr id=\"term-2\"><td>tax evasion</td><td>tax evasion</td>"
                                  "<td lang=\"hu\">adókijátszás</td></tr>"));
            QVERIFY(body.contains("<h2>2 terms in English</h2>"));
        }
        const auto [status, body] = m_servers.front()->get("/terms?lang=xx&text=a");
        QCOMPARE(status, 400);
        QVERIFY(body.contains("lang must be one of"));
        QCOMPARE(m_servers.front()->get("/terms").first, 200);
        QVERIFY(
            m_servers.front()->get("/").second.contains("<a href=\"/terms\">Terms in a text</a>"));
    }

    // The form's longest text of the six languages' widest letters fits the request cap.
    void theFormsLongestTextFitsTheRequestCap() {
        const QByteArray widest = enc(QString(2500, QChar(0x0151))); // ő
        const auto [status, body] =
            m_servers.front()->get("/terms?lang=hu&to=en&to=de&to=fr&to=nl&to=pl&text=" + widest);
        QCOMPARE(status, 200);
        QVERIFY(body.contains("maxlength=\"2500\""));
        QVERIFY(body.contains("0 terms in Hungarian"));
    }

    // Words another program adds are found at the next request.
    void findsWordsAddedMeanwhile() {
        const QByteArray query = "/api/terms?lang=en&text=" + enc("A new levy.");
        QCOMPARE(QJsonDocument::fromJson(m_servers.front()->get(query).second)
                     .object()
                     .value("terms")
                     .toArray()
                     .size(),
                 0);
        QFile f(m_dir.filePath("more.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("id\ten\n\tnew levy\n");
        f.close();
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

QTEST_GUILESS_MAIN(TestWebTerms)
#include "tst_web_terms.moc"
