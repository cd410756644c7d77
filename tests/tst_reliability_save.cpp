// Saving a word when the file cannot take it: a full disk, a read-only file or folder, a damaged
// file, a file whose own triggers take the row back, another program's lock, a file deleted
// under the program. Each time the box says what is wrong, the edit keeps its text, and nothing
// is half-written: the file is exactly as it was. And a search never waits for another
// program's lock once its language is in memory.
#include "app/program.h"
#include "enlargement/tform3.h"
#include "store/connection.h"
#include "store/sqlite/lockwait.h"
#include "tests/support/driver.h"
#include "tests/support/faults.h"
#include "tests/support/fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Two concepts only, so the highest number is 2 and a new concept gets 3; the tests count on both.
// The words are chosen so that "tax" matches both rows and "tax " with a space only the second.
const QString Source = QStringLiteral("id\tEN\tDE\tHU\n"
                                      "1\ttax\tSteuer\tadó\n"
                                      "2\ttax base\tBemessungsgrundlage\tadóalap\n");

using Rows = QList<QStringList>;

// Finds the button by object name at any depth under `window`. A missing name ends the run through
// qFatal, so callers use the result without a null check.
QPushButton* button(QWidget* window, const char* name) {
    auto* b = window->findChild<QPushButton*>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

void press(QWidget* window, const char* name) {
    QTest::mouseClick(button(window, name), Qt::LeftButton);
}

// Ends the run if the mode cannot be set: with the old mode still in place, a read-only row would
// test an ordinary save.
void setMode(const QString& path, QFile::Permissions mode) {
    if (!QFile::setPermissions(path, mode))
        qFatal("cannot change the mode of %s", qPrintable(path));
}

const QFile::Permissions ReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions ReadWrite =
    ReadOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
// Read and enter, but no write: files in such a folder can be opened, yet none can be created or
// removed. Joined with ReadWrite it gives everyone full access to the folder.
const QFile::Permissions Enterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther |
                                     QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

} // namespace

