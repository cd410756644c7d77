// What lexandor-serve answers after other programs change the dictionary under it: the real
// server over a file of more rows than a statement waits to read afresh (150 001), changed
// through SQLite by this test as another program, and over a throwaway PostgreSQL database
// changed by another client.
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"
#include "tests/support/serveprocess.h"
#include "tools/dictbuilder.h"

#include <QtTest>

#include <memory>

namespace {

constexpr int LargeRows = 150000; // above every threshold of the store (100 000 rows)

// LargeRows English words "term N" and one "zzalpha", concept by concept.
tools::Source largeSource() {
    tools::Source s;
    for (int i = 1; i <= LargeRows + 1; ++i) {
        s.words["EN"].append(tools::WordRow{
            i, i <= LargeRows ? QStringLiteral("term %1").arg(i) : QStringLiteral("zzalpha"),
            false});
        s.concepts.append(i);
    }
    s.words["DE"].append(tools::WordRow{LargeRows + 1, QStringLiteral("Zett"), false});
    return s;
}

} // namespace

class TestServeFreshness final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(qEnvironmentVariable("LEXANDOR_SERVE")),
                 "LEXANDOR_SERVE names the lexandor-serve to test");
        m_large = std::make_unique<QTemporaryDir>();
        QVERIFY(m_large->isValid());
        m_largeFile = m_large->filePath(QStringLiteral("large.mdb"));
        tools::buildDictionary(m_largeFile, largeSource());
    }

    // A word another program changes in place in a large table: read afresh in the background,
    // after which the server answers from the new words (and forgets what it kept of the old).
    void wordChangedInPlaceInALargeFileShows() {
        DictionaryFixture fixture;
        fixture.install(m_largeFile);
        const ServeProcess server({fixture.dataFile()});
        QCOMPARE(hitTotal(server.port(), "lang=en&q=zzal"), 1);
        QCOMPARE(hitTotal(server.port(), "lang=en&q=zzbe"), 0);
        fixture.exec(QStringLiteral("UPDATE engl SET EN = 'zzbeta' WHERE EN = 'zzalpha'"));
        QTRY_COMPARE_WITH_TIMEOUT(hitTotal(server.port(), "lang=en&q=zzbe"), 1, 60000);
        QCOMPARE(hitTotal(server.port(), "lang=en&q=zzal"), 0);
        // A word removed likewise.
        QCOMPARE(hitTotal(server.port(), "lang=en&q=term%207"), 11111);
        fixture.exec(QStringLiteral("DELETE FROM engl WHERE EN = 'term 7'"));
        QTRY_COMPARE_WITH_TIMEOUT(hitTotal(server.port(), "lang=en&q=term%207"), 11110, 60000);
    }

private:
    std::unique_ptr<QTemporaryDir> m_large;
    QString m_largeFile;
};

QTEST_GUILESS_MAIN(TestServeFreshness)
#include "tst_serve_freshness.moc"
