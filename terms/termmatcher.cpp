/*
 * Finds dictionary terms in running text through an index of numeric word keys. add() collects the
 * terms; build() cuts them into words, numbers the folded forms and stems, and files each term
 * under the keys of its first one or two words; find() cuts a text the same way, looks up
 * candidates at a word and lets matchesAt() check them. Both sides rely on tokenize() and
 * separatorForm(), so a change there alters terms and texts alike. The order is every add(), then
 * one build(), then find(), since build() appends to its tables and empties the index add() uses.
 */
#include "terms/termmatcher.h"

#include "terms/tokens.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace terms {
namespace {

constexpr QChar ShapeCut = QChar(0x1F);

// The run key of a one-word term (its key alone) and of a longer one (its first two keys).
std::uint64_t runKey(std::uint32_t first) {
    // The low half equals NoKey, which stands for no form, so a one-word run never meets the run
    // of a pair: key 7 alone gives 0x00000007FFFFFFFF, keys 7 and 2 give 0x0000000700000002.
    return (std::uint64_t{first} << 32) | 0xFFFFFFFFu;
}
std::uint64_t runKey(std::uint32_t first, std::uint32_t second) {
    return (std::uint64_t{first} << 32) | second;
}

bool intersects(const std::uint32_t* a, const std::uint32_t* aEnd,
                const std::vector<std::uint32_t>& b) {
    // Both lists must be sorted ascending, as only the side with the smaller key moves on. With
    // {2, 9} and {5, 9}, 2 is passed, then 5, and the two 9s meet.
    auto bi = b.begin();
    while (a != aEnd && bi != b.end()) {
        if (*a == *bi)
            return true;
        if (*a < *bi)
            ++a;
        else
            ++bi;
    }
    return false;
}

// The stems of `words`: those `own` remembers, and the others worked out on as many threads as
// are worth it, each with a stemmer of its own; `own` remembers them all afterwards.
std::vector<QStringList> stemsOf(const QStringList& words, Stemmer& own,
                                 const TermMatcher::StemmerMaker& more) {
    // Sized in full before any thread starts, so that each thread can write to elements of its own
    // without a lock.
    std::vector<QStringList> stems(static_cast<std::size_t>(words.size()));
    std::vector<qsizetype> unknown;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (own.knows(words.at(i)))
            stems[static_cast<std::size_t>(i)] = own.stems(words.at(i));
        else
            unknown.push_back(i);
    }
    constexpr std::size_t Piece = 2048;
    std::atomic<std::size_t> next{0};
    const auto work = [&](Stemmer& stemmer) {
        for (;;) {
            // Each call hands out a range no other thread gets: 0 to 2047, then 2048 to 4095.
            // `next` may run past the end, which only ends that thread's loop.
            const std::size_t from = next.fetch_add(Piece);
            if (from >= unknown.size())
                return;
            const std::size_t to = std::min(unknown.size(), from + Piece);
            for (std::size_t u = from; u < to; ++u) {
                const qsizetype i = unknown[u];
                stems[static_cast<std::size_t>(i)] = stemmer.stems(words.at(i));
            }
        }
    };
    std::vector<std::thread> threads;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread counts as one of these: on two cores or more, 50000 unknown words give 2,
    // thus one further thread, and below 40000 none is started.
    const std::size_t wanted = std::min<std::size_t>(std::min(cores, 8u), unknown.size() / 20000);
    for (std::size_t t = 1; t < wanted && more; ++t) {
        // The stemmer is made inside the new thread, so `more` must bear calls from several
        // threads at once. When it returns null the thread ends without taking a piece, and the
        // others do the work.
        threads.emplace_back([&] {
            if (std::unique_ptr<Stemmer> stemmer = more())
                work(*stemmer);
        });
    }
    work(own);
    for (std::thread& t : threads)
        t.join();
    for (const qsizetype i : unknown)
        own.remember(words.at(i), stems[static_cast<std::size_t>(i)]);
    return stems;
}

// How far a term's characters before its first word (`prefix`) reach back from `start`, and
// those after its last word (`suffix`) on from `end`: the place then holds them too.
qsizetype reachBack(QStringView text, qsizetype start, const QString& prefix) {
    if (prefix.isEmpty())
        return start;
    // Nearest first, so the shortest stretch that gives the prefix wins. For "( x" with prefix "("
    // and start 2, the blank at 1 trims to nothing and 0 gives "(", so the place begins at 0.
    for (qsizetype from = start - 1; from >= 0; --from)
        if (separatorForm(text.mid(from, start - from)).trimmed() == prefix)
            return from;
    return start;
}

