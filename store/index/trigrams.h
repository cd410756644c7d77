#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace store::detail {

/// Which rows hold each run of three characters, so that a text of three characters or more
/// searched anywhere in a word is looked for among the rows holding its runs, not in every word.
/// The 63 characters most common in the words are told apart and all others count as one, so
/// a run's rows are those holding it and maybe some with another rare character in its place.
/// Each row of a run notes where in its word the run is, so that the runs of a longer text are
/// known to lie one after the other there without the word being read. About five bytes per
/// character of the words, and a little for the rows of the last texts searched.
class Trigrams final {
public:
    /// Of rows [0, rows) of words laid out as forEachContaining() reads them (folded UTF-8,
    /// well-formed); on the workers. nullptr when there are too many runs to number.
    static std::shared_ptr<const Trigrams> build(const char* bytes, const std::uint32_t* start,
                                                 std::size_t rows);

    /// The rows it covers: [0, rows()).
    std::size_t rows() const { return m_rows; }

    /// The rows below rows() whose word holds `needle` (folded UTF-8, well-formed): those that
    /// surely do, and those that may (to be matched one by one), each in order. False when the
    /// needle has fewer than three characters.
    bool candidates(std::string_view needle, std::vector<std::uint32_t>& sure,
                    std::vector<std::uint32_t>& unsure) const;

private:
    static constexpr unsigned Letters = 64;
    static constexpr unsigned Other = Letters - 1; // every rarer character
    static constexpr std::size_t Runs = std::size_t(Letters) * Letters * Letters;
    static constexpr std::uint8_t Many = 255; // the run is more than once in the word, or late
    friend struct TrigramBuilder;

    struct Need {
        std::size_t run;
        int offset; // where it begins in the text, in characters
    };
    static constexpr std::int16_t Unknown = -1;
    struct Row {
        std::uint32_t id;
        std::int16_t begin; // where the text would begin in the word, or Unknown
        bool unsure;        // a run of it is more than once in the word
    };
    struct Kept {
        std::string needle;
        std::shared_ptr<const std::vector<Row>> rows;
    };
    static constexpr std::size_t KeptTexts = 256;
    static constexpr std::size_t KeptRows = std::size_t(1) << 20; // 8 MiB

    unsigned letter(char32_t c) const;
    void narrow(std::vector<Row>& rows, const Need& n) const;
    std::tuple<std::shared_ptr<const std::vector<Row>>, int, int>
    keptPart(std::string_view needle) const;
    void keep(std::string_view needle, std::vector<Row> rows) const;
    std::pair<const std::uint32_t*, const std::uint32_t*> rowsOf(std::size_t run) const {
        return {m_ids.data() + m_begin[run], m_ids.data() + m_begin[run + 1]};
    }

    std::size_t m_rows = 0;
    std::array<std::uint8_t, 128> m_ascii{};                 // the letter of each ASCII character
    std::vector<std::pair<char32_t, std::uint8_t>> m_others; // of the others told apart, sorted
    std::vector<std::uint32_t> m_begin;                      // Runs + 1 offsets into m_ids
    std::vector<std::uint32_t> m_ids;                        // each run's rows, in order
    std::vector<std::uint8_t> m_at; // where the run is in each of those words, in characters

    // The candidate rows of the last texts of more than one run.
    mutable std::mutex m_keptMutex;
    mutable std::vector<Kept> m_kept;
};

} // namespace store::detail
