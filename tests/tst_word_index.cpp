// The word index on its own, fed from rows in memory through its part reader: no file, no SQL,
// no server. The display order against ICU's collator, a build in parts against one in one go,
// a reader whose parts do not add up, values the index does not represent, rows added later,
// a saved index taken back for its stamp only and its forgeries refused.
#include "store/index/compoundindex.h"
#include "store/index/foldedtext.h"
#include "store/index/language.h"
#include "store/index/parallel.h"
#include "store/index/savedindex.h"
#include "store/index/wordindex.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unicode/ucol.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using store::detail::Selection;
using store::detail::SourceState;
using store::detail::TableFingerprint;
using store::detail::TableSignature;
using store::detail::WordIndex;

namespace {

// One row of a table in memory; an empty optional word is NULL.
struct Row {
    std::int64_t rowid;
    std::int64_t conceptId;
    std::optional<std::string> word;
};

TableSignature signatureOf(const std::vector<Row>& rows) {
    return TableSignature{rows.empty() ? 0 : rows.back().rowid,
                          static_cast<std::int64_t>(rows.size())};
}

WordIndex::TableRow tableRow(const Row& r) {
    WordIndex::TableRow t;
    t.rowid = r.rowid;
    t.conceptKind = WordIndex::TableRow::Concept::Integer;
    t.conceptId = r.conceptId;
    t.nullWord = !r.word;
    if (r.word)
        t.word = *r.word;
    return t;
}

// Reads the rows lo <= rowid <= hi of `rows`, as a source would.
WordIndex::PartReaderFn readerOf(const std::vector<Row>& rows) {
    return [&rows](std::int64_t lo, std::int64_t hi, const WordIndex::AddRowFn& add) {
        for (const Row& r : rows)
            if (r.rowid >= lo && r.rowid <= hi && !add(tableRow(r)))
                return false;
        return true;
    };
}

std::shared_ptr<WordIndex> build(int parts, const WordIndex::PartReaderFn& reader,
                                 const TableSignature& signature) {
    return WordIndex::build(store::language(store::LanguageCode::HU), signature,
                            QStringLiteral("connect"), QStringLiteral("HU"), parts, reader, {});
}

std::vector<std::uint32_t> idsOf(const Selection& s) {
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < s.size(); ++i)
        ids.push_back(s.id(i));
    return ids;
}

// Hungarian words with accents, case pairs, repeats, the double letters the collation
// contracts, and rows without a word.
std::vector<Row> sampleRows(int count) {
    static const char* const words[] = {"cukor", "Csak",  "csak", "cudar", "ő",     "Ő",
                                        "öreg",  "óra",   "ora",  "zsák",  "zebra", "dzsem",
                                        "dz",    "Ábécé", "abc",  "ly",    "lyuk",  "lúd"};
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        Row r{i + 1, i % 97, std::nullopt};
        if (i % 13 != 5)
            r.word = std::string(words[i % std::size(words)]) +
                     (i % 3 ? std::string() : std::to_string(i % 7));
        rows.push_back(r);
    }
    return rows;
}

// The display order SQL gives: rows without a word first by rowid, then the collation at
// tertiary strength, equal words by their bytes, then by rowid.
std::vector<std::uint32_t> expectedOrder(const std::vector<Row>& rows) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, decltype(&ucol_close)> c(
        ucol_open(store::language(store::LanguageCode::HU).locale, &status), ucol_close);
    ucol_setStrength(c.get(), UCOL_TERTIARY);
    std::vector<std::uint32_t> ids(rows.size());
    for (std::uint32_t i = 0; i < ids.size(); ++i)
        ids[i] = i;
    std::stable_sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Row& x = rows[a];
        const Row& y = rows[b];
        if (!x.word || !y.word)
            return !x.word && y.word;
        UErrorCode e = U_ZERO_ERROR;
        const UCollationResult r =
            ucol_strcollUTF8(c.get(), x.word->data(), static_cast<int32_t>(x.word->size()),
                             y.word->data(), static_cast<int32_t>(y.word->size()), &e);
        if (r != UCOL_EQUAL)
            return r == UCOL_LESS;
        return *x.word < *y.word;
    });
    return ids;
}

} // namespace

