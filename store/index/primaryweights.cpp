// The primary weights of a collation's Latin characters, and the first bytes of a word's primary
// level written from them as ICU writes a sort key.
#include "store/index/primaryweights.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace store::detail {
namespace {

// The bytes ICU writes between primary weights of different lead bytes when the earlier one was
// compressible, and the byte that ends the primary level.
constexpr std::uint8_t CompressionLow = 0x03, CompressionHigh = 0xff, MergeSeparator = 0x02;
constexpr std::uint8_t LevelSeparator = 0x01;

// The next code point of `s` at `i` and its length in bytes; false for ill-formed UTF-8 (which
// ICU reads as U+FFFD) and for code points this table never holds.
bool decode(std::string_view s, std::size_t i, char32_t& c, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        c = b0;
        length = 1;
        return true;
    }
    if ((b0 & 0xe0) == 0xc0 && b0 >= 0xc2 && i + 1 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b1 & 0xc0) != 0x80)
            return false;
        c = (char32_t(b0 & 0x1f) << 6) | (b1 & 0x3f);
        length = 2;
        return true;
    }
    return false; // three bytes and more are beyond U+07FF, past the table anyway
}

// Writes primary weights as ICU's sort key writer does: a lead byte that is compressible is left
// out while it repeats, and a change of lead byte after a compressible one is marked by a byte
// telling whether the weights went down or up.
class LevelWriter {
public:
    LevelWriter(const std::array<bool, 256>& compressible, std::uint8_t* out, std::size_t limit)
        : m_compressible(compressible), m_out(out), m_limit(limit) {}
    bool full() const { return m_at >= m_limit; }
    std::size_t written() const { return m_at; }

    void weight(std::uint32_t p) {
        const std::uint32_t lead = p >> 24;
        const bool compressible = m_compressible[lead];
        if (!compressible || lead != (m_previous >> 24)) {
            if (m_previous != 0) {
                if (p < m_previous) {
                    if (lead > MergeSeparator)
                        put(CompressionLow);
                } else {
                    put(CompressionHigh);
                }
            }
            put(static_cast<std::uint8_t>(lead));
            m_previous = compressible ? p : 0;
        }
        const auto b2 = static_cast<std::uint8_t>(p >> 16), b3 = static_cast<std::uint8_t>(p >> 8),
                   b4 = static_cast<std::uint8_t>(p);
        if (b2 == 0)
            return;
        put(b2);
        if (b3 == 0)
            return;
        put(b3);
        if (b4 != 0)
            put(b4);
    }

    void finish() {
        for (std::size_t i = m_at; i < m_limit; ++i)
            m_out[i] = 0;
    }

private:
    void put(std::uint8_t b) {
        if (m_at < m_limit)
            m_out[m_at] = b;
        ++m_at;
    }

    const std::array<bool, 256>& m_compressible;
    std::uint8_t* m_out;
    std::size_t m_limit;
    std::size_t m_at = 0;
    std::uint32_t m_previous = 0;
};

// The primary level of ICU's own sort key of `text`: its first `limit` bytes, zeros after.
void icuPrimary(const UCollator* collator, const std::u16string& text, std::uint8_t* out,
                std::size_t limit) {
    std::uint8_t key[512];
    const int32_t length =
        ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text.data()),
                        static_cast<int32_t>(text.size()), key, static_cast<int32_t>(sizeof key));
    std::size_t i = 0;
    for (; i < limit && i + 1 < static_cast<std::size_t>(std::max(length, 0)) &&
           key[i] != LevelSeparator;
         ++i)
        out[i] = key[i];
    for (; i < limit; ++i)
        out[i] = 0;
}

std::u16string utf16Of(const std::u32string& text) {
    std::u16string s;
    for (char32_t c : text)
        s.push_back(static_cast<char16_t>(c)); // all below U+0250
    return s;
}

std::string utf8Of(const std::u16string& text) {
    std::string s;
    for (char16_t c : text) {
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
        } else {
            s.push_back(static_cast<char>(0xc0 | (c >> 6)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        }
    }
    return s;
}

} // namespace

namespace {

// The tables, made once for each locale, each on the first thread that asks, the others
// waiting for it.
struct Made {
    std::once_flag once;
    std::atomic<bool> done{false};
    std::shared_ptr<const PrimaryWeights> table;
};

Made& madeFor(const char* locale) {
    static std::mutex mutex;
    static std::map<std::string, Made> made;
    const std::lock_guard lock(mutex);
    return made[locale];
}

} // namespace

