// The heads of the words' sort keys, written from the table of primary weights where it can and
// by ICU elsewhere, against ICU's own sort keys: in every language, for every pair of the
// table's characters, around every contraction, on words that try its edges and on random words
// of each language's letters. The display order rests on them.
#include "store/index/primaryweights.h"
#include "store/index/sortkeys.h"
#include "store/language.h"
#include "tools/seededrandom.h"

#include <QtTest>

#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <memory>

using store::detail::PrimaryWeights;
using store::detail::SortKeys;

namespace {

std::shared_ptr<UCollator> collatorOf(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<UCollator> c(ucol_open(locale, &status), ucol_close);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setStrength(c.get(), UCOL_TERTIARY);
    return c;
}

// The first `length` bytes of the primary level of ICU's sort key of `utf8`, zeros after.
QByteArray icuHead(const UCollator* c, const QByteArray& utf8, int length = 16) {
    const QString text = QString::fromUtf8(utf8);
    QByteArray key(4 * text.size() + 64, '\0');
    const int32_t n = ucol_getSortKey(
        c, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()),
        reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    QByteArray head(length, '\0');
    for (int i = 0; i < length && i + 1 < n && key[i] != '\x01'; ++i)
        head[i] = key[i];
    return head;
}

// The head SortKeys gives, as the twelve bytes it stands for.
QByteArray headOf(SortKeys& keys, const QByteArray& utf8) {
    const auto [first, second] = keys.head(std::string_view(utf8.constData(), utf8.size()));
    QByteArray head(12, '\0');
    for (int i = 0; i < 8; ++i)
        head[i] = static_cast<char>(first >> (56 - 8 * i));
    for (int i = 0; i < 4; ++i)
        head[8 + i] = static_cast<char>(second >> (24 - 8 * i));
    return head;
}

QByteArray utf8Of(char32_t c) {
    return QString::fromUcs4(&c, 1).toUtf8();
}

// The characters the table holds, and the contractions among them, of one collation.
QList<QByteArray> tableCharacters() {
    QList<QByteArray> all;
    for (char32_t c = 0x20; c < 0x250; ++c)
        if (c < 0x7f || c >= 0xa0)
            all << utf8Of(c);
    return all;
}

QList<QByteArray> contractionsOf(const UCollator* c) {
    QList<QByteArray> all;
    USet* set = uset_openEmpty();
    UErrorCode status = U_ZERO_ERROR;
    ucol_getContractionsAndExpansions(c, set, nullptr, true, &status);
    for (int32_t i = 0; i < uset_getItemCount(set); ++i) {
        UChar32 start = 0, end = 0;
        UChar buffer[32];
        status = U_ZERO_ERROR;
        const int32_t n = uset_getItem(set, i, &start, &end, buffer, 32, &status);
        if (U_SUCCESS(status) && n > 1 && buffer[0] < 0x250)
            all << QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n).toUtf8();
    }
    uset_close(set);
    return all;
}

void addLanguages() {
    QTest::addColumn<QByteArray>("locale");
    for (const store::Language& l : store::languages())
        QTest::newRow(l.codeText) << QByteArray(l.locale);
}

} // namespace

class TestPrimaryWeights : public QObject {
    Q_OBJECT

private slots:
    void everyLanguageHasATable_data() { addLanguages(); }
    void everyLanguageHasATable() {
        QFETCH(QByteArray, locale);
        QVERIFY(PrimaryWeights::of(locale.constData()) != nullptr);
    }

    // Whatever the table writes is ICU's primary level, byte for byte.
    void pairsAgreeWithIcu_data() { addLanguages(); }
    void pairsAgreeWithIcu() {
        QFETCH(QByteArray, locale);
        const auto c = collatorOf(locale.constData());
        const auto table = PrimaryWeights::of(locale.constData());
        QVERIFY(c && table);
        const QList<QByteArray> chars = tableCharacters();
        QList<QByteArray> second = contractionsOf(c.get());
        for (const char* s : {"a", "z", "A", "Z", " ", "-", "0", "9", "s", "y", "h", "\xc3\xa9"})
            second << s;
        auto agree = [&](const QByteArray& text) {
            std::uint8_t mine[16];
            if (!table->write(std::string_view(text.constData(), text.size()), mine, 16))
                return true; // ICU's, below
            return QByteArray(reinterpret_cast<const char*>(mine), 16) == icuHead(c.get(), text);
        };
        for (const QByteArray& a : chars)
            for (const QByteArray& b : second) {
                for (const QByteArray& text : {a + b, b + a, a + b + a, a + a + b + b})
                    if (!agree(text))
                        QFAIL(qPrintable(
                            QStringLiteral("%1: \"%2\" differs from ICU")
                                .arg(QString::fromLatin1(locale), QString::fromUtf8(text))));
            }
        // A contraction at the end of what is written, reaching past it.
        for (const QByteArray& k : contractionsOf(c.get()))
            for (int before = 0; before <= 16; ++before) {
                const QByteArray text = QByteArray(before, 'b') + k + "b";
                if (!agree(text))
                    QFAIL(
                        qPrintable(QStringLiteral("%1: \"%2\" differs from ICU")
                                       .arg(QString::fromLatin1(locale), QString::fromUtf8(text))));
            }
        // And it writes the plain letters itself, or it would be no quicker.
        for (char a = 'a'; a <= 'z'; ++a)
            for (char b = 'A'; b <= 'z'; b = b == 'Z' ? 'a' : b + 1) {
                std::uint8_t mine[16];
                const char text[] = {a, b, ' ', b, a};
                QVERIFY2(table->write(std::string_view(text, sizeof text), mine, 16),
                         QByteArray(text, sizeof text).constData());
            }
    }

