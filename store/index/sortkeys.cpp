/*
 * Turns UTF-8 words into ICU collation keys, so that ordering two words becomes comparing bytes.
 * compare() builds both complete keys by way of UTF-16, while head() takes a shorter path: the
 * table of primary weights if open() got one and it can write the word, else ICU's incremental
 * key. open() has to come first, since it sets the collator the keys are made with. The UTF-16
 * buffer is reused from call to call without a lock, so one object serves one thread at a time.
 */
#include "store/index/sortkeys.h"

#include "store/index/foldedtext.h"
#include "store/index/primaryweights.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <stdexcept>

namespace store::detail {

SortKeys::~SortKeys() {
    if (m_collator)
        ucol_close(m_collator);
}

SortKeys::SortKeys(SortKeys&& other) noexcept
    : m_collator(other.m_collator), m_primaries(std::move(other.m_primaries)),
      m_utf16(std::move(other.m_utf16)) {
    // Leaves a single owner: the destructor skips a null collator, so it is closed once.
    other.m_collator = nullptr;
}

void SortKeys::open(const char* locale, Table table) {
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(locale, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("no ICU collation for ") + locale + ": " +
                                 u_errorName(status));
    ucol_setStrength(m_collator, UCOL_TERTIARY); // as the connections' ordering collation
    m_primaries = table == Table::Wait ? PrimaryWeights::of(locale, m_collator)
                                       : PrimaryWeights::ifMade(locale); // else ICU writes them
}

// `utf8` as UTF-16 in m_utf16; returns its length. ICU reads ill-formed UTF-8 as U+FFFD, as its
// UTF-8 comparison does.
int32_t SortKeys::toUtf16(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // UTF-16 never needs more units than UTF-8 has bytes, so this always has room for the text and
    // a NUL. The buffer only grows.
    if (m_utf16.size() < utf8.size() + 1)
        m_utf16.resize(utf8.size() + 1);
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(m_utf16.data()),
                         static_cast<int32_t>(m_utf16.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    return U_SUCCESS(status) ? length : 0;
}

// Writes the key of `utf8` at the end of `out` (without ICU's closing NUL); returns its length.
std::size_t SortKeys::write(std::string_view utf8, std::string& out) {
    const int32_t length = toUtf16(utf8);
    const std::size_t at = out.size();
    // A first guess: 3 units get 28 bytes. When that is too little, ICU returns the size it needs
    // and the second round uses exactly that.
    std::size_t room = 4 * static_cast<std::size_t>(length) + 16;
    for (;;) {
        out.resize(at + room);
        const int32_t needed = ucol_getSortKey(
            m_collator, reinterpret_cast<const UChar*>(m_utf16.data()), length,
            reinterpret_cast<uint8_t*>(out.data() + at), static_cast<int32_t>(room));
        if (needed <= static_cast<int32_t>(room)) {
            // ICU's count includes the closing NUL, which is cut off here; 0 means that no key was
            // made.
            const std::size_t keyLength = needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0;
            out.resize(at + keyLength);
            return keyLength;
        }
        room = static_cast<std::size_t>(needed);
    }
}

std::string SortKeys::keyOf(std::string_view utf8) {
    std::string key;
    write(utf8, key);
    return key;
}

int SortKeys::compare(std::string_view a, std::string_view b) {
    // std::string compares its chars as unsigned bytes, which is the order sort keys are made for.
    const int c = keyOf(a).compare(keyOf(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::size_t SortKeys::part(std::string_view utf8, std::uint8_t* out, std::size_t limit) {
    UCharIterator it;
    if (wellFormedUtf8(utf8)) {
        uiter_setUTF8(&it, utf8.data(), static_cast<int32_t>(utf8.size()));
    } else { // as UTF-16 with U+FFFD for the ill-formed bytes, as the other keys read it
        uiter_setString(&it, reinterpret_cast<const UChar*>(m_utf16.data()), toUtf16(utf8));
    }
    // A zeroed state makes ICU start at the beginning of the key.
    uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        ucol_nextSortKeyPart(m_collator, &it, state, out, static_cast<int32_t>(limit), &status);
    return U_SUCCESS(status) && n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::pair<std::uint64_t, std::uint32_t> SortKeys::head(std::string_view utf8) {
    std::uint8_t bytes[16] = {};
    if (!m_primaries || !m_primaries->write(utf8, bytes, 12)) {
        std::uint8_t* const end = bytes + part(utf8, bytes, 12);
        // Byte 1 separates the levels of a key: 2A 2C 01 05 becomes 2A 2C 00 00, so accents and
        // case stay out of the head.
        std::fill(std::find(bytes, end, std::uint8_t(1)), end, 0); // the primary level alone
    }
    // Big-endian packing makes comparing the pair the same as comparing the twelve bytes in order:
    // eight in the first number, four in the second.
    std::uint64_t first = 0;
    std::uint32_t second = 0;
    for (int i = 0; i < 8; ++i)
        first = (first << 8) | bytes[i];
    for (int i = 8; i < 12; ++i)
        second = (second << 8) | bytes[i];
    return {first, second};
}

} // namespace store::detail
