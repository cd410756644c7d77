// The data-bound grid: what counts as a click on a cell, and every row there at once.
#include "controls/datagrid.h"
#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// init() builds a dictionary of 600 words and a grid on it before each test function or data row,
// so a test may close the set or move the current row without touching the next one.
class TestDataGrid final : public QObject {
    Q_OBJECT

    std::unique_ptr<DictionaryFixture> m_fixture;
    std::unique_ptr<store::Connection> m_connection;
    // The set is given a plain pointer to the connection, and the grid one to the set; cleanup()
    // therefore resets them in the reverse of this order.
    std::unique_ptr<store::ResultSet> m_set;
    std::unique_ptr<controls::DataGrid> m_grid;

    // The middle of a cell in viewport coordinates; the row has to be scrolled into view for a
    // click there to hit it.
    QPoint cell(int row, int column) const {
        return m_grid->visualRect(m_grid->model()->index(row, column)).center();
    }

private slots:
    void init() {
        QString source = QStringLiteral("id\tEN\n");
        // Zero-padding to four digits makes alphabetical order the numeric one, so row r shows
        // word r + 1: row 3 is "word 0004".
        for (int i = 1; i <= 600; ++i)
            source += QStringLiteral("%1\tword %2\n").arg(i).arg(i, 4, 10, QLatin1Char('0'));
        m_fixture = std::make_unique<DictionaryFixture>(source);
        m_connection = std::make_unique<store::Connection>("test");
        m_set = std::make_unique<store::ResultSet>(m_connection.get());
        m_grid = std::make_unique<controls::DataGrid>(nullptr, controls::DataGrid::Options{});
        m_grid->setResultSet(m_set.get());
        m_grid->resize(300, 400);
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        // The rows arrive after the grid is bound and shown, so the tests also rely on the grid
        // following a set that opens later.
        m_set->setStatement(store::listLanguageWords(store::language(store::LanguageCode::EN)));
        m_set->open();
    }
    void cleanup() {
        m_grid.reset();
        m_set.reset();
        m_connection.reset();
        m_fixture.reset();
    }

    void clickOnACellMakesItsRowCurrentAndReports() {
        QSignalSpy clicks(m_grid.get(), &controls::DataGrid::cellClick);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell(3, 1));
        QCOMPARE(clicks.size(), 1);
        // The signal's first argument is the column; the row is read from the set, which the click
        // has moved.
        QCOMPARE(clicks.first().first().toInt(), 1);
        QCOMPARE(m_set->currentRow(), 3);
        QCOMPARE(m_set->currentValue(1), QStringLiteral("word 0004"));
    }

    void doubleClickIsTwoClicks() {
        QSignalSpy clicks(m_grid.get(), &controls::DataGrid::cellClick);
        // A double click as the window system delivers it: press, release, double-click press,
        // release.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell(2, 1));
        QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, cell(2, 1));
        QTest::mouseRelease(m_grid->viewport(), Qt::LeftButton, {}, cell(2, 1));
        QCOMPARE(clicks.size(), 2);
    }

    void whatIsNoClick_data() {
        QTest::addColumn<int>("what");
        row("right button", 0);
        row("press on a cell, release below the rows", 1);
        row("keyboard move", 2);
    }
    void whatIsNoClick() {
        QFETCH(int, what);
        QSignalSpy clicks(m_grid.get(), &controls::DataGrid::cellClick);
        if (what == 0) {
            QTest::mouseClick(m_grid->viewport(), Qt::RightButton, {}, cell(1, 1));
        } else if (what == 1) {
            // "word 000%" leaves only word 0001 to word 0009, so that there is empty space below
            // the rows to release the button on.
            m_set->close();
            m_set->setStatement(
                store::searchWords(store::language(store::LanguageCode::EN), "word 000%"));
            m_set->open();
            QTest::mousePress(m_grid->viewport(), Qt::LeftButton, {}, cell(1, 1));
            QTest::mouseRelease(m_grid->viewport(), Qt::LeftButton, {}, QPoint(20, 380));
        } else {
            m_grid->setFocus();
            QTest::keyClick(m_grid.get(), Qt::Key_Down);
            // Opening the set made row 0 current, so one Down gives 1.
            QCOMPARE(m_set->currentRow(), 1); // the current row moves, nothing is picked
        }
        QCOMPARE(clicks.size(), 0);
    }

    // Every row is there at once: the scroll bar knows the whole length from the start, and
    // Ctrl+End goes to the very last row.
    void everyRowAtOnce() {
        QCOMPARE(m_set->rowCount(), 600);
        QCOMPARE(m_grid->model()->rowCount(), 600);
        QScrollBar* bar = m_grid->verticalScrollBar();
        // Taken before any scrolling: a grid that fetched its rows in portions would report a
        // greater maximum later.
        const int length = bar->maximum();
        QVERIFY(length > 0);
        m_grid->scrollToBottom();
        // Lets a layout or fetch put off by the scrolling happen before the maximum is compared.
        QCoreApplication::processEvents();
        QCOMPARE(bar->maximum(), length); // the thumb keeps its size
        // Back to the top, so that Ctrl+End itself has to bring the last row into view.
        m_grid->scrollToTop();
        m_grid->setFocus();
        QTest::keyClick(m_grid.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m_set->currentRow(), 599);
        QCOMPARE(m_grid->model()->index(599, 1).data().toString(), QStringLiteral("word 0600"));
        QVERIFY(m_grid->viewport()->rect().contains(m_grid->visualRect(m_grid->currentIndex())));
    }
};

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