qsizetype reachOn(QStringView text, qsizetype end, const QString& suffix) {
    if (suffix.isEmpty())
        return end;
    for (qsizetype to = end + 1; to <= text.size(); ++to)
        if (separatorForm(text.mid(end, to - end)).trimmed() == suffix)
            return to;
    return end;
}

} // namespace

struct TermMatcher::TextWord {
    std::uint32_t exact = NoKey;
    std::vector<std::uint32_t> keys; // sorted: the exact key and the stems' that are known
};

// Terms are numbered from 0 in the order first added, and m_words and m_concepts grow together so
// that the number indexes both. Words are compared as written: "Rot" and "rot" are two terms.
void TermMatcher::add(const QString& word, const QString& conceptText) {
    auto found = m_termOfWord.constFind(word);
    std::uint32_t term = 0;
    if (found == m_termOfWord.constEnd()) {
        term = static_cast<std::uint32_t>(m_words.size());
        m_words << word;
        m_concepts << QStringList();
        m_termOfWord.insert(word, term);
    } else {
        term = *found;
    }
    QStringList& concepts = m_concepts[term];
    if (!concepts.contains(conceptText))
        concepts << conceptText;
}

std::uint32_t TermMatcher::keyOf(const QString& form) const {
    return m_keys.value(form, NoKey);
}

std::uint32_t TermMatcher::intern(const QString& form) {
    auto found = m_keys.constFind(form);
    if (found != m_keys.constEnd())
        return *found;
    // The size before the insertion is the next free number, so keys run from 0 without holes and
    // can index an array, as in stemFootprint().
    const auto key = static_cast<std::uint32_t>(m_keys.size());
    m_keys.insert(form, key);
    return key;
}

void TermMatcher::build(Stemmer* stemmer, const StemmerMaker& more) {
    m_termOfWord = {};
    QStringList plains;                    // the distinct words of the terms, as written
    QHash<QString, qsizetype> plainNumber; // and their places in `plains`
    std::vector<qsizetype> wordPlain;      // per word of a term
    for (const QString& word : std::as_const(m_words)) {
        const std::vector<Token> tokens = tokenize(word);
        // The count is kept in 16 bits; without the limit 65536 words would be stored as 0, which
        // means a term without a word.
        const std::size_t count = std::min<std::size_t>(tokens.size(), 0xFFFF);
        m_firstWord.push_back(static_cast<std::uint32_t>(m_wordExact.size()));
        m_wordCount.push_back(static_cast<std::uint16_t>(count));
        bool plain = true;
        // The shape holds what stands before, between and after the words, joined by ShapeCut:
        // "a-b" gives an empty prefix, "-" and an empty suffix. A term with nothing but single
        // spaces between its words stays plain and stores no shape.
        QString shape =
            separatorForm(QStringView(word).left(count ? tokens[0].start : 0)).trimmed();
        plain = shape.isEmpty();
        for (std::size_t t = 0; t < count; ++t) {
            m_wordExact.push_back(intern(tokens[t].folded));
            auto number = plainNumber.constFind(tokens[t].plain);
            if (number == plainNumber.constEnd()) {
                number = plainNumber.insert(tokens[t].plain, plains.size());
                plains << tokens[t].plain;
            }
            wordPlain.push_back(*number);
            if (t + 1 < count) {
                const QString between = separatorForm(
                    QStringView(word).mid(tokens[t].end, tokens[t + 1].start - tokens[t].end));
                plain = plain && between == QLatin1String(" ");
                shape += ShapeCut + between;
            }
        }
        const QString after =
            count ? separatorForm(QStringView(word).mid(tokens[count - 1].end)).trimmed()
                  : QString();
        plain = plain && after.isEmpty();
        shape += ShapeCut + after;
        // 0 is taken by the terms without a shape, so a shape's number is its place plus one, and
        // matchesAt() and find() subtract 1 again.
        if (plain || count == 0) {
            m_shape.push_back(0);
        } else {
            m_shapes << shape;
            m_shape.push_back(static_cast<std::uint32_t>(m_shapes.size()));
        }
    }

    m_stemmed = stemmer != nullptr;
    const std::vector<QStringList> stems =
        stemmer ? stemsOf(plains, *stemmer, more) : std::vector<QStringList>();
    std::vector<std::uint32_t> keys;
    for (std::size_t w = 0; w < m_wordExact.size(); ++w) {
        // The word's own key goes in first, stemmer or not, so a word can be found without stems
        // and stemFootprint() can count on one such key per word.
        keys.assign(1, m_wordExact[w]);
        if (stemmer)
            for (const QString& s : stems.at(static_cast<std::size_t>(wordPlain[w])))
                keys.push_back(intern(s));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        m_wordKeys.insert(m_wordKeys.end(), keys.begin(), keys.end());
        // The vector starts out with a 0, so the keys of word w lie from entry w up to entry w +
        // 1, the last word included.
        m_wordKeysBegin.push_back(static_cast<std::uint32_t>(m_wordKeys.size()));
    }

    // Each term under every run key its first words can give.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
    for (std::uint32_t term = 0; term < termCount(); ++term) {
        if (m_wordCount[term] == 0)
            continue;
        const std::uint32_t w = m_firstWord[term];
        // A one-word term gets an entry per key, a longer one an entry per pair: 2 keys on the
        // first word and 3 on the second make 6. Words after the second are left to matchesAt().
        for (std::uint32_t a = m_wordKeysBegin[w]; a < m_wordKeysBegin[w + 1]; ++a) {
            if (m_wordCount[term] == 1) {
                entries.emplace_back(runKey(m_wordKeys[a]), term);
                continue;
            }
            for (std::uint32_t b = m_wordKeysBegin[w + 1]; b < m_wordKeysBegin[w + 2]; ++b)
                entries.emplace_back(runKey(m_wordKeys[a], m_wordKeys[b]), term);
        }
    }
    // Sorting brings equal keys together. Entries (k, 4), (k, 9), (m, 4) make m_byKey 4, 9, 4,
    // with the half-open runs {0, 2} for k and {2, 3} for m.
    std::sort(entries.begin(), entries.end());
    m_byKey.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size();) {
        const auto from = static_cast<std::uint32_t>(m_byKey.size());
        const std::uint64_t key = entries[i].first;
        for (; i < entries.size() && entries[i].first == key; ++i)
            m_byKey.push_back(entries[i].second);
        m_runs.insert(key, {from, static_cast<std::uint32_t>(m_byKey.size())});
    }
}

