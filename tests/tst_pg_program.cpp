// The program on a shared dictionary on a PostgreSQL server, pointed there by lexandor.conf:
// a word saved at one desk shows at the next keystroke at another, and every fault of the server
// (down at start, lost while typing, restarted, a wrong password, no such database, no tables)
// is one clear error box, after which the program goes on and connects again by itself. The
// other desk is a copy of this test (`--save WORD`) in a program of its own.
#include "enlargement/tform3.h"
#include "tests/support/dbtool.h"
#include "tests/support/driver.h"
#include "tests/support/errorboxes.h"
#include "tests/support/pgserver.h"
#include "tests/support/widgets.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <cstdio>

namespace {

// The highest concept is 3, so a new word is expected to get 4. "quota" does not begin with "ta"
// and must stay out of the lists for that search.
const QString Source = QStringLiteral("id\tEN\tDE\n"
                                      "1\ttax\tSteuer\n"
                                      "2\ttax base\tBemessungsgrundlage\n"
                                      "3\tquota\tKontingent\n");

// The other desk: New word, the word typed into the English line, Save word; 2 on any box.
int saveWord(const QString& word) {
    // Set up before the form, so that a box raised while the form is being built is recorded too.
    ErrorBoxRecorder boxes;
    enlargement::TForm3 form;
    form.show();
    form.Button1->click();
    typeText(form.Edit1, word);
    form.Button3->click();
    // The form clears the line once a word is saved, so text still standing there counts as a
    // failure even if no box came up.
    if (!boxes.texts().isEmpty() || !form.Edit1->text().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(boxes.texts().join(u'\n')));
        return 2;
    }
    std::printf("%s\n", qPrintable(form.workingConcept()));
    return 0;
}

