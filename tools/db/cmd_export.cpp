// lexandor-db export: a dictionary's concepts and words as TBX, CSV or TSV.
#include "tools/db/cli.h"
#include "tools/db/errors.h"
#include "tools/db/files.h"
#include "tools/db/formats.h"
#include "tools/db/glossarywriters.h"
#include "tools/db/languagetags.h"
#include "tools/db/stop.h"
#include "tools/db/writers.h"

#include "store/conceptreader.h"
#include "store/copy.h"
#include "store/serveraddress.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tools::db {

// Writes a dictionary's concepts to a glossary file in one of six layouts, chosen by --format or
// by the target's name. Options and paths are checked first, so a bad combination fails before the
// dictionary is read or a file is made. Then all notes are loaded, and one of the writers pulls
// the concepts from a ConceptReader into a temporary file, which is renamed to the target once it
// is flushed, closed and no stop is pending. The writers return the same ExportCounts, from which
// the summary is printed.
int runExport(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("export"),
        QStringLiteral("export [--format tbx|tbx3|csv|tsv|omegat|tab] "
                       "[--languages en,de,...] [--id-prefix c|IATE-] [--force] DICTIONARY "
                       "TARGET"),
        QStringLiteral("Writes every concept of DICTIONARY with all its words to "
                       "TARGET: .tbx as TBX 2008\n(martif), --format tbx3 as TBX-Basic "
                       "v3, .csv and .tsv (or .tab) with a header of language tags.\n"
                       "--format omegat --languages SRC,TGT: OmegaT's glossary, a line "
                       "per pair of\nsynonyms (source TAB target); --format tab: "
                       "StarDict's tabfile, a line per word of\nthe first language "
                       "(headword TAB its translations into the others).\nTARGET is "
                       "written under a temporary name and renamed into place.\n"
                       "DICTIONARY is a file or a PostgreSQL database's URI "
                       "(postgresql://host:port/database).\nStopped by SIGINT "
                       "(Ctrl-C), SIGTERM or SIGHUP, it leaves no file behind; the "
                       "exit code is\nthen 128 + the signal's number (130, 143, 129)."));
    cl.addOption({QStringLiteral("format"),
                  QStringLiteral("Write tbx, tbx3, csv, tsv, omegat or tab (default: from "
                                 "TARGET's name)."),
                  QStringLiteral("FORMAT")});
    cl.addOption({QStringLiteral("languages"),
                  QStringLiteral("Write only these languages (comma-separated)."),
                  QStringLiteral("LIST")});
    cl.addOption({QStringLiteral("id-prefix"),
                  QStringLiteral("TBX: what comes before each entry's concept number in its id, c "
                                 "(the default) or IATE- (the EU term base's ids again); import "
                                 "reads both back as the number."),
                  QStringLiteral("PREFIX")});
    cl.addOption({QStringLiteral("force"), QStringLiteral("Replace TARGET if it exists.")});
    if (!cl.parse(arguments, 2, 2))
        return 0;
    const QString dictionary = cl.positional().at(0), target = cl.positional().at(1);
    const Format format = cl.isSet(QStringLiteral("format"))
                              ? parseFormat(cl.value(QStringLiteral("format")), false)
                              : formatOfTarget(target);
    // The order matters for two formats: OmegaT takes the first language as source and the second
    // as target, and the tabfile takes its headwords from the first.
    const QList<const store::Language*> languages =
        cl.isSet(QStringLiteral("languages"))
            ? parseLanguageList(cl.value(QStringLiteral("languages")))
            : writingOrder();
    // The switch below takes at(0) and at(1) for OmegaT without looking at the size again, so this
    // check has to stay ahead of it.
    if (format == Format::OmegaT && languages.size() != 2)
        cl.fail(QStringLiteral("--format omegat needs --languages SOURCE,TARGET (two languages)"));
    if (format == Format::Tab && languages.size() < 2)
        cl.fail(QStringLiteral("--format tab needs two languages or more: the headwords' first"));
    const QString idPrefix =
        cl.isSet(QStringLiteral("id-prefix")) ? cl.value(QStringLiteral("id-prefix")) : "c";
    if (idPrefix != QLatin1String("c") && idPrefix != QLatin1String("IATE-"))
        cl.fail(QStringLiteral("--id-prefix is c or IATE-, not '%1'").arg(idPrefix));
    // Asks whether the option was given, not what idPrefix holds, because the default c is filled
    // in for every format and would make each CSV export fail.
    if (cl.isSet(QStringLiteral("id-prefix")) && format != Format::Tbx && format != Format::Tbx3)
        cl.fail(QStringLiteral("--id-prefix is for TBX"));
    const bool force = cl.isSet(QStringLiteral("force"));
    // An early refusal that saves the work of an export; place(force) is told the same choice
    // again at the rename, as the target may have appeared in the meantime.
    if (QFileInfo::exists(target) && !force)
        throw Failure(QStringLiteral("%1 exists; it is not replaced without --force").arg(target));
    const bool server = store::isServerAddress(dictionary);
    if (!server && !QFileInfo::exists(dictionary))
        failNoDictionary(dictionary);
    // Matters only with --force, since an existing target was refused above without it. A server
    // address is no path, so there is nothing to compare.
    if (!server && sameFile(target, dictionary))
        throw Failure(QStringLiteral("%1 is the dictionary %2 itself; it is never written over")
                          .arg(target, dictionary));

    const StopOnSignals stopping;
    const ConceptNotes notes = store::readAllNotes(dictionary);
    store::ConceptReader reader(dictionary);
    // pending is declared before out, so when an exception unwinds the function the QFile is
    // closed first and the temporary file is dealt with after that.
    PendingFile pending(target);
    QFile out(pending.path());
    // NewOnly makes the open fail if something already has the temporary name, instead of
    // truncating it. The message names the target, the only path the user knows.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    Progress progress(QStringLiteral("exporting"));
    ExportCounts counts;
    try {
        switch (format) {
        case Format::Tbx:
        case Format::Tbx3:
            counts = writeTbx(out, reader, languages, format == Format::Tbx3,
                              QStringLiteral("Exported from the Lexandor dictionary %1")
                                  .arg(server ? store::ServerAddress::parse(dictionary).describe()
                                              : QFileInfo(dictionary).fileName()),
                              progress, idPrefix, notes);
            break;
        case Format::Csv:
        case Format::Tsv:
            counts = writeDelimited(out, reader, languages, format == Format::Tsv, progress, notes);
            break;
        case Format::OmegaT:
            counts = writeOmegaT(out, reader, *languages.at(0), *languages.at(1), progress, notes);
            break;
        // The one writer that is not given the notes: a tabfile line holds a headword and its
        // translations only.
        case Format::Tab:
            counts = writeTabfile(out, reader, languages, progress);
            break;
        case Format::Access:
            break;
        }
        // Flushed inside the try, so that an OutputError raised by the last buffered bytes gets
        // the same message as one from the writer, and comes before the rename.
        flushFile(out);
    } catch (const OutputError& e) {
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(target, e.message()));
    }
    out.close();
    // The order from here is close, check for a stop, rename: a signal that came while the file
    // was being written ends the export with the target as it was.
    throwIfStopped();
    pending.place(force);
    progress.finish();

    QStringList words;
    // Lists only the languages that were written, in their order in the file; the counts are found
    // by language code.
    for (const store::Language* l : languages)
        words << QStringLiteral("%1 %2").arg(tagOf(*l)).arg(
            counts.words[static_cast<std::size_t>(l->code)]);
    std::printf("%s: %lld concepts (%s) as %s\n", qPrintable(printable(target)), counts.concepts,
                qPrintable(words.join(QLatin1String(", "))), qPrintable(formatName(format)));
    // Altered words are reported but do not fail the export: the file is already in place and the
    // exit code stays 0. Only the first such word is named, as a place to start looking.
    if (counts.changed > 0)
        std::printf("changed: %lld words held control characters TBX cannot hold, written as "
                    "spaces (the first: %s)\n",
                    counts.changed, qPrintable(counts.firstChanged));
    if (counts.illFormed > 0)
        std::printf("changed: %lld words were not UTF-8 in the dictionary, written with U+FFFD "
                    "for each bad byte (the first: %s; lexandor-db check lists them)\n",
                    counts.illFormed, qPrintable(counts.firstIllFormed));
    return 0;
}

} // namespace tools::db
