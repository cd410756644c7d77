// The data-bound grid: what counts as a click on a cell, and every row there at once.
#include "controls/datagrid.h"
#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QtTest>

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

    // What the grid's window holds on the screen, against the grid painted whole: a part Qt did
    // not paint again after a change would still show what was there before.
    static void compareScreenWithPainted(QWidget& grid) {
        QCoreApplication::processEvents();
        const QImage screen =
            grid.screen()->grabWindow(grid.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage painted = grid.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen.size(), painted.size());
        QVERIFY(screen == painted);
    }

    // What a grid shows and knows of its rows: the length the scroll bar and the row header know,
    // where the view stands, every value in view, the current and the selected rows.
    static QStringList shown(controls::DataGrid& grid) {
        QCoreApplication::processEvents();
        QAbstractItemModel& model = *grid.model();
        const QScrollBar& bar = *grid.verticalScrollBar();
        QStringList s{
            QStringLiteral("rows %1 columns %2").arg(model.rowCount()).arg(model.columnCount()),
            QStringLiteral("header %1 length %2")
                .arg(grid.verticalHeader()->count())
                .arg(grid.verticalHeader()->length()),
            QStringLiteral("bar %1–%2 at %3")
                .arg(bar.minimum())
                .arg(bar.maximum())
                .arg(bar.value()),
            QStringLiteral("current %1").arg(grid.currentIndex().row())};
        for (int c = 0; c < model.columnCount(); ++c)
            s << QStringLiteral("column %1 width %2").arg(c).arg(grid.columnWidth(c));
        const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
        for (const QModelIndex& i : selected)
            s << QStringLiteral("selected %1,%2").arg(i.row()).arg(i.column());
        const int top = grid.rowAt(0);
        const int bottom = grid.rowAt(grid.viewport()->height() - 1);
        for (int r = top; r >= 0 && r <= (bottom < 0 ? model.rowCount() - 1 : bottom); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                s << QStringLiteral("%1,%2 %3 at %4")
                         .arg(r)
                         .arg(c)
                         .arg(model.index(r, c).data().toString())
                         .arg(grid.visualRect(model.index(r, c)).y());
        return s;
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

    // A search after a search: the grid shows the new rows from the top, nothing selected, as a
    // grid that opened them first would, whether they are more, fewer, as many or none.
    void reopenedShowsWhatAFreshGridShows_data() {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<bool>("scrolled"); // to the end, and a row selected, before the last
        QTest::addColumn<bool>("narrowed"); // the first column, the second hidden, before the last
        row("fewer", QStringList{"word 01%"}, false, false);
        row("fewer, scrolled down", QStringList{"word 01%"}, true, false);
        row("more", QStringList{"word 005%", "word 0%"}, false, false);
        row("more, scrolled down", QStringList{"word 01%", "word 0%"}, true, false);
        row("as many", QStringList{"word 01%", "word 02%"}, true, false);
        row("as many, a column narrowed", QStringList{"word 01%", "word 02%"}, false, true);
        row("none, then some", QStringList{"zz%", "word 01%"}, false, false);
        row("some, then none", QStringList{"word 01%", "zz%"}, true, true);
        row("one", QStringList{"word 0%", "word 0600"}, true, false);
    }
    void reopenedShowsWhatAFreshGridShows() {
        QFETCH(QStringList, patterns);
        QFETCH(bool, scrolled);
        QFETCH(bool, narrowed);
        const store::Language& en = store::language(store::LanguageCode::EN);
        for (const QString& p : patterns) {
            if (scrolled && &p == &patterns.back()) {
                m_grid->scrollToBottom();
                QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                                  m_grid->viewport()->rect().center());
                QCoreApplication::processEvents();
                QVERIFY(m_grid->verticalScrollBar()->value() > 0);
                QVERIFY(m_grid->selectionModel()->hasSelection());
            }
            if (narrowed && &p == &patterns.back()) {
                m_grid->setColumnWidth(0, 1);
                m_grid->setColumnHidden(1, true);
            }
            m_set->close();
            m_set->setStatement(store::searchWords(en, p));
            m_set->open();
        }
        store::ResultSet freshSet(m_connection.get());
        controls::DataGrid fresh(nullptr, controls::DataGrid::Options{});
        fresh.setResultSet(&freshSet);
        fresh.resize(m_grid->size());
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        freshSet.setStatement(store::searchWords(en, patterns.back()));
        freshSet.open();
        QCoreApplication::processEvents();
        QCOMPARE(shown(*m_grid), shown(fresh));
        compareScreenWithPainted(*m_grid);
    }

    // The words of another language after a search: the title of the word column is painted
    // anew, with the rows.
    void anotherLanguageShowsItsTitle() {
        DictionaryFixture both(QStringLiteral("id\tEN\tDE\n1\ttax\tSteuer\n2\tduty\tZoll\n"));
        store::Connection connection("both");
        store::ResultSet set(&connection);
        controls::DataGrid grid(nullptr, controls::DataGrid::Options{});
        grid.setResultSet(&set);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        for (store::LanguageCode code : {store::LanguageCode::EN, store::LanguageCode::DE}) {
            set.close();
            set.setStatement(store::listLanguageWords(store::language(code)));
            set.open();
            compareScreenWithPainted(grid);
        }
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString().toUpper(),
                 QStringLiteral("DE"));
        QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("Steuer"));
    }

    // A set closed and not opened again: once the event loop has run, the grid has no rows, no
    // columns, no current row; until then it takes no click into the rows it had.
    void closedShowsNothing() {
        QSignalSpy clicks(m_grid.get(), &controls::DataGrid::cellClick);
        const QPoint place = cell(2, 1);
        m_set->close();
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, place);
        QCOMPARE(m_set->currentRow(), -1);
        QCOMPARE(clicks.size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(m_grid->verticalHeader()->count(), 0);
        QCOMPARE(m_grid->horizontalHeader()->count(), 0);
        QCOMPARE(m_grid->verticalScrollBar()->maximum(), 0);
        QVERIFY(!m_grid->currentIndex().isValid());
    }

    // A column narrowed to a pixel or a few (the concept column stays for its values) paints as
    // the style paints it: background, selection, focus and whatever of its text shows.
    void narrowColumnPaintsAsTheStyleDoes_data() {
        QTest::addColumn<int>("width");
        for (int width : {0, 1, 2, 3, 4, 6, 12})
            QTest::addRow("%d pixels", width) << width;
    }
    void narrowColumnPaintsAsTheStyleDoes() {
        QFETCH(int, width);
        m_grid->setColumnWidth(0, width);
        m_grid->setFocus();
        m_grid->selectRow(2);
        m_grid->setCurrentIndex(m_grid->model()->index(4, 0));
        QCoreApplication::processEvents();
        const QImage ours = m_grid->grab().toImage();
        m_grid->setItemDelegate(new QStyledItemDelegate(m_grid.get()));
        QCOMPARE(ours, m_grid->grab().toImage());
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