// The main window on the database `db` of the test server, named in lexandor.conf.
class Desk final : public MainWindowDriver {
public:
    // The base class is built first, and the file goes into the directory that is current after
    // that, under a relative name. It must be there before start(), so it is written here; QFile
    // closes it when the constructor ends. A constructor cannot use QVERIFY, hence qFatal.
    Desk(PgServer& server, const QString& db) : MainWindowDriver(QString()) {
        QFile conf(QStringLiteral("lexandor.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            qFatal("cannot write lexandor.conf");
        conf.write("# the team's dictionary\ndatabase = " + server.uri(db).toUtf8() + '\n');
    }
    // English search, German translations, then the typed text.
    void search(const QString& text) {
        click("BitBtn2");
        click("BitBtn9");
        typeInto("Edit1", text);
    }
    // Adds to what already stands in the line, so key("r") after search("ta") makes the search
    // text "tar".
    void key(const QString& text) const { typeText(box("Edit1"), text); }
    void backspace() const { QTest::keyClick(box("Edit1"), Qt::Key_Backspace); }
};

// Runs this same executable with --save, which main() hands to saveWord. The working directory is
// the first desk's, so both read the same lexandor.conf, and the offscreen platform spares the
// second program a display. A failed start, a run of over 60 seconds or a nonzero exit code gives
// false, with the other desk's error output as a warning.
bool otherDeskSaves(const QString& dir, const QString& word) {
    QProcess other;
    other.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save"), word});
    if (!other.waitForFinished(60000) || other.exitCode() != 0) {
        qWarning("%s", other.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

class TestPgProgram final : public QObject {
    Q_OBJECT

    PgServer* m_server = nullptr;

    // Every box names no secret: neither the password nor the password file's contents.
    void verifyNoSecret(const ErrorBoxRecorder& boxes) {
        // A failing QVERIFY2 leaves just this helper and the caller runs on, but the test is
        // already marked as failed.
        for (const QString& text : boxes.texts())
            QVERIFY2(!text.contains(m_server->password()), qPrintable(text));
    }

private slots:
    void initTestCase() {
        REQUIRE_PG_SERVER(server);
        m_server = server;
        app::Program::prepareApplication();
    }
    // A check that fails while the server is stopped leaves its test before the restart, so the
    // next one cannot count on finding the server up.
    void init() {
        if (m_server && !m_server->running())
            QVERIFY(m_server->start());
        if (m_server)
            m_server->useWrongPassword(false);
    }

    void wordSavedAtOneDeskShowsAtTheNextKeystrokeOfTheOther() {
        m_server->createDatabase(QStringLiteral("shared"), Source);
        ErrorBoxRecorder boxes;
        Desk desk(*m_server, QStringLiteral("shared"));
        QVERIFY(desk.start());
        desk.search(QStringLiteral("ta"));
        QCOMPARE(desk.hits(), (QStringList{"tax", "tax base"}));

        QVERIFY(otherDeskSaves(desk.fixture.dir(), QStringLiteral("tariff")));
        desk.key(QStringLiteral("r"));
        // "tariff" was not among the hits for "ta" a moment ago, so narrowing the old list could
        // not find it; the tables must have been read again.
        QCOMPARE(desk.hits(), QStringList{"tariff"});
        desk.backspace();
        QCOMPARE(desk.hits(), (QStringList{"tariff", "tax", "tax base"}));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        QCOMPARE(m_server->query(QStringLiteral("shared"),
                                 QStringLiteral("select connect from engl where en = 'tariff'")),
                 QList<QStringList>{{QStringLiteral("4")}});
    }

    void serverDownAtStart() {
        m_server->createDatabase(QStringLiteral("down"), Source);
        m_server->stop();
        ErrorBoxRecorder boxes;
        Desk desk(*m_server, QStringLiteral("down"));
        QVERIFY(desk.start()); // no statement at start: the window shows
        // The first statement of the run, and so the first attempt to connect: one click, one box.
        desk.click("BitBtn2");
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().at(0).startsWith(
                     QStringLiteral("Cannot connect to the dictionary server (database down on "
                                    "127.0.0.1:%1): ")
                         .arg(m_server->port())),
                 qPrintable(boxes.texts().at(0)));
        QVERIFY(m_server->start());
        desk.search(QStringLiteral("tax"));
        QCOMPARE(desk.hits(), (QStringList{"tax", "tax base"}));
        // Still the box from before: the search above connected again without a further message.
        QCOMPARE(boxes.texts().size(), 1);
        verifyNoSecret(boxes);
    }

    void serverLostWhileTyping() {
        m_server->createDatabase(QStringLiteral("lost"), Source);
        ErrorBoxRecorder boxes;
        Desk desk(*m_server, QStringLiteral("lost"));
        QVERIFY(desk.start());
        desk.search(QStringLiteral("ta"));
        m_server->stop();
        desk.key(QStringLiteral("x"));
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().at(0).startsWith(QLatin1String("Cannot connect to the dictionary")),
                 qPrintable(boxes.texts().at(0)));
        desk.key(QStringLiteral("y")); // still down: said again
        QCOMPARE(boxes.texts().size(), 2);
        QVERIFY(m_server->start());
        // The text goes from "taxy" to "tax" and then to "ta". The first of these keystrokes
        // already meets a running server, so the count of boxes stays at 2.
        desk.backspace();
        desk.backspace();
        QCOMPARE(desk.hits(), (QStringList{"tax", "tax base"}));
        QCOMPARE(boxes.texts().size(), 2);
        verifyNoSecret(boxes);
    }

    void serverRestartedUnnoticed() {
        m_server->createDatabase(QStringLiteral("restarted"), Source);
        ErrorBoxRecorder boxes;
        Desk desk(*m_server, QStringLiteral("restarted"));
        QVERIFY(desk.start());
        desk.search(QStringLiteral("ta"));
        // Stopping the server ends the desk's connection, and nothing is typed until it runs
        // again. The next keystroke has to notice the dead connection, open a new one and answer,
        // all without a box.
        m_server->stop();
        QVERIFY(m_server->start());
        // Rows added while this desk was away are found by checking the tables again.
        m_server->exec(QStringLiteral("restarted"),
                       QStringLiteral("insert into engl values (5, 'taxable')"));
        desk.key(QStringLiteral("x"));
        QCOMPARE(desk.hits(), (QStringList{"tax", "tax base", "taxable"}));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
    }

    // In the last message %1 stands for the server's port, which is known only at run time and is
    // filled in by the test.
    void wrongLoginsAndDatabases_data() {
        QTest::addColumn<QString>("db");
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password")
            << "login" << true << "password authentication failed for user \"lexandor\"";
        QTest::newRow("no such database")
            << "nosuch" << false << "database \"nosuch\" does not exist";
        QTest::newRow("no tables") << "empty" << false
                                   << "The database empty on 127.0.0.1:%1 holds no Lexandor "
                                      "dictionary: none of the tables engl, fren, germ, hung, "
                                      "neth, pols and maxcon is in it.";
    }
    void wrongLoginsAndDatabases() {
        QFETCH(QString, db);
        QFETCH(bool, wrongPassword);
        QFETCH(QString, message);
        // The mending step below creates "nosuch", so one left by an earlier run has to go first.
        // The statement runs in "postgres" because a database cannot be dropped from a connection
        // to itself, and FORCE closes sessions still open on it.
        m_server->exec(QStringLiteral("postgres"),
                       QStringLiteral("DROP DATABASE IF EXISTS nosuch WITH (FORCE)"));
        if (db == QLatin1String("empty"))
            m_server->createDatabase(db, false);
        else if (db != QLatin1String("nosuch"))
            m_server->createDatabase(db, Source);
        m_server->useWrongPassword(wrongPassword);
        ErrorBoxRecorder boxes;
        Desk desk(*m_server, db);
        QVERIFY(desk.start());
        desk.click("BitBtn2");
        QCOMPARE(boxes.texts().size(), 1);
        // QString::arg prints a warning when there is no placeholder to fill, so it is called just
        // for the message that has one.
        if (message.contains(QLatin1String("%1")))
            message = message.arg(m_server->port());
        QVERIFY2(boxes.texts().at(0).contains(message), qPrintable(boxes.texts().at(0)));
        verifyNoSecret(boxes);
        // Mended while the program runs: the next statement finds it.
        m_server->useWrongPassword(false);
        // For "login" the database was sound and the password alone was wrong; the other two get a
        // full dictionary now. The same desk then has to find it without a restart.
        if (db != QLatin1String("login"))
            m_server->createDatabase(db, Source);
        desk.search(QStringLiteral("quo"));
        QCOMPARE(desk.hits(), QStringList{"quota"});
        QCOMPARE(boxes.texts().size(), 1);
    }

    void saveThatDidNotCommitIsNotReportedSaved() {
        m_server->createDatabase(QStringLiteral("save"), Source);
        Desk desk(*m_server, QStringLiteral("save")); // for the working directory
        ErrorBoxRecorder boxes;
        enlargement::TForm3 form;
        form.show();
        form.Button1->click();
        // The number is given out when the new word is begun, before the server goes down, and the
        // word saved later must still carry it.
        QCOMPARE(form.workingConcept(), QStringLiteral("4"));
        typeText(form.Edit1, QStringLiteral("tariff"));
        m_server->stop();
        form.Button3->click();
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(form.Edit1->text(), QStringLiteral("tariff")); // not cleared: not saved
        QVERIFY(m_server->start());
        const QString check = QStringLiteral("select connect, en from engl where en = 'tariff'");
        // Asks the server itself: the failed save must have left no row behind.
        QCOMPARE(m_server->query(QStringLiteral("save"), check), QList<QStringList>{});
        // Pressed again with nothing retyped. The kept text and concept 4 are what gets stored,
        // the line is cleared, and no second box appears.
        form.Button3->click(); // the server is back: saved now
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(form.Edit1->text(), QString());
        QCOMPARE(m_server->query(QStringLiteral("save"), check),
                 (QList<QStringList>{{QStringLiteral("4"), QStringLiteral("tariff")}}));
        verifyNoSecret(boxes);
    }

    // A correction made with lexandor-db while the window is open shows at its next keystroke:
    // the changed word, no removed one, a moved one under its new concept.
    void correctionShowsAtTheNextKeystroke_data() {
        QTest::addColumn<QStringList>("correction"); // lexandor-db's arguments after the database
        QTest::addColumn<QStringList>("hits");       // of "tax" then
        QTest::addColumn<QStringList>("concepts");
        QTest::newRow("edit") << QStringList{"edit", "en", "tax base", "taxable amount"}
                              << QStringList{"tax", "taxable amount"} << QStringList{"1", "2"};
        QTest::newRow("remove") << QStringList{"remove", "en", "tax"} << QStringList{"tax base"}
                                << QStringList{"2"};
        QTest::newRow("move") << QStringList{"move", "en",           "tax base", "--concept",
                                             "2",    "--to-concept", "3"}
                              << QStringList{"tax", "tax base"} << QStringList{"1", "3"};
    }
    void correctionShowsAtTheNextKeystroke() {
        QFETCH(QStringList, correction);
        QFETCH(QStringList, hits);
        QFETCH(QStringList, concepts);
        m_server->createDatabase(QStringLiteral("corrected"), Source);
        ErrorBoxRecorder boxes;
        Desk desk(*m_server, QStringLiteral("corrected"));
        QVERIFY(desk.start());
        desk.search(QStringLiteral("ta"));
        QCOMPARE(desk.hits(), (QStringList{"tax", "tax base"}));
        correction.insert(1, m_server->uri(QStringLiteral("corrected")));
        const DbRun r = runDb(correction, desk.fixture.dir());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        desk.key(QStringLiteral("x"));
        // The server tells the window's session of the change at the commit, which the session
        // may hear a moment after lexandor-db ends: each keystroke looks again, until it has.
        const auto retyped = [&] {
            desk.backspace();
            desk.key(QStringLiteral("x"));
            return desk.hits() + desk.hitConcepts();
        };
        QTRY_COMPARE_WITH_TIMEOUT(retyped(), hits + concepts, 20000);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
    }
};

// Written out in place of QTEST_MAIN because this program plays two parts. The --save call is
// caught before qExec, which would reject it as an unknown option, and it prepares the application
// itself since initTestCase does not run in that case.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save") == 0) {
        app::Program::prepareApplication();
        return saveWord(QString::fromUtf8(argv[2]));
    }
    TestPgProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pg_program.moc"