TermMatcher::StemFootprint TermMatcher::stemFootprint() const {
    StemFootprint f;
    std::vector<bool> exact(static_cast<std::size_t>(m_keys.size()));
    for (std::uint32_t k : m_wordExact)
        exact[k] = true;
    for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it) {
        if (exact[*it])
            continue;
        ++f.forms;
        f.formBytes += it.key().size() * qsizetype(sizeof(QChar));
    }
    f.links = static_cast<qint64>(m_wordKeys.size() - m_wordExact.size());
    f.linkBytes = f.links * qint64(sizeof(std::uint32_t));
    return f;
}

// Checks the words first, then the gaps, where gaps[i] stands before text word i and the last
// entry after the final word. `exact` means something only when the result is true, since a later
// word or gap may still refuse the term.
bool TermMatcher::matchesAt(std::uint32_t term, const std::vector<TextWord>& text, std::size_t at,
                            const QStringList& gaps, bool& exact) const {
    const std::size_t count = m_wordCount[term];
    if (count == 0 || at + count > text.size())
        return false;
    exact = true;
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t w = m_firstWord[term] + static_cast<std::uint32_t>(j);
        const TextWord& t = text[at + j];
        if (t.exact != NoKey && t.exact == m_wordExact[w])
            continue;
        // One shared key is enough: a text word "cats" with the stem "cat" meets the term word
        // "cat" here, and the whole hit is then no longer exact.
        if (!intersects(m_wordKeys.data() + m_wordKeysBegin[w],
                        m_wordKeys.data() + m_wordKeysBegin[w + 1], t.keys))
            return false;
        exact = false;
    }
    if (m_shape[term] == 0) {
        for (std::size_t j = 1; j < count; ++j)
            if (gaps.at(static_cast<qsizetype>(at + j)) != QLatin1String(" "))
                return false;
        return true;
    }
    // The first part is the prefix, part j the gap before word j and the last the suffix, so part
    // j lines up with gaps[at + j].
    const QStringList parts = m_shapes.at(m_shape[term] - 1).split(ShapeCut);
    // (A null text ends or begins with no text at all, not even the empty one.)
    const QString& prefix = parts.first();
    // The outer gaps may hold more than the term asks for: ", (" still ends with the prefix "(".
    // The inner gaps must be equal as a whole.
    if (!prefix.isEmpty() && !gaps.at(static_cast<qsizetype>(at)).trimmed().endsWith(prefix))
        return false;
    for (std::size_t j = 1; j < count; ++j)
        if (gaps.at(static_cast<qsizetype>(at + j)) != parts.at(static_cast<qsizetype>(j)))
            return false;
    const QString& suffix = parts.last();
    return suffix.isEmpty() ||
           gaps.at(static_cast<qsizetype>(at + count)).trimmed().startsWith(suffix);
}