    // The head of a word, from the table or from ICU, is always ICU's primary level.
    void headsAreIcusPrimaryLevel_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("word");
        const char* const rows[][2] = {
            {"hu", "ccs"},
            {"hu", "Ccs"},
            {"hu", "CCS"},
            {"hu", "dzsungel"},
            {"hu", "ddzs"},
            {"hu", "dz"},
            {"hu", "ggyógyszer"},
            {"hu", "hosszú"},
            {"hu", "lly"},
            {"hu", "nny"},
            {"hu", "tty"},
            {"hu", "zzs"},
            {"hu", "cz"},
            {"hu", "csc"},
            {"hu", "c"},
            {"hu", "c\xcc\x81s"},
            {"hu", "cs\xcc\x81"},
            {"hu", "vámhatóság"},
            {"hu", "Összefüggés"},
            {"hu", "egészségügyi szolgáltatás"},
            {"de", "Straße"},
            {"de", "STRASSE"},
            {"de", "Äpfel"},
            {"de", "ähnlich"},
            {"de", "Zollverwaltungsbehörde"},
            {"fr", "cœur"},
            {"fr", "Œuvre"},
            {"fr", "æther"},
            {"fr", "coûté"},
            {"fr", "l'Union européenne"},
            {"pl", "żółć"},
            {"pl", "Łódź"},
            {"pl", "źdźbło"},
            {"pl", "chrząszcz"},
            {"nl", "ĳzer"},
            {"nl", "IJssel"},
            {"nl", "één"},
            {"en", "naïve"},
            {"en", "co-operation"},
            {"en", "rock'n'roll"},
            {"en", "A4"},
            {"en", "2024"},
            {"en", "e\xcc\x81t\xc3\xa9"},
            {"en", "\xc5\x89"},
            {"en", "\xc7\x85"},
            {"en", "\xef\xac\x81le"},
            {"en", "a\xc2\xa0"
                   "b"},
            {"en", "tab\there"},
            {"en", "\xff\xfe"},
            {"en", "truncated \xc3"},
            // Overlong forms of 'A' and '/': ill-formed, so ICU reads no letter there.
            {"en", "a\xc1\x81"
                   "b"},
            {"en", "\xc0\xaf"
                   "x"},
            {"en", ""},
            {"en", "a very long term of many words"},
        };
        for (const auto& row : rows)
            QTest::newRow(row[1]) << QByteArray(row[0]) << QByteArray(row[1]);
    }
    void headsAreIcusPrimaryLevel() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, word);
        const auto c = collatorOf(locale.constData());
        QVERIFY(PrimaryWeights::of(locale.constData())); // made, so that the keys take it
        SortKeys keys;
        keys.open(locale.constData());
        QCOMPARE(headOf(keys, word).toHex(), icuHead(c.get(), word, 12).toHex());
    }

    // Random words of a language's letters, capitals, spaces and hyphens, as long as terms are.
    void randomWordsAgreeWithIcu_data() { addLanguages(); }
    void randomWordsAgreeWithIcu() {
        QFETCH(QByteArray, locale);
        const auto c = collatorOf(locale.constData());
        QVERIFY(PrimaryWeights::of(locale.constData())); // made, so that the keys take it
        SortKeys keys;
        keys.open(locale.constData());
        const QString letters =
            QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ   --'.0123456789"
                           "áéíóöőúüűÁÉÍÓÖŐÚÜŰäßÄàâçèêëîïôùûÿœæÀÇÉÈŒąćęłńóśźżĄĆĘŁŃŚŹŻĳĲ");
        SeededRandom random(7);
        for (int i = 0; i < 20000; ++i) {
            QString word;
            const int length = 1 + random.below(30);
            for (int k = 0; k < length; ++k)
                word += letters[random.below(static_cast<int>(letters.size()))];
            const QByteArray utf8 = word.toUtf8();
            if (headOf(keys, utf8) != icuHead(c.get(), utf8, 12))
                QFAIL(qPrintable(
                    QStringLiteral("%1: \"%2\"").arg(QString::fromLatin1(locale), word)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPrimaryWeights)
#include "tst_primary_weights.moc"
