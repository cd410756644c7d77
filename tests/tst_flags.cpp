// Every flag lists its own language's table: the six search flags and the six translation flags
// of the main window, and the six list flags of the enlargement window. Each table of the file
// holds words of its own, so a flag wired to another language shows the wrong ones.
#include "app/program.h"
#include "enlargement/tform3.h"
#include "tests/support/driver.h"

#include <QPushButton>
#include <QtTest>

namespace {

// Concept 1 in every language, and a second word in each so a list is more than its first row.
const QString Source = QStringLiteral("id\tEN\tDE\tFR\tHU\tNL\tPL\n"
                                      "1\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek\n"
                                      "2\tcourt\tGericht\ttribunal\tbíróság\trechtbank\tsąd\n");

QStringList column(const QAbstractItemView* grid) {
    return gridColumn(grid, 0);
}

} // namespace

class TestFlags final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }

    void eachFlagListsItsOwnTable_data() {
        QTest::addColumn<QString>("window"); // "search", "translation" or "enlargement"
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("words");
        const QList<std::tuple<const char*, const char*, const char*, QStringList, QStringList>>
            languages{
                // code, search and translation flags of the main window, and the words
                {"EN", "BitBtn2", "BitBtn8", {"court", "tax"}, {"tax"}},
                {"DE", "BitBtn3", "BitBtn9", {"Gericht", "Steuer"}, {"Steuer"}},
                {"FR", "BitBtn4", "BitBtn10", {"impôt", "tribunal"}, {"impôt"}},
                {"HU", "BitBtn1", "BitBtn7", {"adó", "bíróság"}, {"adó"}},
                {"NL", "BitBtn5", "BitBtn11", {"belasting", "rechtbank"}, {"belasting"}},
                {"PL", "BitBtn6", "BitBtn12", {"podatek", "sąd"}, {"podatek"}},
            };
        // The enlargement window's list flags carry the same numbers as the main window's
        // search flags: BitBtn1 Hungarian, BitBtn2 English, BitBtn3 German, BitBtn4 French,
        // BitBtn5 Dutch, BitBtn6 Polish.
        for (const auto& [code, search, translation, all, ofConcept] : languages) {
            QTest::addRow("search flag, %s", code) << "search" << search << all;
            QTest::addRow("translation flag, %s", code)
                << "translation" << translation << ofConcept;
            QTest::addRow("list flag, %s", code) << "enlargement" << search << all;
        }
    }
    void eachFlagListsItsOwnTable() {
        QFETCH(QString, window);
        QFETCH(QString, flag);
        QFETCH(QStringList, words);
        MainWindowDriver app(Source);
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        if (window == "search") {
            app.click(qPrintable(flag));
            QCOMPARE(app.hits(), words);
        } else if (window == "translation") {
            app.click("BitBtn2");
            app.typeInto("Edit1", "t"); // the current concept: 1
            app.click(qPrintable(flag));
            QCOMPARE(app.translations(), words);
        } else {
            enlargement::TForm3& form = app.program->enlargementWindow();
            app.click("BitBtn14");
            QTest::mouseClick(form.findChild<QPushButton*>("Button9"), Qt::LeftButton);
            QTest::mouseClick(form.findChild<QPushButton*>(flag), Qt::LeftButton);
            QCOMPARE(column(form.findChild<QAbstractItemView*>("DBGrid2")), words);
        }
        QCOMPARE(errors.texts(), QStringList{});
    }
};

QTEST_MAIN(TestFlags)
#include "tst_flags.moc"