class TestReliabilitySave final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }
    // A short wait keeps the rows that meet a lock quick. Both functions run around every data
    // row, and cleanup also after a failed one, so a timeout set inside a test does not reach the
    // next.
    void init() { store::Connection::setBusyTimeoutMs(300); }
    void cleanup() { store::Connection::setBusyTimeoutMs(5000); }

    // `says` is a fragment looked for in the one box the save brings up, not the whole message.
    void saveThatTheFileCannotTake_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");
        const auto row = [](const char* fault, const char* says) {
            QTest::newRow(fault) << QString::fromLatin1(fault) << QString::fromUtf8(says);
        };
        row("full disk", "There is no room left on the disk for the dictionary file");
        row("read-only file", "is read-only, so nothing can be saved to it");
        row("read-only folder", "cannot be written: while it saves, SQLite writes a journal file "
                                "beside the dictionary file, so the folder must be writable too");
        row("damaged file", "is damaged, so Lexandor writes nothing more to it in this run; check "
                            "it with the command: lexandor-db check");
        // Three ways in which the INSERT itself succeeds but the row is gone, was never stored, or
        // holds another word. All must give the same message, so success of the statement alone is
        // not enough for a save.
        row("a trigger deletes the row", "did not keep the row just added to engl");
        row("a trigger ignores the row", "did not keep the row just added to engl");
        row("a trigger changes the word", "did not keep the row just added to engl");
        row("locked by another program", "The dictionary is locked by another program");
        row("file deleted", "Cannot find the dictionary file");
    }
    // The order of the steps matters. Triggers and file modes are in place before the program
    // starts; the page limit, the damage, the lock and the removal come only after the form has
    // read its concept, so that it is the save that meets them.
    void saveThatTheFileCannotTake() {
        QFETCH(QString, fault);
        QFETCH(QString, says);
        DictionaryFixture fixture(Source);
        const QString file = fixture.dataFile();
        if (fault.startsWith("a trigger")) {
            const QString action = fault.endsWith("deletes the row")
                                       ? "AFTER INSERT ON engl BEGIN DELETE FROM engl WHERE "
                                         "rowid = new.rowid; END"
                                   : fault.endsWith("ignores the row")
                                       ? "BEFORE INSERT ON engl BEGIN SELECT RAISE(IGNORE); END"
                                       : "AFTER INSERT ON engl BEGIN UPDATE engl SET EN = 'other' "
                                         "WHERE rowid = new.rowid; END";
            // The fixed name lets the trigger be dropped further down, whichever of the three
            // actions it carries.
            fixture.exec("CREATE TRIGGER taken_back " + action);
        }
        std::unique_ptr<AsOrdinaryUser> asUser;
        if (fault.startsWith("read-only")) {
            // Just one of the two is protected at a time: a read-only file lies in a writable
            // folder, and a writable file in a read-only folder. The second case still fails
            // because SQLite has to create its journal there.
            setMode(fixture.dir(), fault == "read-only file" ? ReadWrite | Enterable : Enterable);
            setMode(file, fault == "read-only file" ? ReadOnly : ReadWrite);
            asUser = std::make_unique<AsOrdinaryUser>();
        }
        // Stands before the program, so that a box shown while it starts is recorded too.
        ErrorBoxRecorder boxes;
        app::Program program;
        enlargement::TForm3& form = program.enlargementWindow();
        form.show();
        press(&form, "Button9"); // Word Enlargement: the highest English concept, 2
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        if (fault == "full disk") {
            // The limit belongs to a connection and is not stored in the file, so it has to be set
            // on the very connection the form saves through. With the limit equal to the present
            // page count the file cannot grow, and SQLite reports it as full.
            QSqlQuery grow(form.sharedConnection().database());
            QVERIFY(grow.exec("PRAGMA page_count") && grow.next());
            const int pages = grow.value(0).toInt();
            QVERIFY(QSqlQuery(form.sharedConnection().database())
                        .exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        }
        if (fault == "damaged file") {
            // The damage is in `hung` while the word goes to `engl`: the save is refused because
            // damage was seen anywhere in the file, not because its own table is broken.
            damageTable(file, "hung");
            press(&form, "BitBtn1"); // the Hungarian list: the damage shows
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY2(boxes.texts().at(0).contains("is damaged (database disk image is "
                                                  "malformed)"),
                     qPrintable(boxes.texts().at(0)));
            // Cleared so that the count of one below belongs to the save alone.
            boxes.clear();
        }
        std::unique_ptr<ExclusiveLock> lock;
        if (fault == "locked by another program")
            lock = std::make_unique<ExclusiveLock>(file);
        if (fault == "file deleted")
            QVERIFY(QFile::remove(file));
        // Taken after the fault is in place, so that the damage or removal made by the test does
        // not count as a change.
        const QByteArray before = fileBytes(file);

        // A definition pasted rather than typed: long (more than a page of the file), and with
        // letters of several languages.
        const QString word =
            QStringLiteral("excise duty on őrölt kávé, łączna: ") + QString(3500, u'ő');
        // The word has 35 + 3500 = 3535 characters, within the limit of 4000, but more than 7000
        // bytes in UTF-8.
        QApplication::clipboard()->setText(word);
        form.Edit1->setFocus();
        QTest::keyClick(form.Edit1, Qt::Key_V, Qt::ControlModifier);
        // Shows that the edit took the whole word; otherwise the same comparison after the save
        // would prove nothing.
        QCOMPARE(form.Edit1->text(), word);
        press(&form, "Button3");

        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().at(0).contains(says), qPrintable(boxes.texts().at(0)));
        QCOMPARE(form.Edit1->text(), word);
        // The failed save must also take back its wait cursor; a null pointer means that no
        // override is left.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(fileBytes(file), before); // nothing half-written, no file made
        // Both are given up before the modes are put back and the file is read again, since the
        // checks below need full access to it.
        asUser.reset();
        lock.reset();
        if (fault == "file deleted") {
            // The folder must be empty: the failed save has neither made a new data.mdb nor left a
            // journal.
            QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files), QStringList());
            return;
        }
        setMode(fixture.dir(), ReadWrite | Enterable);
        setMode(file, ReadWrite);
        // The damage made above is still there, so this check could not pass for that row.
        if (fault != "damaged file")
            QCOMPARE(integrityCheck(file), QStringLiteral("ok"));
        // Still the two rows of Source. In the trigger rows this also shows that the INSERT was
        // rolled back.
        QCOMPARE(fixture.query("select count(*) from engl"), Rows{{"2"}});
        // data.mdb alone: no journal stays behind after the refused save.
        QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files), QStringList{"data.mdb"});

        // Once the fault is gone the same press saves the word, once; a damaged file stays
        // refused for the whole run.
        if (fault.startsWith("a trigger"))
            fixture.exec("DROP TRIGGER taken_back");
        if (fault == "full disk")
            QVERIFY(QSqlQuery(form.sharedConnection().database())
                        .exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
        boxes.clear();
        press(&form, "Button3");
        if (fault == "damaged file") {
            QCOMPARE(boxes.texts().size(), 1);
            QCOMPARE(form.Edit1->text(), word);
            return;
        }
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(form.Edit1->text(), QString());
        // Leaves out the fixture's two rows. Exactly one row may remain, so the refused press has
        // not come through late as a second copy; 2 is the concept opened at the start.
        QCOMPARE(fixture.query("select connect, EN from engl where rowid > 2"),
                 (Rows{{"2", word}}));
    }

    // A search in the main window finds the file damaged: New word in the enlargement window
    // then records nothing, and says why.
    void damageFoundBySearchStopsNewWord() {
        MainWindowDriver app(Source);
        damageTable(app.fixture.dataFile(), "engl");
        const QByteArray before = fileBytes(app.fixture.dataFile());
        ErrorBoxRecorder boxes;
        QVERIFY(app.start());
        app.click("BitBtn2");
        // Counted from the start of the program: starting and searching together bring one box,
        // not one each.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().at(0).contains("is damaged (database disk image is malformed)"));
        boxes.clear();
        enlargement::TForm3& form = app.program->enlargementWindow();
        form.show();
        // The damage was met in the other window, so the refusal has to hold for the whole program
        // and not just for the window that found it.
        press(&form, "Button1");
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().at(0).contains("writes nothing more to it in this run"),
                 qPrintable(boxes.texts().at(0)));
        // Stays empty, so no concept number is given out that the file does not hold.
        QCOMPARE(form.workingConcept(), QString());
        QCOMPARE(fileBytes(app.fixture.dataFile()), before);
    }

    // Nothing typed, pasted or set by a screen reader or an automation tool (through the
    // accessibility interface, which sets the line's whole text) is cut short: beyond the longest
    // word the input is refused with a message, and the edit keeps what it had.
    void overlongInputIsRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pasted"); // characters
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a definition that fits") << "on " << 3997 << "paste" << false;
        QTest::newRow("one character too many") << "on " << 3998 << "paste" << true;
        QTest::newRow("far too long") << "" << 40000 << "paste" << true;
        QTest::newRow("accessible value that fits") << "on " << 3997 << "value" << false;
        QTest::newRow("accessible value, one too many") << "on " << 3998 << "value" << true;
        QTest::newRow("accessible value, far too long") << "" << 40000 << "value" << true;
        QTest::newRow("accessible insertion, one too many") << "on " << 3998 << "insert" << true;
        QTest::newRow("accessible replacement, far too long") << "on " << 5000 << "replace" << true;
    }
    void overlongInputIsRefused() {
        QFETCH(QString, typed);
        QFETCH(int, pasted);
        QFETCH(QString, how);
        QFETCH(bool, refused);
        DictionaryFixture fixture(Source);
        ErrorBoxRecorder boxes;
        app::Program program;
        enlargement::TForm3& form = program.enlargementWindow();
        form.show();
        press(&form, "Button1");
        typeText(form.Edit2, typed);
        const QString text(pasted, u'ż');
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form.Edit2);
        QVERIFY(accessible && accessible->editableTextInterface());
        if (how == "paste") {
            QApplication::clipboard()->setText(text);
            form.Edit2->setFocus();
            QTest::keyClick(form.Edit2, Qt::Key_V, Qt::ControlModifier);
        } else if (how == "value") {
            accessible->setText(QAccessible::Value, typed + text);
        } else if (how == "insert") {
            accessible->editableTextInterface()->insertText(int(typed.size()), text);
        } else {
            accessible->editableTextInterface()->replaceText(0, 1, text);
        }
        QTRY_COMPARE(boxes.texts().size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(boxes.texts().at(0),
                     QStringLiteral("A word can have at most 4000 characters; the text was not "
                                    "put in, and the line keeps what it had."));
            QCOMPARE(form.Edit2->text(), typed);
            return;
        }
        const QString whole = typed + QString(pasted, u'ż');
        QCOMPARE(form.Edit2->text(), whole);
        press(&form, "Button5");
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(fixture.query("select DE from germ where connect = 3"), Rows{{whole}});
    }

    // Another program holds the file's lock: searching answers from the words in memory at
    // once; a write waits for the lock, under the wait cursor, then says it is locked.
    void lockedFileSearchesWithoutWaiting() {
        store::Connection::setBusyTimeoutMs(5000);
        MainWindowDriver app(Source);
        ErrorBoxRecorder boxes;
        QVERIFY(app.start());
        app.click("BitBtn2");
        app.click("BitBtn9"); // translate into German
        enlargement::TForm3& form = app.program->enlargementWindow();
        form.show();
        press(&form, "Button1");
        ExclusiveLock lock(app.fixture.dataFile());
        // Not one step of the searches so much as began to wait for the lock (which is how long
        // they take is no measure of: that depends on the machine).
        const int waitsBefore = store::detail::lockWaitsBegun();
        for (const char* key : {"t", "a", "x", " "}) {
            app.typeInto("Edit1", key);
            QCOMPARE(store::detail::lockWaitsBegun(), waitsBefore);
        }
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(app.hits(), QStringList{"tax base"});
        QCOMPARE(app.translations(), QStringList{"Bemessungsgrundlage"});

        store::Connection::setBusyTimeoutMs(600);
        typeText(form.Edit4, QStringLiteral("adóalany"));
        std::atomic<bool> done{false}, sawWaitCursor{false};
        std::thread watcher([&] {
            while (!done) {
                const QCursor* c = QGuiApplication::overrideCursor();
                if (c && c->shape() == Qt::WaitCursor)
                    sawWaitCursor = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QElapsedTimer clock;
        clock.start();
        press(&form, "Button6");
        const qint64 waited = clock.elapsed();
        done = true;
        watcher.join();
        QVERIFY2(waited >= 500, qPrintable(QString::number(waited)));
        QVERIFY(store::detail::lockWaitsBegun() > waitsBefore);
        QVERIFY(sawWaitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().at(0).startsWith("The dictionary is locked by another program"));
        QCOMPARE(form.Edit4->text(), QStringLiteral("adóalany"));
    }
};

// Creates the QApplication that the windows, the clipboard and the override cursor in these tests
// need.
QTEST_MAIN(TestReliabilitySave)
#include "tst_reliability_save.moc"
