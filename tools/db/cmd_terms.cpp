// lexandor-db terms: every dictionary word of a text, with its concept and translations.
#include "tools/db/cli.h"
#include "tools/db/errors.h"
#include "tools/db/languagetags.h"
#include "tools/db/termsetup.h"
#include "tools/db/textsegments.h"
#include "tools/db/translations.h"

#include "store/copy.h"
#include "terms/languageguess.h"
#include "terms/selection.h"

#include "common/json.h"

#include <QFileInfo>

#include <cstdio>

namespace tools::db {
namespace {

// Line and column (counted in characters from 1) of offsets met in increasing order.
class Positions {
public:
    // The text is held as a view, so the segment it comes from must outlive this object.
    Positions(QStringView text, qint64 firstLine) : m_text(text), m_line(firstLine) {}
    std::pair<qint64, qint64> at(qsizetype offset) {
        for (; m_at < offset; ++m_at) {
            const QChar c = m_text[m_at];
            if (c == u'\n') {
                ++m_line;
                m_column = 1;
            } else if (!c.isLowSurrogate()) {
                // A character outside the basic plane is two QChars; its high surrogate is counted
                // and its low one is not, so it takes one column.
                ++m_column;
            }
        }
        return {m_line, m_column};
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
    qint64 m_line, m_column = 1;
};

// The text as it stands, on one line of the plain output.
QString oneLine(QString text) {
    // Each of these becomes one space, so the length stays the same. A line break or tab left in
    // would split the output line or shift its columns.
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    return text;
}

// The language of the text: its clues, else the language whose dictionary words cover most of
// its words. nullptr when neither tells.
const store::Language* guessLanguage(const SegmentedText& text, store::Connection& connection,
                                     QString& how) {
    // The six entries are in the order of store::languages(), which the second try below goes
    // through by the same index. They are summed over all segments, so many short ones decide
    // together.
    std::array<int, 6> scores{};
    for (const TextSegment& s : text.segments) {
        const std::array<int, 6> more = terms::languageScores(s.source);
        for (std::size_t l = 0; l < 6; ++l)
            scores[l] += more[l];
    }
    // The clues need no dictionary, so it is asked only when they settle nothing.
    if (const store::Language* l = terms::likeliestLanguage(scores)) {
        how = QStringLiteral("guessed from its common words and letters");
        return l;
    }
    // Only the words that may be in the first of the text's words, not all of each language.
    constexpr int WordsAsked = 200;
    // The line end keeps the last word of one segment from running into the first of the next.
    QString sources;
    for (const TextSegment& s : text.segments)
        sources += s.source + u'\n';
    std::array<int, 6> covered{};
    // Each language has a matcher of its own that is gone before the next is made, so the words of
    // one language at a time are held.
    for (std::size_t l = 0; l < 6; ++l) {
        terms::TermMatcher matcher;
        terms::addWordsOfText(matcher, connection, store::languages().at(l), sources, nullptr,
                              WordsAsked);
        matcher.build();
        // An occurrence adds its number of words, not 1: a term of three words covers three. No
        // stemmer is given, so only exact matches count.
        for (const TextSegment& s : text.segments)
            for (const terms::Occurrence& o : matcher.find(s.source))
                covered[l] += o.words;
    }
    // This is set even when the next line finds no language, so the caller may use it only with a
    // language that is not null.
    how = QStringLiteral("guessed from the dictionary's words it holds");
    return terms::likeliestLanguage(covered);
}

} // namespace

// The text is read first because its language may have to be guessed from it, and only then are
// that language's terms loaded. Each segment is searched once; every occurrence may have several
// words, and every word several concepts. Output is written in portions as it grows, so lines may
// already be out when a later step fails.
int runTerms(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("terms"),
        QStringLiteral("terms [--from LANG] [--to LANG]... [--exact] [--format F] [--json] "
                       "DICTIONARY [FILE|-]"),
        QStringLiteral(
            "Finds every word of the dictionary in language LANG that occurs in the UTF-8 text\n"
            "FILE (standard input when it is '-' or left out): a plain text, or the sources of\n"
            "an XLIFF 1.2 or 2.0 file or of a TSV file (source TAB target a line). Terms of\n"
            "several words are found too, on word boundaries, letter case ignored as the\n"
            "search ignores it; at each place the longest term found is taken and the text\n"
            "read on after it. Inflected forms are found through stems (Hunspell's\n"
            "dictionary of the language, and common endings taken off): such hits are marked\n"
            "\"stem\" and listed after the exact ones at their place; without the language's\n"
            "Hunspell dictionary only exact matches are found, which is said once.\n"
            "One hit a line: where (LINE:COLUMN, or SEGMENT:COLUMN in an XLIFF file), the\n"
            "text as it stands, the dictionary word, its concept, \"exact\" or \"stem\", then\n"
            "for each --to language a tab and the concept's words joined by \"; \" (a word\n"
            "of several concepts has a line for each). Without --from the language is\n"
            "guessed from the text's commonest short words and letters only one language\n"
            "writes, else as the language whose dictionary words cover most of its first 200\n"
            "words; the guess is shown on standard error. Exit code 1 when nothing is found.\n"
            "DICTIONARY is a file or a PostgreSQL database's URI."));
    cl.addOption({QStringLiteral("from"), QStringLiteral("The text's language (else guessed)."),
                  QStringLiteral("LANG")});
    cl.addOption({QStringLiteral("to"),
                  QStringLiteral("Show the translations into LANG (repeatable)."),
                  QStringLiteral("LANG")});
    cl.addOption({QStringLiteral("exact"), QStringLiteral("Find exact matches only, no stems.")});
    cl.addOption({QStringLiteral("format"),
                  QStringLiteral("text, xliff or tsv (else from the file's name and start)."),
                  QStringLiteral("F")});
    cl.addOption({QStringLiteral("json"),
                  QStringLiteral("Print a JSON array, one object per hit: where, line or "
                                 "segment, column, text, word, exact, concepts (each with its "
                                 "translations).")});
    if (!cl.parse(arguments, 1, 2))
        return 0;
    const QString dictionary = cl.positional().at(0);
    // value() gives the default when only DICTIONARY was named, where at(1) would be out of range.
    const QString file = cl.positional().value(1, QStringLiteral("-"));
    const store::Language* language =
        cl.isSet(QStringLiteral("from"))
            ? languageOption(cl, cl.value(QStringLiteral("from")), QStringLiteral("from"))
            : nullptr;
    QList<const store::Language*> targets;
    // A language named twice is shown once, and the order of the options is that of the
    // translations: --to de --to fr --to de gives de, then fr.
    for (const QString& to : cl.values(QStringLiteral("to")))
        if (const store::Language* l = languageOption(cl, to, QStringLiteral("to"));
            !targets.contains(l))
            targets << l;
    if (!store::isServerAddress(dictionary) && !QFileInfo::exists(dictionary))
        throw Failure(QStringLiteral("there is no dictionary %1").arg(dictionary));
    const SegmentedText text = readSegments(file, cl.value(QStringLiteral("format")));