std::vector<Occurrence> TermMatcher::find(QStringView text, Stemmer* stemmer) const {
    const std::vector<Token> tokens = tokenize(text);
    std::vector<TextWord> words(tokens.size());
    QHash<QString, std::vector<std::uint32_t>> keysOf; // per word as written
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        TextWord& w = words[i];
        w.exact = keyOf(tokens[i].folded);
        // The same `plain` gives the same folded form, so the keys can be copied, already sorted,
        // and the stemmer is asked once per spelling.
        auto known = keysOf.constFind(tokens[i].plain);
        if (known != keysOf.constEnd()) {
            w.keys = *known;
            continue;
        }
        if (w.exact != NoKey)
            w.keys.push_back(w.exact);
        if (stemmer) {
            const auto addKey = [&](const QString& form) {
                const std::uint32_t k = keyOf(form);
                if (k != NoKey)
                    w.keys.push_back(k);
            };
            for (const QString& s : stemmer->stems(tokens[i].plain)) {
                addKey(s);
                for (const QString& shorter : stemmer->withoutEndings(s))
                    addKey(shorter);
            }
            for (const QString& shorter : stemmer->withoutEndings(tokens[i].folded))
                addKey(shorter);
            std::sort(w.keys.begin(), w.keys.end());
            w.keys.erase(std::unique(w.keys.begin(), w.keys.end()), w.keys.end());
        }
        keysOf.insert(tokens[i].plain, w.keys);
    }
    // What stands before each word, and after the last.
    QStringList gaps;
    gaps.reserve(static_cast<qsizetype>(tokens.size()) + 1);
    static const QString space = QStringLiteral(" ");
    qsizetype from = 0;
    // One round more than there are words: the last takes the text after the final word, and a
    // text without words gives a single gap.
    for (std::size_t i = 0; i <= tokens.size(); ++i) {
        const qsizetype to = i < tokens.size() ? tokens[i].start : text.size();
        const QStringView gap = text.mid(from, to - from);
        gaps << (gap == QLatin1String(" ") ? space : separatorForm(gap));
        if (i < tokens.size())
            from = tokens[i].end;
    }

    std::vector<Occurrence> found;
    std::vector<std::uint32_t> candidates;
    for (std::size_t i = 0; i < words.size();) {
        candidates.clear();
        const auto take = [&](std::uint64_t key) {
            auto run = m_runs.constFind(key);
            if (run != m_runs.constEnd())
                candidates.insert(candidates.end(), m_byKey.begin() + run->first,
                                  m_byKey.begin() + run->second);
        };
        for (std::uint32_t a : words[i].keys) {
            take(runKey(a));
            if (i + 1 < words.size())
                for (std::uint32_t b : words[i + 1].keys)
                    take(runKey(a, b));
        }
        // A term can come in through several keys and would otherwise be listed twice. Ascending
        // numbers also put the hits in the order the terms were added.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        Occurrence best;
        for (std::uint32_t term : candidates) {
            bool exact = false;
            if (m_wordCount[term] < best.words || !matchesAt(term, words, i, gaps, exact))
                continue;
            // A longer match discards the shorter ones: after "ice", a matching "ice cream" sets
            // the count to 2 and starts the hits afresh.
            if (m_wordCount[term] > best.words) {
                best.words = m_wordCount[term];
                best.hits.clear();
            }
            best.hits.push_back({term, exact});
        }
        if (best.words == 0) {
            ++i;
            continue;
        }
        // Being stable, the sort keeps the order of adding among the exact hits and among the
        // others.
        std::stable_sort(best.hits.begin(), best.hits.end(),
                         [](const TermHit& a, const TermHit& b) { return a.exact > b.exact; });
        best.start = tokens[i].start;
        best.end = tokens[i + static_cast<std::size_t>(best.words) - 1].end;
        for (const TermHit& hit : best.hits) { // the widest of the terms' characters around
            if (m_shape[hit.term] == 0)
                continue;
            const QStringList parts = m_shapes.at(m_shape[hit.term] - 1).split(ShapeCut);
            best.start = std::min(best.start, reachBack(text, tokens[i].start, parts.first()));
            best.end = std::max(
                best.end, reachOn(text, tokens[i + static_cast<std::size_t>(best.words) - 1].end,
                                  parts.last()));
        }
        // Reading goes on after the matched words, so two occurrences never share a word.
        i += static_cast<std::size_t>(best.words);
        found.push_back(std::move(best));
    }
    return found;
}

} // namespace terms
