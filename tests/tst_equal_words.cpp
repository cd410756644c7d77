// Words the collation holds equal come in one fixed order in every list, from memory and in SQL
// alike: a word and its capitals by letter case, the same letters written composed and
// decomposed by their bytes, the same word under many concepts in the order of the rows.
#include "app/program.h"
#include "enlargement/tform3.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexswitches.h"
#include "tests/support/driver.h"

#include <QPushButton>
#include <QtTest>

namespace {

// "élan" written composed (é) and decomposed (e and a combining acute): equal to the collation,
// the decomposed one first by its bytes.
const QString Composed = QString::fromUtf8("\u00e9lan");
const QString Decomposed = QString::fromUtf8("e\u0301lan");
constexpr int SameWord = 40; // "tax" under concepts 40 down to 1, in this order of rows

QStringList taxConcepts() {
    QStringList out;
    for (int c = SameWord; c >= 1; --c)
        out << QString::number(c);
    return out;
}

void fill(DictionaryFixture& fixture) {
    fixture.exec("insert into engl values (41, 'TAX')");
    for (int c = SameWord; c >= 1; --c)
        fixture.exec(QStringLiteral("insert into engl values (%1, 'tax')").arg(c));
    for (const QString& w : {Composed, Decomposed}) {
        fixture.exec(QStringLiteral("insert into engl values (50, '%1')").arg(w));
        fixture.exec(QStringLiteral("insert into fren values (50, '%1')").arg(w));
    }
    fixture.exec("insert into fren values (50, 'Droit'), (50, 'droit')");
}

} // namespace

class TestEqualWords final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }
    void cleanup() { store::detail::setIndexedLookups(true); }

    void oneOrderInEveryList_data() {
        QTest::addColumn<bool>("fromMemory");
        QTest::newRow("from memory") << true;
        QTest::newRow("in SQL") << false;
    }
    void oneOrderInEveryList() {
        QFETCH(bool, fromMemory);
        store::detail::setIndexedLookups(fromMemory);
        MainWindowDriver app(QStringLiteral("id\tEN\tFR\n100\tzzz\tzzz\n"));
        fill(app.fixture);
        QVERIFY(app.start());
        ErrorBoxRecorder errors;

        app.click("BitBtn2");
        app.typeInto("Edit1", "ta");
        QCOMPARE(app.hits(), QStringList(SameWord, QStringLiteral("tax")) + QStringList{"TAX"});
        QCOMPARE(app.hitConcepts(), taxConcepts() + QStringList{"41"});

        app.click("Button4"); // Compound terms
        app.click("BitBtn10");
        app.box("Edit1")->clear();
        typeText(app.box("Edit1"), "lan");
        QCOMPARE(app.hits(), (QStringList{Decomposed, Composed}));
        QCOMPARE(app.form().currentConcept(), QStringLiteral("50"));
        QCOMPARE(app.translations(), (QStringList{"droit", "Droit", Decomposed, Composed}));

        enlargement::TForm3& form = app.program->enlargementWindow();
        app.click("BitBtn14");
        QTest::mouseClick(form.findChild<QPushButton*>("Button9"), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
        const auto* list = form.findChild<QAbstractItemView*>("DBGrid2");
        const QStringList words = QStringList{Decomposed, Composed} +
                                  QStringList(SameWord, QStringLiteral("tax")) +
                                  QStringList{"TAX", "zzz"};
        const QStringList concepts =
            QStringList{"50", "50"} + taxConcepts() + QStringList{"41", "100"};
        QCOMPARE(gridColumn(list, 0), words);
        QCOMPARE(gridColumn(list, 1), concepts);
        QCOMPARE(errors.texts(), QStringList{});
    }
};

QTEST_MAIN(TestEqualWords)
#include "tst_equal_words.moc"
