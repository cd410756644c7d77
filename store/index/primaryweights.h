#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace store::detail {

/// The primary weights of a collation's Latin letters, digits and punctuation (U+0020..U+024F)
/// and of its contractions among them, read from ICU once per locale, so that the first bytes of
/// a word's primary level can be written straight from its UTF-8 as ICU itself writes them
/// (with its lead-byte compression), without ICU's per-character iteration.
///
/// A word is written this way only where every character up to the bytes asked for is one of
/// those, maps to primary weights alone, and no contraction could reach past what was read;
/// anything else (a combining mark, another script, ill-formed UTF-8) is left to ICU.
class PrimaryWeights final {
public:
    /// The table of `collator`'s locale, made on first use and shared; nullptr where the
    /// collator's settings or weights are not of the kind it writes (it then writes nothing).
    static std::shared_ptr<const PrimaryWeights> of(const char* locale, const UCollator* collator);
    /// The same with a collator of its own (at the strength the lists order by); started early
    /// on a thread of its own, it has the table ready when the first words come.
    static std::shared_ptr<const PrimaryWeights> of(const char* locale);
    /// The table of the locale if it has been made, without waiting; else nullptr.
    static std::shared_ptr<const PrimaryWeights> ifMade(const char* locale);

    /// Writes the first `limit` bytes (at most 16) of the primary level of `utf8`'s sort key into
    /// `out`, zeros after its end; false (and `out` undefined) when ICU must write it.
    bool write(std::string_view utf8, std::uint8_t* out, std::size_t limit) const;

    /// Made by of(); public for std::make_shared.
    explicit PrimaryWeights(const UCollator* collator);
    bool usable() const { return m_usable; }

private:
    static constexpr char32_t Limit = 0x250;
    static constexpr int MostWeights = 4;

    struct Weights {
        std::array<std::uint32_t, MostWeights> p{};
        std::uint8_t count = 0;
        bool usable = false;
    };
    struct Contraction {
        std::u32string text; // starts with the character it is listed under
        std::size_t bytes;   // of its UTF-8
        Weights weights;
    };

    Weights weightsOf(const UCollator* collator, const std::u16string& text) const;
    bool check(const UCollator* collator, const std::u16string& text) const;
    // The longest contraction listed under `c` (of `length` bytes at `i`) that `utf8` holds there.
    const Contraction* longestAt(std::string_view utf8, std::size_t i, char32_t c,
                                 std::size_t length) const;

    std::array<Weights, Limit> m_single{};
    std::array<std::uint8_t, Limit> m_reach{}; // characters in its longest contraction, 255 at most
    std::vector<std::vector<Contraction>> m_contractions; // by first character, longest first
    std::array<bool, 256> m_compressible{};
    bool m_usable = false;
};

} // namespace store::detail
