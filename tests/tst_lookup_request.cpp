// A look-up handed to the running program: the main window comes forward with the text in the
// search box of the language, its search flag pressed, the lists following; failures reach the
// error box; the program's command line.
#include "app/instance.h"
#include "app/startup.h"
#include "tests/support/driver.h"

#include <QLineEdit>
#include <QtTest>

#include <future>

namespace {

// Small enough to foresee each list: "tax" begins two English words, "adó" two Hungarian ones, and
// the capital Ł of "Łódź" lets a lower-case search show that case is ignored.
const QString Source = QStringLiteral("id\tEN\tDE\tHU\tPL\n"
                                      "1\ttax\tSteuer\tadó\tpodatek\n"
                                      "2\tcourt\tGericht\tbíróság\tsąd\n"
                                      "3\ttaxation\tBesteuerung\tadózás\tŁódź\n");

// An empty language names none and leaves the choice to the program; the leading true marks the
// request as a look-up.
app::instance::Request lookupRequest(const QString& text, const QString& language = QString()) {
    return app::instance::Request{true, text, language, {}};
}

} // namespace

class TestLookupRequest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }

    // flagBefore is the button clicked before the request arrives, empty for none; box is the
    // search box that must receive the text, and shown is what it must then hold.
    void lookUp_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("flagBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("hits");
        QTest::newRow("Hungarian named") << "hu"
                                         << ""
                                         << "adó"
                                         << "Edit4"
                                         << "adó" << QStringList{"adó", "adózás"};
        // With no language named and no flag pressed, the search falls to English.
        QTest::newRow("English at first") << ""
                                          << ""
                                          << "cou"
                                          << "Edit1"
                                          << "cou" << QStringList{"court"};
        // A request without a language stays with the flag already pressed, here the one that goes
        // with Edit6. The lower-case "łó" must still find "Łódź".
        QTest::newRow("the language being searched") << ""
                                                     << "BitBtn6"
                                                     << "łó"
                                                     << "Edit6"
                                                     << "łó" << QStringList{"Łódź"};
        // The language in the request wins over the pressed flag, and its code may be written in
        // capitals.
        QTest::newRow("named over the one searched") << "DE"
                                                     << "BitBtn1"
                                                     << "steu"
                                                     << "Edit2"
                                                     << "steu" << QStringList{"Steuer"};
        // White space around the text is dropped before it reaches the box: "\n  tax\t\n" becomes
        // "tax".
        QTest::newRow("a selection over lines") << "en"
                                                << ""
                                                << "\n  tax\t\n"
                                                << "Edit1"
                                                << "tax" << QStringList{"tax", "taxation"};
        // An empty text is still a look-up: all three words are listed, in alphabetical order and
        // not in the order of their ids.
        QTest::newRow("empty text lists all") << "en"
                                              << ""
                                              << ""
                                              << "Edit1"
                                              << "" << QStringList{"court", "tax", "taxation"};
    }
    void lookUp() {
        QFETCH(QString, language);
        QFETCH(QString, flagBefore);
        QFETCH(QString, text);
        QFETCH(QString, box);
        QFETCH(QString, shown);
        QFETCH(QStringList, hits);
        MainWindowDriver d(Source);
        QVERIFY(d.start());
        if (!flagBefore.isEmpty())
            d.click(flagBefore.toLatin1().constData());
        // Set up after the window has started and the flag was clicked, so that the boxes counted
        // belong to the request.
        ErrorBoxRecorder boxes;
        // Called directly, with no wait afterwards: the box and the lists must be filled by the
        // time answer returns.
        app::startup::answer(*d.program, lookupRequest(text, language));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        // The right text alone would not show that the user can go on typing here, so the box must
        // also be visible and open to editing.
        QVERIFY(d.box(box.toLatin1().constData())->isVisible());
        QVERIFY(!d.box(box.toLatin1().constData())->isReadOnly());
        QCOMPARE(d.box(box.toLatin1().constData())->text(), shown);
        QCOMPARE(d.hits(), hits);
    }

    // The flag lists every word; a box that already held the text must search it again.
    void sameTextAgainSearchesAgain() {
        MainWindowDriver d(Source);
        QVERIFY(d.start());
        d.click("BitBtn2");
        d.typeInto("Edit1", QStringLiteral("court"));
        QCOMPARE(d.hits(), QStringList{"court"});
        d.click("BitBtn2");
        // Three hits prove that the second click really left the whole list showing; without this
        // the single hit below could be a leftover of the typing.
        QCOMPARE(d.hits().size(), 3);
        // QLineEdit sends no textChanged when it is given the text it already holds, so a search
        // that hangs on that signal alone would leave all three words listed.
        app::startup::answer(*d.program,
                             lookupRequest(QStringLiteral("court"), QStringLiteral("EN")));
        QCOMPARE(d.hits(), QStringList{"court"});
        QCOMPARE(d.box("Edit1")->text(), QStringLiteral("court"));
    }

    // Through the socket, as a later start sends it: the minimised window comes back with it.
    void requestFromAnotherStart() {
        MainWindowDriver d(Source);
        QVERIFY(d.start());
        // Sender and server must use the same name, which is derived from the dictionary file.
        const QString name = app::instance::serverName(d.fixture.dataFile());
        app::instance::Server server(name);
        QCOMPARE(server.start(), app::instance::Server::Start::Listening);
        // The lambda keeps a reference to d, which holds because d is declared before the server
        // and so outlives it.
        connect(&server, &app::instance::Server::requested, this,
                [&d](const app::instance::Request& r) { app::startup::answer(*d.program, r); });
        d.form().showMinimized();
        // Sent from a second thread, because this one has to run the event loop in which the
        // server takes the request.
        auto sent = std::async(std::launch::async, [&] {
            return app::instance::send(
                name, lookupRequest(QStringLiteral("bír"), QStringLiteral("hu")), 30000);
        });
        // Asks with a zero wait, so that events are handled between the tries; calling get()
        // straight away would block the thread that has to answer.
        QTRY_VERIFY_WITH_TIMEOUT(
            sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000);
        QVERIFY(sent.get());
        // The sender being done does not prove that the lists are filled, so they get a wait of
        // their own.
        QTRY_COMPARE_WITH_TIMEOUT(d.hits(), QStringList{"bíróság"}, 30000);
        QCOMPARE(d.box("Edit4")->text(), QStringLiteral("bír"));
        QVERIFY(!d.form().isMinimized());
        QVERIFY(d.form().isVisible());
    }

    // message is only the beginning of the expected text; an empty source stands for a dictionary
    // that is not there.
    void failureReachesTheErrorBox_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("no dictionary") << ""
                                       << "hu"
                                       << "Cannot find the dictionary file";
        QTest::newRow("unknown language") << Source << "xx"
                                          << "There is no language xx.";
    }
    void failureReachesTheErrorBox() {
        QFETCH(QString, source);
        QFETCH(QString, language);
        QFETCH(QString, message);
        MainWindowDriver d(source);
        // The window must start even without a dictionary; the failure is due only when the
        // look-up arrives.
        QVERIFY(d.start());
        ErrorBoxRecorder boxes;
        app::startup::answer(*d.program, lookupRequest(QStringLiteral("adó"), language));
        // Exactly one box: a failure must not be told twice.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().startsWith(message), qPrintable(boxes.texts().first()));
        QVERIFY(d.form().isVisible());
    }

    // error is a part of the expected message, or empty where parse must succeed; the columns
    // after it are compared only in that case.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("lookup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("dictionary");
        QTest::newRow("nothing") << QStringList{} << "" << false << ""
                                 << ""
                                 << "";
        QTest::newRow("lookup") << QStringList{"--lookup", "adó"} << "" << true << "adó"
                                << ""
                                << "";
        // Both ways of giving a value are covered: joined with "=" and as the next argument.
        QTest::newRow("lookup in a language")
            << QStringList{"--lookup=sąd", "--lang", "pl"} << "" << true << "sąd"
            << "pl"
            << "";
        QTest::newRow("another file")
            << QStringList{"--dictionary", "/x/my.mdb"} << "" << false << ""
            << ""
            << "/x/my.mdb";
        QTest::newRow("language alone")
            << QStringList{"--lang", "hu"} << "--lang names" << false << ""
            << ""
            << "";
        // Here parse itself refuses the language; in failureReachesTheErrorBox the request is
        // already built, and answer has to refuse it.
        QTest::newRow("unknown language")
            << QStringList{"--lookup", "x", "--lang", "se"} << "unknown language se" << false << ""
            << ""
            << "";
        QTest::newRow("stray word")
            << QStringList{"adó"} << "unexpected argument adó" << false << ""
            << ""
            << "";
        QTest::newRow("unknown option")
            << QStringList{"--workdir", "/x"} << "Unknown option" << false << ""
            << ""
            << "";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // parse takes the whole argument list with the program's name first; without it the first
        // real argument would stand in that place.
        arguments.prepend(QStringLiteral("Lexandor"));
        try {
            const app::startup::Options o = app::startup::parse(arguments);
            // Getting here means that parse did not throw, which is wrong for a row that expects
            // an error.
            QVERIFY2(error.isEmpty(), "no usage error");
            // QTEST compares with the column of the given name in the current row, so these names
            // must match those in commandLine_data.
            QTEST(o.request.lookup, "lookup");
            QTEST(o.request.text, "text");
            QTEST(o.request.language, "language");
            QTEST(o.dictionary, "dictionary");
        } catch (const app::startup::UsageError& e) {
            // Fails in two cases: the row expected no error, or the message lacks the expected
            // part.
            QVERIFY2(!error.isEmpty() && QString::fromUtf8(e.what()).contains(error), e.what());
        }
    }
};

QTEST_MAIN(TestLookupRequest)
#include "tst_lookup_request.moc"
