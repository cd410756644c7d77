// lexandor-db qa: the terms of a translation's source whose translations its target lacks.
#include "tools/db/cli.h"
#include "tools/db/errors.h"
#include "tools/db/languagetags.h"
#include "tools/db/termsetup.h"
#include "tools/db/textsegments.h"
#include "tools/db/translations.h"

#include "store/copy.h"

#include "common/json.h"

#include <QFileInfo>

#include <cstdio>

namespace tools::db {

// The file is read and its format checked before the dictionary is opened, so a wrong FILE costs
// no loading of terms. Each segment then goes through two searches: the dictionary's terms in its
// source, and for each of those a small matcher of the expected translations in its target. The
// output gathers in one byte array written after the loop, so an error on the way leaves standard
// output empty.
int runQa(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("qa"),
        QStringLiteral("qa --from LANG --to LANG [--exact] [--format F] [--json] DICTIONARY "
                       "FILE"),
        QStringLiteral(
            "Checks the terminology of a translation: FILE is an XLIFF 1.2 or 2.0 file or a TSV\n"
            "file (source TAB target a line). In each segment's source the dictionary's words\n"
            "of --from are found as `lexandor-db terms` finds them; for each, the words of its\n"
            "concepts in --to are looked for in the segment's target, inflected forms\n"
            "included (stems, as terms finds them). Each term none of whose translations\n"
            "occurs is a line: the segment (its id, or its line in a TSV file), the term as\n"
            "the dictionary has it, and the translations expected, joined by \"; \". Segments\n"
            "without a translation, and terms the dictionary has no translation of, are not\n"
            "checked. A summary goes to standard error. Exit code 1 when a term lacks its\n"
            "translation, 0 when none does. DICTIONARY is a file or a PostgreSQL database's\n"
            "URI."));
    cl.addOption(
        {QStringLiteral("from"), QStringLiteral("The sources' language."), QStringLiteral("LANG")});
    cl.addOption(
        {QStringLiteral("to"), QStringLiteral("The targets' language."), QStringLiteral("LANG")});
    cl.addOption({QStringLiteral("exact"), QStringLiteral("Match exactly, no stems.")});
    cl.addOption({QStringLiteral("format"),
                  QStringLiteral("xliff or tsv (else from the file's name and start)."),
                  QStringLiteral("F")});
    cl.addOption({QStringLiteral("json"),
                  QStringLiteral("Print a JSON array, one object per missing translation: "
                                 "segment, text, term, concepts, expected.")});
    if (!cl.parse(arguments, 2, 2))
        return 0;
    if (!cl.isSet(QStringLiteral("from")) || !cl.isSet(QStringLiteral("to")))
        cl.fail(QStringLiteral("qa needs --from and --to"));
    const store::Language* from =
        languageOption(cl, cl.value(QStringLiteral("from")), QStringLiteral("from"));
    const store::Language* to =
        languageOption(cl, cl.value(QStringLiteral("to")), QStringLiteral("to"));
    // The pointers are compared, not the tags, which relies on languageOption() giving one and the
    // same object for a language however it was written.
    if (from == to)
        cl.fail(QStringLiteral("--from and --to name the same language"));
    const QString dictionary = cl.positional().at(0);
    // Only a file can be looked for on the disk; a server's address is left for the connection to
    // try.
    if (!store::isServerAddress(dictionary) && !QFileInfo::exists(dictionary))
        throw Failure(QStringLiteral("there is no dictionary %1").arg(dictionary));
    const QString file = cl.positional().at(1);
    const SegmentedText text = readSegments(file, cl.value(QStringLiteral("format")));
    if (text.format == TextFormat::Text)
        throw InputError(QStringLiteral("%1: is neither XLIFF nor TSV: qa checks a source and "
                                        "its translation")
                             .arg(file));

    const bool stems = !cl.isSet(QStringLiteral("exact"));
    store::Connection connection(QStringLiteral("qa"));
    store::pointAt(connection, dictionary);
    const std::unique_ptr<LanguageTerms> source =
        loadTerms(connection, *from, stems, QStringLiteral("qa"));
    // The targets are in another language than the sources, so they need a stemmer of their own;
    // source->stemmer serves the search of the sources alone.
    const std::unique_ptr<terms::Stemmer> targetStemmer =
        stemmerFor(*to, stems, QStringLiteral("qa"));
    Translations translations(connection);

