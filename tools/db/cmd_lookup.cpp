// lexandor-db lookup: the main window's search from the command line.
#include "tools/db/cli.h"
#include "tools/db/errors.h"
#include "tools/db/languagetags.h"
#include "tools/db/translations.h"

#include "store/connection.h"
#include "store/copy.h"
#include "store/notes.h"
#include "store/resultset.h"
#include "store/statements.h"

#include "common/json.h"

#include <QFileInfo>

#include <cstdio>
#include <limits>

namespace tools::db {

// Searches the words of one language by a LIKE-style pattern and prints each hit with its
// translations, as plain lines or as a JSON array. After the arguments are checked, one connection
// serves the search, the translations and the notes. Each hit is appended to a byte buffer that
// goes to stdout in chunks, and its pieces must be added in a fixed order, as the JSON brackets
// opened in one step are closed in the next. The exit code tells whether anything was found.
int runLookup(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("lookup"),
        QStringLiteral("lookup [--compound] [--ignore-accents] [--to LANG]... "
                       "[--limit N] [--json] DICTIONARY LANG TEXT"),
        QStringLiteral("Looks TEXT up among the words of language LANG as the main window does:\n"
                       "words beginning with TEXT (or containing it, --compound), letter case\n"
                       "ignored, in the list's order; '%' and '_' are the wildcards. One hit a\n"
                       "line: the word, then for each --to language a tab and its translations\n"
                       "joined by \"; \" (a control character in a word shows as \\xHH).\n"
                       "Exit code 1 when nothing is found. DICTIONARY is a file or a PostgreSQL\n"
                       "database's URI (postgresql://host:port/database)."));
    cl.addOption({QStringLiteral("compound"), QStringLiteral("Find TEXT anywhere in a word.")});
    cl.addOption({QStringLiteral("ignore-accents"),
                  QStringLiteral("Match letters without regard to accents (szamvevoszek finds "
                                 "Számvevőszék).")});
    cl.addOption({QStringLiteral("to"),
                  QStringLiteral("Show the translations into LANG (repeatable)."),
                  QStringLiteral("LANG")});
    cl.addOption(
        {QStringLiteral("limit"), QStringLiteral("Show at most N hits."), QStringLiteral("N")});
    cl.addOption(
        {QStringLiteral("json"), QStringLiteral("Print a JSON array of {\"concept\", \"word\", "
                                                "\"translations\", \"notes\"}.")});
    cl.addOption({QStringLiteral("notes"),
                  QStringLiteral("Show the concept's notes (definitions, subject fields) under "
                                 "each hit, a line each: \"  kind (language): text\".")});
    if (!cl.parse(arguments, 3, 3))
        return 0;
    const QString dictionary = cl.positional().at(0);
    const store::Language* language = languageOfTag(cl.positional().at(1));
    // The pointer is used without a further test from here on, so an unknown tag has to end the
    // command at this point.
    if (!language)
        cl.fail(QStringLiteral("'%1' is none of the languages en, de, fr, hu, nl, pl")
                    .arg(cl.positional().at(1)));
    QList<const store::Language*> targets;
    for (const QString& to : cl.values(QStringLiteral("to"))) {
        const store::Language* l = languageOfTag(to);
        if (!l)
            cl.fail(QStringLiteral("--to '%1' is none of the languages en, de, fr, hu, nl, pl")
                        .arg(to));
        // A language asked for twice is shown once, at the place of its first mention.
        if (!targets.contains(l))
            targets << l;
    }
    // No limit is expressed as the largest int, so the std::min below then simply yields the
    // number of hits.
    const int limit = cl.isSet(QStringLiteral("limit"))
                          ? cl.number(QStringLiteral("limit"), 1, std::numeric_limits<int>::max())
                          : std::numeric_limits<int>::max();
    if (!store::isServerAddress(dictionary) && !QFileInfo::exists(dictionary))
        failNoDictionary(dictionary);

