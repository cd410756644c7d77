// lexandor-db import: words from Access, TBX and CSV/TSV files into a dictionary.
#include "tools/db/accessreader.h"
#include "tools/db/cli.h"
#include "tools/db/delimitedreader.h"
#include "tools/db/errors.h"
#include "tools/db/files.h"
#include "tools/db/hold.h"
#include "tools/db/importcommand.h"
#include "tools/db/languagetags.h"
#include "tools/db/stop.h"
#include "tools/db/tbxreader.h"

#include "store/bulkwriter.h"
#include "store/conceptreader.h"
#include "store/copy.h"
#include "store/error.h"
#include "store/statements.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace tools::db {
namespace {

// Reads one source into the importer; returns how the summary names it.
QString readSource(const QString& path, const ImportRequest& request, Importer& importer) {
    // Without --format each source is looked at on its own, so one run can mix formats; with it,
    // the one format holds for every source.
    const Format format = request.format ? *request.format : detectFormat(path);
    const bool delimited = format == Format::Csv || format == Format::Tsv;
    // Set anew for each source because the importer is shared and the default depends on the
    // format. For a CSV file followed by a TBX file it is first | and then no split characters;
    // without the second call the TBX terms would be cut at | as well. A --split from the user
    // wins for all formats.
    importer.setSplit(request.split ? *request.split : delimited ? QStringLiteral("|") : QString());
    importer.setSource(path);
    // Access files leave here, before the QFile is opened: their reader takes the path, while the
    // other readers take the open device.
    if (format == Format::Access) {
        const AccessInfo info =
            readAccess(path, request.read, importer, QCoreApplication::applicationFilePath());
        return QStringLiteral("%1 (Access, %2)").arg(path, info.version);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw inputError(path, 0, file.errorString());
    // Both TBX formats share one reader, which returns the style it met. The summary names that
    // style, so it is right even if --format said only tbx.
    if (format == Format::Tbx || format == Format::Tbx3) {
        const TbxStyle style = readTbx(file, path, request.read, importer);
        return QStringLiteral("%1 (%2)").arg(
            path, style == TbxStyle::Tbx3 ? QStringLiteral("TBX v3") : QStringLiteral("TBX 2008"));
    }
    // TSV fixes the delimiter as a tab; for CSV '\0' leaves it open and the reader reports in
    // info.delimiter which one it used.
    const DelimitedInfo info =
        readDelimited(file, path, request.read, format == Format::Tsv ? '\t' : '\0', importer);
    // A tab would be invisible between quotes, so it is named by word; a semicolon shows as ';'.
    const QString delimiter =
        info.delimiter == '\t' ? QStringLiteral("tab") : QStringLiteral("'%1'").arg(info.delimiter);
    return QStringLiteral("%1 (%2, %3, %4)")
        .arg(path, formatName(format), info.encoding, delimiter);
}

// QMap iterates in key order, so the list is sorted and comes out the same on every run. Counts of
// 5 for it and 2 for an empty key give "(none) 2, it 5".
QString listed(const QMap<QString, qint64>& counts) {
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        parts << QStringLiteral("%1 %2")
                     .arg(it.key().isEmpty() ? QStringLiteral("(none)") : it.key())
                     .arg(it.value());
    return parts.join(QLatin1String(", "));
}

// Prints a table with a row per language and the number of concepts, then a line for each kind of
// loss or change that occurred; a count of zero prints no line. Names and texts that come from the
// sources pass through printable() before they reach the terminal.
void printSummary(const QString& dictionary, const QStringList& sources, const ImportCounts& c) {
    std::printf("%s: imported %s\n", qPrintable(printable(dictionary)),
                qPrintable(printable(sources.join(QLatin1String(", ")))));
    // The widths 9, 10, 9, 6, 9 and 9 are repeated in the row format below; change both together
    // or the columns drift apart.
    std::printf("%-9s %10s %9s %6s %9s %9s\n", "language", "words", "concepts", "empty", "filtered",
                "repeated");
    qint64 fixed = 0;
    for (const store::Language* l : writingOrder()) {
        const ImportCounts::PerLanguage& p = c.languages[static_cast<std::size_t>(l->code)];
        std::printf("%-9s %10lld %9lld %6lld %9lld %9lld\n", qPrintable(tagOf(*l)), p.words,
                    p.concepts, p.empty, p.filtered, p.repeated);
        // The corrected words have no column in the table, so they are added up here for the
        // single line further down.
        fixed += p.fixed;
    }
    QString concepts = QStringLiteral("concepts: %1").arg(c.concepts);
    QStringList how;
    if (c.keptNumbers > 0)
        how << QStringLiteral("%1 kept their numbers").arg(c.keptNumbers);
    // Numbers given out are above 0, so lastNew tells whether there were any. Three kept numbers
    // and two new ones print as "concepts: 5 (3 kept their numbers, new numbers 101 to 102)".
    if (c.lastNew > 0)
        how << QStringLiteral("new numbers %1 to %2").arg(c.firstNew).arg(c.lastNew);
    if (!how.isEmpty())
        concepts += QStringLiteral(" (%1)").arg(how.join(QLatin1String(", ")));
    std::printf("%s\n", qPrintable(concepts));
    if (c.wordless > 0)
        std::printf("skipped: %lld entries without a word in en, de, fr, hu, nl, pl\n", c.wordless);
    if (!c.otherLanguages.isEmpty()) {
        // The total stands in front of the breakdown: it 5 and es 2 become "7 terms in other
        // languages (es 2, it 5)".
        qint64 all = 0;
        for (qint64 n : c.otherLanguages)
            all += n;
        std::printf("skipped: %lld terms in other languages (%s)\n", all,
                    qPrintable(printable(listed(c.otherLanguages))));
    }
    if (!c.unkept.isEmpty())
        std::printf("not kept (the dictionary holds words and notes): %s\n",
                    qPrintable(printable(listed(c.unkept))));
    if (fixed > 0)
        std::printf("fixed: %lld Hungarian words (õ Õ û Û read as ő Ő ű Ű)\n", fixed);
    // "changed" marks words that went in altered, "skipped" words that did not go in at all; keep
    // the two apart when adding a line.
    if (c.withControls > 0)
        std::printf("changed: %lld words held control characters, read as spaces (the first at "
                    "%s)\n",
                    c.withControls, qPrintable(printable(c.firstWithControls)));
    if (c.tooLong > 0)
        std::printf("skipped: %lld words longer than %lld characters (the first at %s)\n",
                    c.tooLong, static_cast<long long>(store::MaxWordLength),
                    qPrintable(printable(c.firstTooLong)));
    if (!c.notes.isEmpty())
        std::printf("notes kept: %s\n", qPrintable(printable(listed(c.notes))));
    if (c.plainSpaces > 0)
        std::printf("spaces: %lld words held no-break or other wide spaces, kept as plain "
                    "spaces\n",
                    c.plainSpaces);
}

// What --merge did: concepts added, joined and left out for a conflict.
void printMerge(const ImportCounts& c) {
    std::printf("merged: %lld concepts added, %lld joined to concepts there, %lld conflicts\n",
                c.concepts, c.joined, c.conflicts);
    for (const QString& s : c.conflictSamples)
        std::printf("  conflict, left out: %s\n", qPrintable(printable(s)));
    // The samples can be fewer than the conflicts; the dots then show that the list is cut short,
    // while the count above remains the full one.
    if (c.conflicts > c.conflictSamples.size())
        std::printf("  ...\n");
}

} // namespace

// Runs a whole import from a filled request: checks the paths, reads every source through one
// Importer into one BulkWriter, commits, puts a new file in place and prints the summary. Until
// the commit, or for a new file until place(), the dictionary the user named is not changed, so an
// exception from any earlier step leaves it as it was.
void performImport(const ImportRequest& request) {
    const StopOnSignals stopping;
    const bool server = store::isServerAddress(request.dictionary);
    const QFileInfo target(request.dictionary);
    // All sources are checked before anything is created, so a mistyped last name does not cost
    // the reading of the ones before it.
    for (const QString& source : request.sources) {
        if (!QFileInfo(source).isFile())
            throw inputError(source, 0, QStringLiteral("no such file"));
        // A server address cannot be compared with a path, and with create the writing goes to a
        // temporary path, so only an existing dictionary file is compared with the sources.
        if (!server && !request.create && sameFile(source, request.dictionary))
            throw UsageError(QStringLiteral("import: %1 is the dictionary itself").arg(source));
    }
    // Stays null for a server and for an existing file. The later tests of pending thus decide
    // three things: whether an empty dictionary is made, how an error is worded and whether there
    // is a file to place.
    std::unique_ptr<PendingFile> pending;
    QString path = request.dictionary;
    if (server) {
        // The database is checked by the writer: the seven tables there, or with --create none.
    } else if (request.create) {
        if (target.exists() && !request.replace)
            throw Failure(QStringLiteral("%1 exists; --create never replaces a file (leave "
                                         "--create out to add to it)")
                              .arg(request.dictionary));
        pending = std::make_unique<PendingFile>(request.dictionary);
        path = pending->path();
    } else if (!target.exists()) {
        failNoDictionary(request.dictionary, QStringLiteral(" (add --create to make one)"));
    }

    ImportCounts counts;
    QStringList names;
    try {
        // The file must exist as a dictionary before the writer opens the path. On a server the
        // writer makes the tables itself, told so by request.create.
        if (pending)
            store::createDictionaryFile(path);
        // Lives only inside this try block, so the writer has let go of the file before it is
        // renamed below. If the block is left without a commit, what was written is dropped with
        // it.
        store::BulkWriter writer(path, request.create);
        Progress progress(QStringLiteral("importing"));
        ImportOptions options = request.import;
        // A new dictionary takes its concept numbers from the source ids, and an update needs the
        // same numbers to find those concepts again. In a plain import or a merge the ids could
        // clash with concepts already there, so new numbers are given.
        options.keepNumbers = request.create || request.update;
        // existing and update are declared outside the ifs because options keeps only pointers to
        // them and the importer uses these until finish(). Without --merge or --update the pointer
        // is not set and the object goes unused.
        ExistingWords existing(request.merge);
        SourceUpdate update(request.import.languages, request.prune);
        if (request.update) { // read under the writer's lock, before it writes
            // The reader has its own block, so it is gone again before the importer writes its
            // first concept.
            store::ConceptReader reader(path);
            update.load(reader, writer);
            options.update = &update;
        }
        if (!request.merge.isEmpty()) { // read under the writer's lock, before it writes
            store::ConceptReader reader(path);
            existing.load(reader);
            options.merge = &existing;
        }
        // One importer serves all the sources, so counts and numbering run on from file to file
        // and the summary covers them together.
        Importer importer(writer, options, progress);
        for (const QString& source : request.sources)
            names << readSource(source, request, importer);
        // Comes after the last source and before the commit, so that whatever the importer still
        // has to write belongs to the same transaction; the counts are taken only after it.
        importer.finish();
        throwIfStopped();
        // A dry run does all the reading and writing and merely leaves out the commit, which is
        // why its summary can give real numbers. throwIfStopped is handed over so that a signal
        // can still end a long commit.
        if (!request.dryRun)
            writer.commit(throwIfStopped); // the indexes of a new dictionary take a while
        progress.finish();
        // Copied out because the importer ends with this block, while the summary is printed after
        // it.
        counts = importer.counts();
    } catch (const store::Error& e) { // the file being made is the target to the user
        throw Failure(pending ? pending->told(e.message()) : e.message());
    }
    // In a dry run with create the finished temporary file is not placed, so no dictionary appears
    // under the user's name.
    if (pending && !request.dryRun) {
        // beforePlacing is optional and may be empty, hence the test; runImport does not set it.
        // It runs before the last check for a stop, so a signal during it still prevents the
        // rename.
        if (request.beforePlacing)
            request.beforePlacing();
        holdBeforePlacing();
        throwIfStopped();
        pending->place(request.replace);
    }
    // Printed only when the commit and the rename are done, so a summary without the dry-run line
    // describes a dictionary that really holds the result.
    printSummary(request.dictionary, names, counts);
    if (!request.merge.isEmpty())
        printMerge(counts);
    if (request.update)
        std::printf("updated: %lld concepts added, %lld replaced, %lld unchanged, %lld removed\n",
                    counts.update.added, counts.update.replaced, counts.update.unchanged,
                    counts.update.removed);
    if (request.dryRun)
        std::printf("dry run: nothing was changed\n");
}

// Turns the command line into an ImportRequest and hands it to performImport. All option values
// are parsed and the combinations that exclude each other are refused here, before any source or
// dictionary is opened.
int runImport(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("import"),
        QStringLiteral(
            "import [--create] [--format access|tbx|csv|tsv] "
            "[--map TABLE:CONCEPT:WORD:LANG]... [--encoding NAME] [--fix-hungarian] "
            "[--split CHARS] [--languages en,de,...] [--min-reliability N] "
            "[--skip-deprecated] [--columns LIST] [--merge LANG,...] [--update [--prune]] "
            "[--dry-run] "
            "DICTIONARY SOURCE..."),
        QStringLiteral(
            "Adds the concepts and words of the SOURCE files to DICTIONARY in one transaction:\n"
            "all of them or, when anything fails, none. The format of each source comes from\n"
            "its content unless --format says. Into an existing dictionary every concept gets a\n"
            "new number above all numbers in use (unless --merge joins it to a concept there\n"
            "or --update keeps its id); a new one (--create) keeps the sources' numeric ids\n"
            "(IATE-84 as 84). Prints per language what came in and what was left out.\n"
            "Control characters in a term are read as spaces; a word longer than 4000\n"
            "characters is left out. Both are counted, the first named by file and line.\n"
            "DICTIONARY is a file or a PostgreSQL database's URI "
            "(postgresql://host:port/database,\n"
            "postgresql:///database?service=NAME; the password comes from ~/.pgpass, PGPASSFILE\n"
            "or the service file, never from the command line).\n"
            "Stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP, it changes nothing and leaves no\n"
            "file behind; the exit code is then 128 + the signal's number (130, 143, 129)."));
    cl.addOption({QStringLiteral("create"),
                  QStringLiteral("Make DICTIONARY, which must not exist, with the seven tables; "
                                 "a database must not hold them yet.")});
    cl.addOption({QStringLiteral("format"),
                  QStringLiteral("Read the sources as access, tbx, csv "
                                 "or tsv."),
                  QStringLiteral("FORMAT")});
    cl.addOption({QStringLiteral("map"),
                  QStringLiteral("Access: read words of language LANG from column WORD of TABLE, "
                                 "concept numbers from column CONCEPT (repeatable)."),
                  QStringLiteral("TABLE:CONCEPT:WORD:LANG")});
    cl.addOption({QStringLiteral("encoding"),
                  QStringLiteral("Text encoding of Jet 3 files (default windows-1252) and of "
                                 "CSV/TSV files without BOM (default UTF-8)."),
                  QStringLiteral("NAME")});
    cl.addOption({QStringLiteral("fix-hungarian"),
                  QStringLiteral("Read õ Õ û Û in Hungarian words as ő Ő ű Ű.")});
    cl.addOption({QStringLiteral("split"),
                  QStringLiteral("Characters that separate synonyms within one term (CSV/TSV "
                                 "default '|'; none for the others)."),
                  QStringLiteral("CHARS")});
    cl.addOption({QStringLiteral("languages"),
                  QStringLiteral("Import only these languages (comma-separated)."),
                  QStringLiteral("LIST")});
    cl.addOption({QStringLiteral("merge"),
                  QStringLiteral("Join each imported concept to the concept there that has one of "
                                 "its words in these languages (letter case aside), adding only "
                                 "the words it lacks; one equal to several is a conflict, left "
                                 "out and reported."),
                  QStringLiteral("LIST")});
    cl.addOption({QStringLiteral("update"),
                  QStringLiteral("A newer release of the source the dictionary was made of "
                                 "(--create kept its ids): each concept with the number of a "
                                 "source id gets the source's words instead of its own, new ids "
                                 "become new concepts of their number.")});
    cl.addOption({QStringLiteral("prune"),
                  QStringLiteral("With --update: concepts the source no longer has lose their "
                                 "words.")});
    cl.addOption({QStringLiteral("dry-run"),
                  QStringLiteral("Do everything but keep the result: the summary tells what "
                                 "the import would change.")});
    cl.addOption({QStringLiteral("columns"),
                  QStringLiteral("CSV/TSV without a header line: the columns in order, each id, "
                                 "- (left out), or a language's tag or name (en, Deutsch, "
                                 "French); the first line is then words too."),
                  QStringLiteral("LIST")});
    cl.addOption({QStringLiteral("min-reliability"),
                  QStringLiteral("TBX: keep only terms whose reliabilityCode is at least N."),
                  QStringLiteral("N")});
    cl.addOption({QStringLiteral("skip-deprecated"),
                  QStringLiteral("TBX: leave out deprecated and superseded terms.")});
    // At least two arguments, the dictionary and one source; -1 sets no upper limit on the
    // sources.
    if (!cl.parse(arguments, 2, -1))
        return 0;