    const bool json = cl.isSet(QStringLiteral("json"));
    QByteArray out = json ? "[" : "";
    // Segments count either as checked or as untranslated. Found and missing count occurrences of
    // terms, and missing is at most found.
    qint64 checked = 0, untranslated = 0, found = 0, missing = 0;
    for (const TextSegment& segment : text.segments) {
        // A target of nothing but white space counts as no translation; searched, it would have
        // every translatable term of its source reported.
        if (!segment.hasTarget || segment.target.trimmed().isEmpty()) {
            ++untranslated;
            continue;
        }
        ++checked;
        for (const terms::Occurrence& o :
             source->matcher.find(segment.source, source->stemmer.get())) {
            // Any translation of any word found at the place will do.
            QStringList expected, words, concepts;
            for (const terms::TermHit& hit : o.hits) {
                words << source->matcher.word(hit.term);
                for (const QString& conceptText : source->matcher.concepts(hit.term)) {
                    // An empty concept text gives nothing to look up, and a concept that two words
                    // at the place share is looked up once.
                    if (conceptText.isEmpty() || concepts.contains(conceptText))
                        continue;
                    concepts << conceptText;
                    // Concepts can share a word, and it is kept once, in the order met. If one
                    // concept gives "bank" and a second "bank" and "shore", expected is "bank;
                    // shore", and either of them in the target is enough.
                    for (const QString& w : translations.of(*to, conceptText))
                        if (!expected.contains(w))
                            expected << w;
                }
            }
            // Left out before found is raised, so the summary counts only terms that could be
            // checked.
            if (expected.isEmpty())
                continue;
            ++found;
            // The expected words differ from one occurrence to the next, so each gets a matcher of
            // its own. The concepts stay empty because only whether something is found matters,
            // not which word.
            terms::TermMatcher wanted;
            for (const QString& w : std::as_const(expected))
                wanted.add(w, QString());
            wanted.build(targetStemmer.get());
            // One hit anywhere in the target is enough, and hits are not counted off against the
            // source: a term that stands twice in the source and once in the target is not
            // reported.
            if (!wanted.find(segment.target, targetStemmer.get()).empty())
                continue;
            ++missing;
            const QString as = segment.source.mid(o.start, o.end - o.start);
            if (json) {
                // The counter is already raised for this finding, so the first one sees 1 and gets
                // no comma before it.
                out += missing > 1 ? ",\n {\"segment\": " : "\n {\"segment\": ";
                common::appendJson(out, segment.id);
                out += ", \"text\": ";
                common::appendJson(out, as);
                out += ", \"term\": ";
                // Only the first word found at the place is named, though concepts and expected
                // cover all of them. The list cannot be empty here, because expected is filled
                // from a hit and each hit adds its word first.
                common::appendJson(out, words.first());
                // The concepts go in without quotes, so they are JSON numbers as long as their
                // text is a plain number.
                out += ", \"concepts\": [" + concepts.join(QLatin1String(", ")).toLatin1() +
                       "], \"expected\": [";
                for (qsizetype e = 0; e < expected.size(); ++e) {
                    out += e ? ", " : "";
                    common::appendJson(out, expected.at(e));
                }
                out += "]}";
            } else {
                out += (printable(segment.id) + u'\t' + printable(words.first()) + u'\t' +
                        printable(expected.join(QLatin1String("; "))) + u'\n')
                           .toUtf8();
            }
        }
    }
    // With no finding the array was only opened, and the output is "[]" on one line.
    if (json)
        out += missing ? "\n]\n" : "]\n";
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    std::fflush(stdout);
    std::fprintf(stderr,
                 "lexandor-db qa: %lld segments checked (%lld without a translation), %lld terms "
                 "with translations, %lld lacking them\n",
                 static_cast<long long>(checked), static_cast<long long>(untranslated),
                 static_cast<long long>(found), static_cast<long long>(missing));
    return missing > 0 ? 1 : 0;
}

} // namespace tools::db