class TestWordIndex final : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { store::detail::setFineSplitting(false); }

    void displayOrderIsTheCollations_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("parts");
        QTest::newRow("one go") << 500 << 1;
        QTest::newRow("four parts") << 500 << 4;
        QTest::newRow("more parts than rows") << 5 << 8;
    }
    void displayOrderIsTheCollations() {
        QFETCH(int, count);
        QFETCH(int, parts);
        store::detail::setFineSplitting(true); // small parts, so that a few rows make several
        const std::vector<Row> rows = sampleRows(count);
        const auto index = build(parts, readerOf(rows), signatureOf(rows));
        QVERIFY(index->usable());
        QCOMPARE(index->rowCount(), rows.size());
        QCOMPARE(index->signature(), signatureOf(rows));
        QCOMPARE(idsOf(index->all()), expectedOrder(rows));
        for (std::size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(index->word(static_cast<std::uint32_t>(i)),
                     rows[i].word ? QString::fromStdString(*rows[i].word) : QString());
    }

    // Parts that do not give the rows the signature promises (a reader that missed some, a
    // table that changed between the signature and the rows) are read again in one go, and
    // the index holds what that read gave.
    void partsThatDoNotAddUpAreReadAgain() {
        store::detail::setFineSplitting(true);
        const std::vector<Row> rows = sampleRows(300);
        int wholeReads = 0;
        const auto reader = [&](std::int64_t lo, std::int64_t hi, const WordIndex::AddRowFn& add) {
            const bool whole = lo == std::numeric_limits<std::int64_t>::min() &&
                               hi == std::numeric_limits<std::int64_t>::max();
            if (whole)
                ++wholeReads;
            for (const Row& r : rows)
                if (r.rowid >= lo && r.rowid <= hi && (whole || r.rowid != 150) &&
                    !add(tableRow(r)))
                    return false;
            return true;
        };
        const auto index = build(4, reader, signatureOf(rows));
        QVERIFY(index->usable());
        QCOMPARE(wholeReads, 1);
        QCOMPARE(index->rowCount(), rows.size());
        QCOMPARE(idsOf(index->all()), expectedOrder(rows));
    }

    // A concept beyond 32 bits or of another type leaves the table to SQL, in parts or not.
    void valuesTheIndexCannotHold_data() {
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("otherType");
        QTest::newRow("too large, one go") << 1 << false;
        QTest::newRow("too large, in parts") << 4 << false;
        QTest::newRow("a text, in parts") << 4 << true;
    }
    void valuesTheIndexCannotHold() {
        QFETCH(int, parts);
        QFETCH(bool, otherType);
        store::detail::setFineSplitting(true);
        std::vector<Row> rows = sampleRows(200);
        const auto reader = [&](std::int64_t lo, std::int64_t hi, const WordIndex::AddRowFn& add) {
            for (const Row& r : rows) {
                if (r.rowid < lo || r.rowid > hi)
                    continue;
                WordIndex::TableRow t = tableRow(r);
                if (r.rowid == 120) {
                    if (otherType)
                        t.conceptKind = WordIndex::TableRow::Concept::Other;
                    else
                        t.conceptId = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
                }
                if (!add(t))
                    return false;
            }
            return true;
        };
        QVERIFY(!build(parts, reader, signatureOf(rows))->usable());
    }

    // A saved index comes back as it was built, for the same stamp only. A saved file whose
    // checksum matches but whose offsets or row ids lead outside its arrays is refused and
    // removed, before anything reads through them.
    void savedIndexComesBackForItsStampOnly_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("another change counter") << "stamp" << false;
        QTest::newRow("another row count") << "rows" << false;
        QTest::newRow("a word's offset beyond the words") << "forge 2 beyond" << false;
        QTest::newRow("two words' offsets out of order") << "forge 2 swap" << false;
        QTest::newRow("a word without its NUL") << "forge 1 nul" << false;
        QTest::newRow("a differing word's offset beyond them") << "forge 8 beyond" << false;
        QTest::newRow("a row id beyond the rows") << "forge 9 beyond" << false;
        QTest::newRow("a position beyond the rows") << "forge 10 beyond" << false;
        QTest::newRow("a row id by concept beyond the rows") << "forge 11 beyond" << false;
    }
    void savedIndexComesBackForItsStampOnly() {
        QFETCH(QString, change);
        QFETCH(bool, loaded);
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", cacheBefore); });

        const std::vector<Row> rows = sampleRows(2000);
        const auto index = build(1, readerOf(rows), signatureOf(rows));
        QVERIFY(index->usable());
        SourceState state;
        state.device = 1;
        state.inode = 2;
        state.size = 3;
        state.mtimeNs = 4;
        state.changeCounter = 5;
        state.schemaCookie = 6;
        state.signature = signatureOf(rows);
        state.provable = true;
        TableFingerprint printed;
        printed.method = TableFingerprint::Method::Rows;
        printed.rows = state.signature.rows;
        printed.maxRowid = state.signature.maxRowid;
        printed.sum = 0x1234567890abcdefu;
        const QString dictionary = cache.filePath(QStringLiteral("no/such/dictionary.mdb"));
        store::detail::saveIndex(dictionary, index, state, printed);
        store::detail::waitForSavedIndexes();
        const QDir folder(store::savedIndexFolder());
        const QStringList saved = folder.entryList({QStringLiteral("*.idx")}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        const QString file = folder.filePath(saved.first());

        SourceState asked = state;
        TableSignature counted = state.signature;
        if (change == QLatin1String("stamp"))
            ++asked.changeCounter;
        if (change == QLatin1String("rows"))
            ++counted.rows;
        if (change.startsWith(QLatin1String("forge"))) {
            const QStringList how = change.split(u' ');
            QVERIFY(store::detail::changeSavedArray(
                file, how.at(1).toInt(), [&](char* data, std::size_t n) {
                    if (how.at(2) == QLatin1String("nul")) {
                        *std::find(data, data + n, '\0') = 'x';
                        return;
                    }
                    QVERIFY(n >= 5 * sizeof(std::uint32_t));
                    auto* values = reinterpret_cast<std::uint32_t*>(data);
                    if (how.at(2) == QLatin1String("swap"))
                        std::swap(values[3], values[4]);
                    else
                        values[n / sizeof(std::uint32_t) / 2] = 0xFFFFFFF0u;
                }));
        }
        TableFingerprint found;
        const auto back = store::detail::loadSavedIndex(dictionary, index->language(), asked, found,
                                                        [&] { return counted; });
        QCOMPARE(back != nullptr, loaded);
        if (loaded) {
            QCOMPARE(found.sum, printed.sum);
            QCOMPARE(idsOf(back->all()), idsOf(index->all()));
            QCOMPARE(idsOf(back->matching("csak%")), idsOf(index->matching("csak%")));
            QCOMPARE(back->word(7), index->word(7));
        }
        if (change.startsWith(QLatin1String("forge")))
            QVERIFY(!QFile::exists(file));
    }

    // A text searched anywhere in a word is found from the rows of its runs of three
    // characters exactly as a scan of every word finds it: runs more than once in a word, runs
    // late in a long word (past what a run's place in its word can tell), characters too rare
    // to be told apart, and rows added after the runs were made.
    void compoundSearchFindsWhatAScanFinds_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a run") << "abc";
        QTest::newRow("a run across a repeat") << "bca";
        QTest::newRow("runs one after the other") << "abcab";
        QTest::newRow("a run repeated in the text") << "aaaa";
        QTest::newRow("late in a long word") << "qqqabcz";
        QTest::newRow("rare characters") << "日本a";
        QTest::newRow("a rare character folded") << "ǅabc";
        QTest::newRow("nowhere") << "abx";
    }
    void compoundSearchFindsWhatAScanFinds() {
        QFETCH(QString, text);
        const auto restore = qScopeGuard([] { store::setCompoundIndex(false); });
        std::vector<Row> rows = sampleRows(3000);
        const char* const special[] = {"abcabc",   "ababc",   "aabcabc", "abab",   "abbc",
                                       "aaaaaa",   "aaa",     "ǅabc",    "abǅc",   "日本abc語",
                                       "abc日本a", "Abcab c", "xbcax",   "bcabca", "ABCABCABC"};
        std::int64_t rowid = rows.back().rowid;
        for (const char* w : special)
            rows.push_back({++rowid, 1, std::string(w)});
        for (int at : {0, 1, 100, 250, 252, 253, 254, 255, 256, 300, 1000})
            rows.push_back({++rowid, 2, std::string(std::size_t(at), 'q') + "abcz"});
        std::string pattern = "%";
        pattern += store::detail::foldedUtf8(text.toStdString());
        pattern += '%';
        auto expected = [&] {
            std::vector<std::uint32_t> ids;
            for (std::uint32_t id : expectedOrder(rows))
                if (rows[id].word && store::detail::likeFoldedUtf8(
                                         pattern, store::detail::foldedUtf8(*rows[id].word)))
                    ids.push_back(id);
            return ids;
        };
        const auto index = build(1, readerOf(rows), signatureOf(rows));
        QVERIFY(index->usable());
        store::setCompoundIndex(true);
        QCOMPARE(idsOf(index->matching(pattern)), expected());

        // Rows added since the runs were made, holding the text in another place each.
        const std::vector<Row> added = {{rowid + 1, 3, "zz" + text.toStdString()},
                                        {rowid + 2, 3, text.toStdString() + text.toStdString()},
                                        {rowid + 3, 3, std::string(260, 'q') + text.toStdString()}};
        std::vector<WordIndex::TableRow> more;
        for (const Row& r : added)
            more.push_back(tableRow(r));
        rows.insert(rows.end(), added.begin(), added.end());
        QVERIFY(index->appendRows(more, signatureOf(rows)));
        QCOMPARE(idsOf(index->matching(pattern)), expected());
        store::setCompoundIndex(false);
        QCOMPARE(idsOf(index->matching(pattern)), expected());
    }

    // Rows added later are found by every kind of answer, in their places.
    void rowsAddedAreMergedIn() {
        std::vector<Row> rows = sampleRows(120);
        const auto index = build(1, readerOf(rows), signatureOf(rows));
        QVERIFY(index->usable());
        const std::vector<Row> added = {{200, 5, "csakis"}, {201, 999, "Csak"}, {202, 5, {}}};
        std::vector<WordIndex::TableRow> more;
        for (const Row& r : added)
            more.push_back(tableRow(r));
        rows.insert(rows.end(), added.begin(), added.end());
        QVERIFY(index->appendRows(more, signatureOf(rows)));
        QCOMPARE(index->rowCount(), rows.size());
        QCOMPARE(idsOf(index->all()), expectedOrder(rows));

        std::vector<std::uint32_t> expected;
        for (std::uint32_t id : expectedOrder(rows))
            if (rows[id].word &&
                store::detail::likeFoldedUtf8("csak%", store::detail::foldedUtf8(*rows[id].word)))
                expected.push_back(id);
        QCOMPARE(idsOf(index->matching("csak%")), expected);
        QCOMPARE(idsOf(index->withConcept(999)), std::vector<std::uint32_t>{121});

        // A row whose rowid is not above the last one read means the table changed otherwise.
        QVERIFY(!index->appendRows({tableRow({150, 1, "x"})}, signatureOf(rows)));
    }
};

QTEST_GUILESS_MAIN(TestWordIndex)
#include "tst_word_index.moc"