    ImportRequest r;
    r.dictionary = cl.positional().at(0);
    r.sources = cl.positional().mid(1);
    r.create = cl.isSet(QStringLiteral("create"));
    // Left unset without the option, which readSource takes as the sign to detect the format of
    // each file; split works the same way further down.
    if (cl.isSet(QStringLiteral("format")))
        r.format = parseFormat(cl.value(QStringLiteral("format")), true);
    // --map may be given several times, and each use adds one more table mapping.
    for (const QString& m : cl.values(QStringLiteral("map")))
        r.read.maps << parseTableMap(m);
    r.read.encoding = cl.value(QStringLiteral("encoding"));
    r.import.fixHungarian = cl.isSet(QStringLiteral("fix-hungarian"));
    if (cl.isSet(QStringLiteral("split")))
        r.split = cl.value(QStringLiteral("split"));
    if (cl.isSet(QStringLiteral("languages")))
        for (const store::Language* l : parseLanguageList(cl.value(QStringLiteral("languages"))))
            r.import.languages << l->code;
    // Only 1 to 10 is accepted. Without the option the field keeps its default.
    if (cl.isSet(QStringLiteral("min-reliability")))
        r.read.minReliability = cl.number(QStringLiteral("min-reliability"), 1, 10);
    r.read.skipDeprecated = cl.isSet(QStringLiteral("skip-deprecated"));
    if (cl.isSet(QStringLiteral("merge"))) {
        if (r.create)
            cl.fail(QStringLiteral("--merge joins concepts of a dictionary in use, not --create"));
        for (const store::Language* l : parseLanguageList(cl.value(QStringLiteral("merge"))))
            r.merge << l->code;
    }
    r.dryRun = cl.isSet(QStringLiteral("dry-run"));
    r.update = cl.isSet(QStringLiteral("update"));
    r.prune = cl.isSet(QStringLiteral("prune"));
    // --update keeps source ids as numbers, while --merge finds concepts by their words and
    // --create has none to update; performImport relies on at most one of them being chosen. An
    // empty merge list means that --merge was not given.
    if (r.update && (r.create || !r.merge.isEmpty()))
        cl.fail(QStringLiteral("--update brings a newer release over a dictionary in use; it "
                               "goes with neither --create nor --merge"));
    // The flag reaches only the SourceUpdate, which is loaded and used for --update alone, so by
    // itself it would silently do nothing.
    if (r.prune && !r.update)
        cl.fail(QStringLiteral("--prune goes with --update"));
    if (cl.isSet(QStringLiteral("columns")))
        r.read.columns = parseColumnList(cl.value(QStringLiteral("columns")));
    performImport(r);
    return 0;
}

} // namespace tools::db
