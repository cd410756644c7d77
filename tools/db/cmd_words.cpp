// lexandor-db edit, remove and move: corrections of stored words, each in one transaction.
#include "tools/db/cli.h"
#include "tools/db/errors.h"
#include "tools/db/languagetags.h"

#include "store/copy.h"
#include "store/wordchange.h"

#include <QFileInfo>

#include <cstdio>
#include <limits>

namespace tools::db {
namespace {

// The end of the help text of all three commands. It is read as Latin-1, so other characters
// cannot stand in it, and its list of languages must be kept the same as the one in the message of
// common().
const char* const Where =
    "DICTIONARY is a file or a PostgreSQL database's URI (postgresql://host:port/database);\n"
    "running windows and web lookups show the change at their next step. LANG is en, de, fr,\n"
    "hu, nl or pl. The word is found as the search compares words: letter case aside, its\n"
    "exact spelling first. When several concepts have it, --concept N says which.";

QCommandLineOption conceptOption() {
    return {QStringLiteral("concept"),
            QStringLiteral("The concept the word is a word of (when several have it)."),
            QStringLiteral("N")};
}

// The parts every correction shares: the dictionary, the language, the word, --concept.
store::WordChange common(const CommandLine& cl) {
    // All three commands begin with DICTIONARY, LANG and the word, so the places 0 to 2 mean the
    // same in each. Each caller's parse() asks for at least three arguments before this runs.
    const QString dictionary = cl.positional().at(0);
    if (!store::isServerAddress(dictionary) && !QFileInfo::exists(dictionary))
        throw Failure(QStringLiteral("there is no dictionary %1").arg(dictionary));
    store::WordChange c;
    // The callers dereference the language for their messages, so no change may get past this test
    // without one.
    c.language = languageOfTag(cl.positional().at(1));
    if (!c.language)
        cl.fail(QStringLiteral("'%1' is none of the languages en, de, fr, hu, nl, pl")
                    .arg(cl.positional().at(1)));
    c.word = cl.positional().at(2);
    // Without the option conceptNo keeps its initial value, and changeWord() has only the word to
    // go by.
    if (cl.isSet(QStringLiteral("concept")))
        c.conceptNo = cl.number(QStringLiteral("concept"), 1, std::numeric_limits<int>::max());
    return c;
}

// Only puts the quotes around; a quote inside the word stays as it is.
QString quoted(const QString& word) {
    return u'"' + word + u'"';
}

void print(const QString& line) {
    // The UTF-8 bytes are a temporary that lives until printf() returns, so the pointer must not
    // be kept beyond this statement.
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

// Common() fills in what all corrections share, and the kind and the new word are added here
// before changeWord() does the work. An edit that changes nothing ends with 0 like any other.
int runEdit(const QStringList& arguments) {
    CommandLine cl(QStringLiteral("edit"),
                   QStringLiteral("edit [--concept N] DICTIONARY LANG OLD NEW"),
                   QStringLiteral("Changes the stored word OLD of language LANG into NEW, in its "
                                  "concept.\n") +
                       QString::fromLatin1(Where));
    cl.addOption(conceptOption());
    if (!cl.parse(arguments, 4, 4))
        return 0;
    store::WordChange c = common(cl);
    c.kind = store::WordChange::Kind::Edit;
    c.newWord = cl.positional().at(3);
    const store::WordChangeDone done = store::changeWord(cl.positional().at(0), c);
    // The word given back is the stored one, which may differ from OLD in letter case. If "Haus"
    // is stored, an edit of "haus" into "Haus" finds the two equal and reports that nothing
    // changed.
    if (done.word == c.newWord)
        print(QStringLiteral("concept %1: %2 %3 is written so already; nothing changed")
                  .arg(done.conceptNo)
                  .arg(tagOf(*c.language), quoted(done.word)));
    else
        print(QStringLiteral("concept %1: %2 %3 is now %4")
                  .arg(done.conceptNo)
                  .arg(tagOf(*c.language), quoted(done.word), quoted(c.newWord)));
    return 0;
}

// Takes three arguments, as there is no new word; otherwise it goes the way of runEdit(), with the
// kind set to Remove.
int runRemove(const QStringList& arguments) {
    CommandLine cl(QStringLiteral("remove"),
                   QStringLiteral("remove [--concept N] DICTIONARY LANG WORD"),
                   QStringLiteral("Removes the stored word WORD of language LANG from its "
                                  "concept (the concept's\nnumber stays in use).\n") +
                       QString::fromLatin1(Where));
    cl.addOption(conceptOption());
    if (!cl.parse(arguments, 3, 3))
        return 0;
    store::WordChange c = common(cl);
    c.kind = store::WordChange::Kind::Remove;
    const store::WordChangeDone done = store::changeWord(cl.positional().at(0), c);
    // The number is put in first and the two texts together in one call, so a "%1" inside the word
    // is not taken for a place to fill.
    print(QStringLiteral("concept %1: %2 %3 removed")
              .arg(done.conceptNo)
              .arg(tagOf(*c.language), quoted(done.word)));
    return 0;
}

// Unlike edit and remove, a move needs --concept even when a single concept has the word, so the
// concept it leaves is always named outright.
int runMove(const QStringList& arguments) {
    CommandLine cl(QStringLiteral("move"),
                   QStringLiteral("move DICTIONARY LANG WORD --concept N --to-concept M"),
                   QStringLiteral("Moves the stored word WORD of language LANG from concept N "
                                  "to concept M: one\nin use, or a new one above every number in "
                                  "use (then recorded in maxcon).\n") +
                       QString::fromLatin1(Where));
    cl.addOption(conceptOption());
    cl.addOption({QStringLiteral("to-concept"), QStringLiteral("The concept the word goes to."),
                  QStringLiteral("M")});
    if (!cl.parse(arguments, 3, 3))
        return 0;
    // Asked before common(), so a missing option is reported ahead of an unknown language or a
    // dictionary that is not there.
    if (!cl.isSet(QStringLiteral("concept")) || !cl.isSet(QStringLiteral("to-concept")))
        cl.fail(QStringLiteral("move needs --concept N and --to-concept M"));
    store::WordChange c = common(cl);
    c.kind = store::WordChange::Kind::Move;
    // The same range as for --concept: 1 to 2147483647, the largest int.
    c.toConcept = cl.number(QStringLiteral("to-concept"), 1, std::numeric_limits<int>::max());
    const store::WordChangeDone done = store::changeWord(cl.positional().at(0), c);
    // The concept left comes from the result, the one reached from the option. With a concept 812
    // made for the word, the line ends in "from concept 5 to the new concept 812".
    print(QStringLiteral("%1 %2 moved from concept %3 to %4concept %5")
              .arg(tagOf(*c.language), quoted(done.word))
              .arg(done.conceptNo)
              .arg(done.newConcept ? QStringLiteral("the new ") : QString())
              .arg(c.toConcept));
    return 0;
}

} // namespace tools::db