    store::Connection connection(QStringLiteral("terms"));
    store::pointAt(connection, dictionary);
    if (!language) {
        QString how;
        language = guessLanguage(text, connection, how);
        if (!language)
            throw Failure(QStringLiteral("the text's language cannot be told: name it with "
                                         "--from"));
        // The guess goes to standard error so that standard output holds nothing but hits and can
        // be read by another program.
        std::fprintf(stderr, "lexandor-db terms: language %s (%s), %s\n",
                     qPrintable(tagOf(*language)), qPrintable(language->name()), qPrintable(how));
    }
    const std::unique_ptr<LanguageTerms> found = loadTerms(
        connection, *language, !cl.isSet(QStringLiteral("exact")), QStringLiteral("terms"));
    // A reference into what found owns, so found has to stay until the loop is done.
    const terms::TermMatcher& matcher = found->matcher;
    Translations translations(connection);

    const bool json = cl.isSet(QStringLiteral("json"));
    const bool bySegment = text.format == TextFormat::Xliff;
    QByteArray out = json ? "[" : "";
    // Counts words found, not places or printed lines: a place where two words match counts 2. It
    // also decides the comma between JSON objects and the exit code.
    qint64 hits = 0;
    // The buffer is cleared after writing, as the next hits are added to the same one and would
    // otherwise follow a second copy of the old.
    const auto flush = [&out] {
        std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
        out.clear();
    };
    for (const TextSegment& segment : text.segments) {
        // Offsets start at 0 again in each segment, so each needs its own count, begun at the
        // segment's line in the file.
        Positions positions(segment.source, segment.line);
        for (const terms::Occurrence& o : matcher.find(segment.source, found->stemmer.get())) {
            // Asked once for each occurrence, outside the loop over its words. It relies on find()
            // giving the occurrences in the order of their start.
            const auto [line, column] = positions.at(o.start);
            const QString where =
                (bySegment ? segment.id : QString::number(line)) + u':' + QString::number(column);
            const QString as = segment.source.mid(o.start, o.end - o.start);
            for (const terms::TermHit& hit : o.hits) {
                const QString& word = matcher.word(hit.term);
                const QStringList& concepts = matcher.concepts(hit.term);
                if (json) {
                    // Hits is raised only after the whole object is written, so it is still 0 for
                    // the first one, which gets no comma.
                    out += hits ? ",\n {\"where\": " : "\n {\"where\": ";
                    common::appendJson(out, where);
                    if (bySegment) {
                        out += ", \"segment\": ";
                        common::appendJson(out, segment.id);
                    } else {
                        out += ", \"line\": " + QByteArray::number(line);
                    }
                    out += ", \"column\": " + QByteArray::number(column) + ", \"text\": ";
                    common::appendJson(out, as);
                    out += ", \"word\": ";
                    common::appendJson(out, word);
                    out += hit.exact ? ", \"exact\": true" : ", \"exact\": false";
                    out += ", \"concepts\": [";
                }
                // In JSON a hit is one object with its concepts inside; in plain output each
                // concept is a line of its own. A word of concepts 4 and 9 is one object or two
                // lines, and one hit either way.
                for (qsizetype c = 0; c < concepts.size(); ++c) {
                    const QString& conceptText = concepts.at(c);
                    if (json) {
                        out += c ? ", {\"concept\": " : "{\"concept\": ";
                        // A word without a concept number gets null; a number goes in without
                        // quotes.
                        out += conceptText.isEmpty() ? QByteArray("null") : conceptText.toLatin1();
                        out += ", \"translations\": {";
                    } else {
                        // The line is left open here: the translations are added to it next, and
                        // the line end after them.
                        out += (printable(where) + u'\t' + printable(oneLine(as)) + u'\t' +
                                printable(word) + u'\t' + conceptText +
                                (hit.exact ? QStringLiteral("\texact") : QStringLiteral("\tstem")))
                                   .toUtf8();
                    }
                    translations.append(out, targets, conceptText, json);
                    // In JSON this closes the translations and then the concept; the hit's own
                    // object is closed after the loop.
                    out += json ? "}}" : "\n";
                }
                if (json)
                    out += "]}";
                ++hits;
                // Looked at after a whole hit, so about 64 KiB gather at most, plus the last hit,
                // however much is found.
                if (out.size() > (1 << 16))
                    flush();
            }
        }
    }
    // The line end before the bracket follows the last object; without hits the output is "[]".
    if (json)
        out += hits ? "\n]\n" : "]\n";
    flush();
    std::fflush(stdout);
    return hits > 0 ? 0 : 1;
}

} // namespace tools::db
