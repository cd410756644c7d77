// While a language is read into memory for the first time, the user is told once the read
// takes longer than a blink, and nothing of it stays behind afterwards.
#include "controls/readprogress.h"
#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"

#include <QApplication>
#include <QProgressDialog>
#include <QtTest>

using namespace store;

namespace {

// A few thousand words in every language.
QString source() {
    QString text = QStringLiteral("id\tEN\tDE\tFR\tHU\tNL\tPL\n");
    for (int c = 1; c <= 3000; ++c) {
        const QString n = QString::number(c * 7919 % 10007);
        text += QStringLiteral("%1\tword %2\tWort %2\tmot %2\tszó %2\twoord %2\tsłowo %2\n")
                    .arg(c)
                    .arg(n);
    }
    return text;
}

// Records the progress windows shown, with their texts.
class ShownDialogs final : public QObject {
public:
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* d = qobject_cast<QProgressDialog*>(watched))
                texts << d->labelText();
        return false;
    }
};

bool progressWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
            return true;
    return false;
}

QStringList open(Connection& c, const Statement& s) {
    ShownDialogs shown;
    ResultSet rs(&c);
    rs.setStatement(s);
    rs.open();
    return shown.texts;
}

} // namespace

class TestReadProgress final : public QObject {
    Q_OBJECT

private slots:
    void longReadsAreShownAndLeaveNothing_data() {
        QTest::addColumn<int>("blinkMs");
        QTest::addColumn<QStringList>("shown");
        row("longer than a blink", 0,
            QStringList{"Reading the Hungarian words of the dictionary…"});
        row("within a blink", 60000, QStringList{});
    }
    void longReadsAreShownAndLeaveNothing() {
        QFETCH(int, blinkMs);
        QFETCH(QStringList, shown);
        DictionaryFixture fixture(source());
        QWidget window;
        window.show();
        controls::ReadProgressIndicator indicator(&window, blinkMs);
        Connection c("test");
        QCOMPARE(open(c, searchWords(language(LanguageCode::HU), "szó 1%")), shown);
        QVERIFY(!progressWindowVisible());
        QVERIFY(!QApplication::overrideCursor());
        // The language is in memory now: the next statements read nothing.
        QCOMPARE(open(c, listLanguageWords(language(LanguageCode::HU))), QStringList{});
        QCOMPARE(open(c, searchWords(language(LanguageCode::HU), "%7%")), QStringList{});
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TestReadProgress)
#include "tst_store_scale_progress.moc"