std::shared_ptr<const PrimaryWeights> PrimaryWeights::of(const char* locale,
                                                         const UCollator* collator) {
    Made& m = madeFor(locale);
    std::call_once(m.once, [&] {
        auto table = std::make_shared<PrimaryWeights>(collator);
        if (table->usable())
            m.table = std::move(table);
        m.done.store(true, std::memory_order_release);
    });
    return m.table;
}

std::shared_ptr<const PrimaryWeights> PrimaryWeights::ifMade(const char* locale) {
    const Made& m = madeFor(locale);
    return m.done.load(std::memory_order_acquire) ? m.table : nullptr;
}

std::shared_ptr<const PrimaryWeights> PrimaryWeights::of(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return nullptr;
    }
    ucol_setStrength(collator, UCOL_TERTIARY); // as the ordering collation
    std::shared_ptr<const PrimaryWeights> table = of(locale, collator);
    ucol_close(collator);
    return table;
}

PrimaryWeights::Weights PrimaryWeights::weightsOf(const UCollator* collator,
                                                  const std::u16string& text) const {
    // The collation elements as ICU hands them out: 16 bits of primary weight each, the rest of
    // a longer one in a continuation element.
    Weights w;
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements* it =
        ucol_openElements(collator, reinterpret_cast<const UChar*>(text.data()),
                          static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return w;
    bool fits = true;
    for (int32_t e; (e = ucol_next(it, &status)) != UCOL_NULLORDER && U_SUCCESS(status);) {
        const auto element = static_cast<std::uint32_t>(e);
        if ((element & 0xc0) == 0xc0) { // continuation
            if (w.count > 0)
                w.p[w.count - 1] |= element >> 16;
        } else if ((element & 0xffff0000u) != 0) {
            if (w.count == MostWeights) {
                fits = false;
                break;
            }
            w.p[w.count++] = element & 0xffff0000u;
        }
    }
    ucol_closeElements(it);
    w.usable = fits && U_SUCCESS(status) && w.count > 0;
    return w;
}

PrimaryWeights::PrimaryWeights(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    // What the writer does not do: shifted punctuation, reordered scripts, numbers by value.
    if (ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) != UCOL_NON_IGNORABLE ||
        ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF ||
        ucol_getReorderCodes(collator, nullptr, 0, &status) != 0 || U_FAILURE(status))
        return;

    for (char32_t c = 0x20; c < Limit; ++c)
        if (c < 0x7f || c >= 0xa0)
            m_single[c] = weightsOf(collator, std::u16string(1, static_cast<char16_t>(c)));

    // Contractions among the table's characters, longest first under their first character.
    m_contractions.resize(Limit);
    USet* contractions = uset_openEmpty();
    status = U_ZERO_ERROR;
    ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
    if (U_FAILURE(status)) {
        uset_close(contractions);
        return;
    }
    const int32_t strings = uset_getItemCount(contractions);
    for (int32_t i = 0; i < strings; ++i) {
        UChar32 start = 0, end = 0;
        std::u16string buffer(32, u'\0');
        status = U_ZERO_ERROR;
        int32_t length =
            uset_getItem(contractions, i, &start, &end, reinterpret_cast<UChar*>(buffer.data()),
                         static_cast<int32_t>(buffer.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) { // a long one: its first character counts too
            buffer.resize(static_cast<std::size_t>(length));
            status = U_ZERO_ERROR;
            length =
                uset_getItem(contractions, i, &start, &end, reinterpret_cast<UChar*>(buffer.data()),
                             static_cast<int32_t>(buffer.size()), &status);
        }
        if (U_FAILURE(status) || length <= 0) // a range of single code points
            continue;
        std::u32string text;
        bool inTable = true;
        for (int32_t k = 0; k < length; ++k) {
            inTable = inTable && buffer[k] < Limit && !U16_IS_SURROGATE(buffer[k]);
            text.push_back(buffer[k]);
        }
        if (!text.empty() && text[0] < Limit) { // even one reaching beyond the table
            if (text.size() > 255)              // longer than a reach can say: its words go to ICU
                m_single[text[0]].usable = false;
            m_reach[text[0]] = static_cast<std::uint8_t>(
                std::min<std::size_t>(std::max<std::size_t>(m_reach[text[0]], text.size()), 255));
        }
        if (!inTable || text.size() < 2)
            continue;
        Contraction k{text, utf8Of(utf16Of(text)).size(), weightsOf(collator, utf16Of(text))};
        m_contractions[text[0]].push_back(std::move(k));
    }
    uset_close(contractions);
    for (auto& list : m_contractions)
        std::sort(list.begin(), list.end(), [](const Contraction& a, const Contraction& b) {
            return a.text.size() > b.text.size();
        });

    // A lead byte is compressible when a weight repeated leaves it out the second time.
    for (char32_t c = 0x20; c < Limit; ++c) {
        const Weights& w = m_single[c];
        if (!w.usable || m_reach[c] > 1 || w.count != 1 || ((w.p[0] >> 16) & 0xff) == 0)
            continue;
        const std::uint32_t lead = w.p[0] >> 24;
        std::uint8_t twice[16];
        icuPrimary(collator, std::u16string(2, static_cast<char16_t>(c)), twice, sizeof twice);
        std::uint8_t once[16];
        icuPrimary(collator, std::u16string(1, static_cast<char16_t>(c)), once, sizeof once);
        const std::size_t n = static_cast<std::size_t>(
            std::find(once, once + sizeof once, std::uint8_t(0)) - once); // lead and the rest
        m_compressible[lead] = n > 1 && n * 2 - 1 <= sizeof twice && twice[n] == once[1] &&
                               std::equal(once + 1, once + n, twice + n);
    }

    // Every character and contraction checked against ICU alone, twice over, and beside a
    // letter; one that differs is left to ICU.
    m_usable = true;
    auto checkEach = [&](const std::u16string& text) {
        const std::u16string a = u"a";
        return check(collator, text) && check(collator, text + text) && check(collator, a + text) &&
               check(collator, text + a);
    };
    for (char32_t c = 0x20; c < Limit; ++c)
        if (m_single[c].usable && !checkEach(std::u16string(1, static_cast<char16_t>(c))))
            m_single[c].usable = false;
    for (auto& list : m_contractions)
        for (Contraction& k : list)
            if (k.weights.usable && !checkEach(utf16Of(k.text)))
                k.weights.usable = false;
}

bool PrimaryWeights::check(const UCollator* collator, const std::u16string& text) const {
    std::uint8_t mine[16], icu[16];
    if (!write(utf8Of(text), mine, sizeof mine))
        return true; // left to ICU anyway
    icuPrimary(collator, text, icu, sizeof icu);
    return std::equal(mine, mine + sizeof mine, icu);
}

const PrimaryWeights::Contraction* PrimaryWeights::longestAt(std::string_view utf8, std::size_t i,
                                                             char32_t c, std::size_t length) const {
    const std::size_t from = i + length;
    char32_t next = 0;
    std::size_t nextLength = 0;
    if (from >= utf8.size() || !decode(utf8, from, next, nextLength))
        return nullptr;
    for (const Contraction& k : m_contractions[c]) { // longest first
        if (k.text[1] != next)
            continue;
        std::size_t j = from + nextLength, matched = 2;
        for (; matched < k.text.size() && j < utf8.size(); ++matched) {
            char32_t more = 0;
            std::size_t n = 0;
            if (!decode(utf8, j, more, n) || more != k.text[matched])
                break;
            j += n;
        }
        if (matched == k.text.size())
            return &k;
    }
    return nullptr;
}

bool PrimaryWeights::write(std::string_view utf8, std::uint8_t* out, std::size_t limit) const {
    if (!m_usable)
        return false;
    LevelWriter level(m_compressible, out, limit);
    std::size_t i = 0;
    while (i < utf8.size() && !level.full()) {
        char32_t c = 0;
        std::size_t length = 0;
        if (!decode(utf8, i, c, length) || c >= Limit)
            return false;
        const Weights* w = &m_single[c];
        std::size_t advance = length;
        if (m_reach[c] > 1) {
            // Its contractions hold at most m_reach[c] characters: those that follow within that
            // reach must all be the table's own, or ICU could read one it does not list.
            std::size_t j = i + length;
            for (int k = 1; k < m_reach[c] && j < utf8.size(); ++k) {
                char32_t d = 0;
                std::size_t n = 0;
                if (!decode(utf8, j, d, n) || d >= Limit || !m_single[d].usable)
                    return false;
                j += n;
            }
            if (const Contraction* k = longestAt(utf8, i, c, length)) {
                w = &k->weights;
                advance = k->bytes;
            }
        }
        if (!w->usable)
            return false;
        for (std::uint8_t k = 0; k < w->count; ++k)
            level.weight(w->p[k]);
        i += advance;
    }
    level.finish();
    return true;
}

} // namespace store::detail
