// A look-up of a selected sentence: the longest dictionary word found in it goes into the search
// box (inflected forms too); a text of one word, or one holding no dictionary word, goes in as
// it is.
#include "app/instance.h"
#include "app/startup.h"
#include "tests/support/driver.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// The terms overlap on purpose: "court" and "Court of Auditors" both lie within "European Court of
// Auditors", and "tax" within "tax evasion", so taking the first or the shortest match would show.
const QString Source = QStringLiteral(
    "id\tEN\tDE\tHU\tPL\n"
    "1\tCourt of Auditors\tRechnungshof\tSzámvevőszék\tTrybunał Obrachunkowy\n"
    "2\tEuropean Court of Auditors\tEuropäischer Rechnungshof\tEurópai Számvevőszék\tEuropejski "
    "Trybunał Obrachunkowy\n"
    "3\ttax evasion\tSteuerhinterziehung\tadókijátszás\tuchylanie się od opodatkowania\n"
    "4\tcourt\tGericht\tbíróság\tsąd\n"
    "5\ttax\tSteuer\tadó\tpodatek\n");

} // namespace

class TestLookupSelection final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }

    void selectionLooksUpItsLongestTerm_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("shown");
        // Five entries occur in this sentence; the one of four words must win over "tax evasion",
        // "Court of Auditors", "court" and "tax".
        QTest::newRow("English sentence")
            << "en"
            << "The report of the European Court of Auditors on tax evasion."
            << "Edit1"
            << "European Court of Auditors";
        // The ending "-ról" is not in the dictionary: the box gets the entry's own form, and not
        // the shorter "adó" with which the word also begins.
        QTest::newRow("Hungarian, inflected") << "hu"
                                              << "A jelentés az adókijátszásról szól."
                                              << "Edit4"
                                              << "adókijátszás";
        // Both words carry endings that differ from the entry, and the shorter "Rechnungshof"
        // would fit too.
        QTest::newRow("German, inflected over two words")
            << "de"
            << "Der Bericht des Europäischen Rechnungshofs."
            << "Edit2"
            << "Europäischer Rechnungshof";
        // A line break and a space part the two words, yet they count as neighbours. The longer
        // "Europejski Trybunał Obrachunkowy" must not be taken, since its first word is not in the
        // text.
        QTest::newRow("Polish over lines") << "pl"
                                           << "Prezes\nTrybunału\n Obrachunkowego"
                                           << "Edit6"
                                           << "Trybunał Obrachunkowy";
        // "cour" is the beginning of an entry but is not completed to "court", so the start of a
        // word can still be looked up.
        QTest::newRow("one word stays as it is") << "en"
                                                 << "cour"
                                                 << "Edit1"
                                                 << "cour";
        // The words stay, but each run of white space becomes one space: the two spaces and the
        // tab both end up single.
        QTest::newRow("no dictionary word: the text as it is") << "en"
                                                               << "nothing  to\tsee"
                                                               << "Edit1"
                                                               << "nothing to see";
    }
    void selectionLooksUpItsLongestTerm() {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, box);
        QFETCH(QString, shown);
        // A new window for each row, with no flag pressed: the box is chosen by the request's
        // language alone.
        MainWindowDriver d(Source);
        QVERIFY(d.start());
        ErrorBoxRecorder boxes;
        app::startup::answer(*d.program, app::instance::Request{true, text, language, {}});
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        QCOMPARE(d.box(box.toLatin1().constData())->text(), shown);
    }
};

QTEST_MAIN(TestLookupSelection)
#include "tst_lookup_selection.moc"