    const QString text = cl.positional().at(2);
    // For haus the pattern is haus%, or %haus% with --compound. The text is not escaped, which is
    // what lets the user's own % and _ work as wildcards.
    const QString pattern = cl.isSet(QStringLiteral("compound")) ? u'%' + text + u'%' : text + u'%';
    // Declared before hits and translations, which both use it, so it is also destroyed after
    // them.
    store::Connection connection(QStringLiteral("lookup"));
    store::pointAt(connection, dictionary);
    store::ResultSet hits(&connection);
    hits.setStatement(cl.isSet(QStringLiteral("ignore-accents"))
                          ? store::searchWordsWithoutAccents(*language, pattern)
                          : store::searchWords(*language, pattern));
    hits.open();
    const bool json = cl.isSet(QStringLiteral("json"));
    const bool showNotes = cl.isSet(QStringLiteral("notes"));
    // The limit cuts only the output. With 5 hits and --limit 2 two are shown, while rowCount() is
    // still 5 for the exit code.
    const int shown = std::min(limit, hits.rowCount());
    Translations translations(connection);
    QByteArray out = json ? "[" : "";
    for (int row = 0; row < shown; ++row) {
        const QString conceptText = hits.value(row, 0), word = hits.value(row, 1);
        if (json) {
            // The comma is put before every object but the first, so none is left over after the
            // last, whatever the limit.
            out += row ? ",\n {" : "\n {";
            // The number is written without quotes, as a JSON number; a word that belongs to no
            // concept gets null.
            out += "\"concept\": " +
                   (conceptText.isEmpty() ? QByteArray("null") : conceptText.toLatin1());
            out += ", \"word\": ";
            common::appendJson(out, word);
            out += ", \"translations\": {";
        } else {
            out += printable(word).toUtf8();
        }
        // Continues what was begun above: in JSON it fills the translations object opened just
        // before and closed after this call, in text it adds to the line of the word.
        translations.append(out, targets, conceptText, json);
        // JSON always carries the notes, with or without --notes. Plain text asks for them only on
        // request, which saves a query for each hit.
        if (json || showNotes) {
            // An empty concept would turn into the number 0 in toLongLong(), so it is given an
            // empty list instead of being looked up.
            const QList<store::Note> notes =
                conceptText.isEmpty() ? QList<store::Note>()
                                      : store::notesOfConcept(connection, conceptText.toLongLong());
            if (json) {
                out += "}, \"notes\": [";
                for (qsizetype n = 0; n < notes.size(); ++n) {
                    out += n ? ", {\"language\": " : "{\"language\": ";
                    // An empty language or word becomes null, so a reader of the JSON can tell
                    // "none" from a text.
                    if (notes.at(n).language.isEmpty())
                        out += "null";
                    else
                        common::appendJson(out, notes.at(n).language);
                    out += ", \"word\": ";
                    if (notes.at(n).word.isEmpty())
                        out += "null";
                    else
                        common::appendJson(out, notes.at(n).word);
                    out += ", \"kind\": ";
                    common::appendJson(out, notes.at(n).kind);
                    out += ", \"text\": ";
                    common::appendJson(out, notes.at(n).text);
                    out += "}";
                }
                out += "]}";
            } else {
                out += "\n";
                // A note prints as "  definition (en, house): text", without the word if it has
                // none, and without the brackets if it has no language. Line breaks in the text
                // become spaces to keep each note on one line.
                for (const store::Note& n : notes)
                    out += QStringLiteral("  %1%2: %3\n")
                               .arg(n.kind,
                                    n.language.isEmpty() ? QString()
                                    : n.word.isEmpty()
                                        ? QStringLiteral(" (%1)").arg(n.language)
                                        : QStringLiteral(" (%1, %2)").arg(n.language, n.word),
                                    QString(n.text).replace(u'\n', u' '))
                               .toUtf8();
            }
        } else {
            out += "\n";
        }
        // Once more than 65536 bytes have gathered they are written and the buffer starts again,
        // so a search with very many hits does not hold its whole output in memory.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
            out.clear();
        }
    }
    // Without hits the array closes right after its opening bracket as [], which is still valid
    // JSON.
    if (json)
        out += shown ? "\n]\n" : "]\n";
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    std::fflush(stdout);
    // Judged by the hits, not by the lines shown; 1 here means nothing was found, while errors
    // leave the function as exceptions.
    return hits.rowCount() > 0 ? 0 : 1;
}

} // namespace tools::db
