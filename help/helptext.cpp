// The help text, line by line. The lines from "IV." on are kept exactly as the dictionary's
// editors wrote them, tabs, trailing spaces and typing slips included; tabs are written as
// escapes so no editor turns them into spaces.
#include "help/helptext.h"

namespace help {

namespace {

// Title, history, partners and editors.
const char16_t* const About[] = {
    u"",
    u"LEXANDOR - European Union terms in six languages: English, German, French, Hungarian, "
    u"Dutch and Polish",
    u"A dictionary of European Constitution, economy, legislation, politics and trade",
    u"",
    u"Lexandor HELP",
    u"",
    // I.
    u"I. History",
    u"",
    u"The first edition of the Lexandor was made in four languages: English, German, French and "
    u"Hungarian.",
    u"It was compiled by a secondary school in cooperation with two partner schools, in a school "
    u"partnership project",
    u"supported by a European Union education programme.",
    u"Its aim was to give students, teachers and translators a reliable collection of the terms "
    u"of European affairs,",
    u"in the subject areas of constitution, economy, legislation, politics and trade.",
    u"Any of its languages can be the starting point of a search.",
    u"",
    u"The second edition extended the dictionary to six languages: Dutch and Polish were added "
    u"when two further",
    u"partner schools joined the work.",
    u"Both editions hold the terms collected and checked by the students and teachers of the "
    u"partner schools.",
    u"",
    u"The dictionary can also be reached online through the home pages of the partner schools.",
    u"",
    u"",
    // II.
    u"II Partners",
    u"",
    u"The coordinating school (Hungary)",
    u"\tcoordinator of the project, compiler of the Hungarian part, publisher of both editions",
    u"\tcontact: through the coordinating school",
    u"",
    u"Partner school of the first edition, German part",
    u"\tcompiler of the German terms",
    u"\tcontact: through the coordinating school",
    u"",
    u"Partner school of the first edition, French part",
    u"\tcompiler of the French terms",
    u"\tcontact: through the coordinating school",
    u"",
    u"Partner school of the second edition, Dutch part",
    u"\tcompiler of the Dutch terms",
    u"\tcontact: through the coordinating school",
    u"",
    u"Partner school of the second edition, Polish part",
    u"\tcompiler of the Polish terms",
    u"\tcontact: through the coordinating school",
    u"",
    u"The English part was compiled by all partner schools together.",
    u"",
    // III.
    u"III. Edition, proofreading",
    u"",
    u"Chief editor: the project coordinator of the coordinating school",
    u"Publisher: the coordinating school",
    u"",
    u"English",
    u"\teditors: the English teachers of the partner schools",
    u"\tproofreading: a native speaker of English",
    u"German",
    u"\teditors: the teachers and students of the partner school for the German part",
    u"\tproofreading: a teacher of German",
    u"French",
    u"\teditors: the teachers and students of the partner school for the French part",
    u"\tproofreading: a teacher of French",
    u"Hungarian",
    u"\teditors: the teachers and students of the coordinating school",
    u"\tproofreading: a teacher of Hungarian",
    u"Dutch",
    u"\teditors: the teachers and students of the partner school for the Dutch part",
    u"\tproofreading: a teacher of Dutch",
    u"Polish",
    u"\teditors: the teachers and students of the partner school for the Polish part",
    u"\tproofreading: a teacher of Polish",
    u"",
    u"Every term was checked by the editors and the proofreader of its language before it was "
    u"taken into the dictionary.",
    u"",
};

// IV. to VII.: downloading, running from CD or installed, adding words, requirements.
const char16_t* const Manual[] = {
    // IV.
    u"IV. Downloading from the Internet and running the Lexandor",
    u"",
    u"1.\tDownload the archived material from the Internet",
    u"2.\tExpand the files to your chosen hard drive",
    u"3.\tTo run: click on „Lexandor. exe”",
    u"4.\tUnder SEARCH LANGUAGE, select the flag representing your language of choice",
    u"5.\tClick on the term for which you wish to search, or write in your desired search word",
    u"6.\tUnder TRANSLATION LANGUAGE click on the flag representing the language into which you "
    u"wish to ",
    u"translate",
    u"7.\tIf you want to know all the compounds of a word existing in the Lexandor, first click on "
    u"COMPOUND ",
    u"TERMS, then write in he word you search",
    u"",
    // V.
    u"V. How to run the Lexandor from CD\t",
    u"",
    u"The Lexandor has been edited in two versions:",
    u"1.\t\tRun from CD (Autorun)",
    u"\t",
    u"\ta/ Insert the Disc into your chosen hard drive",
    u"\t",
    u"\tb/ After about 5-20 seconds - depending on the capacity of your PC - the picture of the "
    u"dictionary ",
    u"will appear",
    u"\t",
    u"\tc/ Under SEARCH LANGUAGE /left/, select the flag representing your language of choice",
    u"\t",
    u"\td/ Click on the term for which you wish to search, or write in your desired search word",
    u"\t",
    u"\t e/ Under TRANSLATION LANGUAGE / right/ click on the flag representing the language into "
    u"which ",
    u"you wish to translate",
    u"\t",
    u"\tf/ If you want to know all the compounds of a word existing in the Lexandor, first click "
    u"on ",
    u"COMPOUND TERMS, then write in he word you search",
    u"",
    u"\tg/ To finish, click on Exit",
    u"",
    u"If your PC does not recognize „Run from CD” then choose",
    u"",
    u"2.\tInstall Software (Copyable)",
    u"\t",
    u"\tInsert the Disc",
    u"\ta/ Click on Install Software and follow the instructions",
    u"\t\t\t\tor",
    u"\tb/ Copy all the files of the Install Software from the disc into your chosen Directory",
    u"",
    u"\tc/ Under SEARCH LANGUAGE, select the flag representing your language of choice",
    u"\t",
    u"\td/ Click on the term for which you wish to search, or write in your desired search word",
    u"\t",
    u"\t e/ Under TRANSLATION LANGUAGE click on the flag representing the language into which "
    u"you ",
    u"wish to translate",
    u"\t",
    u"\tf/ If you want to know all the compounds of a word existing in the Lexandor, first click "
    u"on ",
    u"COMPOUND TERMS, then write in he word you search",
    u"",
    u"\tg/ To finish, click on Exit",
    u"",
    // VI.
    u"VI. Word enlargement and/or new word",
    u"",
    u"You may want to change, to complete the content of words or terms, or, to add new words, "
    u"expressions.",
    u"",
    u"New words",
    u"This is executable with the Install Software - from now COPYABLE- version.",
    u" \ta/ Run the Copyable version",
    u"\tb/ Click on Enlargement in the upper searchfield",
    u"\tc/ Click on New Word",
    u"\td/ Write in the new word into the rubric of the chosen language",
    u"\te/ Click on Save Word .",
    u"\tf/ Repeat the steps under d/ and e/ for all the languages you want to complete",
    u"\t\t(Warning: you can execute these changes in two, three or more languages, not \t\t",
    u"necessarily in six ones .Be careful, don't click unnecessary „Save” on empty lines, this may "
    u"disrupt the ",
    u"conformity of code numbers of the words concerned. Don't click repeatedly on New Word)",
    u"",
    u"Word Enlargement",
    u"\ta/ Run the Copyable version",
    u"\tb/ Click on Enlargement",
    u"\tc/ Choose the flag of the language from which you want to start int he lower searchfield ",
    u"\td/ click on the word - or write it into the rubric of the upper searchfield -you want to "
    u"complete\t\t",
    u"\te/ Click on Save Word at the end of the line",
    u"\tf/ The enlarged word will appear in the columns you have applied.",
    u"",
    u"",
    // VII.
    u"VII.Technical requirements",
    u"",
    u"* Microsoft XP",
    u"* Pc with 300 megahertz or higher processor clock speed recommended; 233 MHz minimum "
    u"required (single or dual ",
    u"processor system); Intel Pentium/Celeron family, or AMD K6/Athlon/Duron family, or "
    u"compatible processor ",
    u"recommended",
    u"* 128 megabytes (MB) of RAM recommended",
    u"* 8 megabytes (MB) of available hard disc place",
    u"* Super VGA (1024x768) or higher-resolution video adapter and monitor",
    u"* CD-ROM or DVD drive",
    u"* Keyboard and Microsoft Mouse or compatible pointing device",
    u"",
};

// Takes the table by reference so that its length N is deduced from the initialiser; a plain
// pointer would lose it. Lines can thus be added or removed without keeping a count or an end
// marker. Commas alone separate the entries: adjacent literals with none between them form one
// line, as the title does, where "Hungarian, " and "Dutch and Polish" are two pieces of one entry.
// A comma forgotten between two lines still compiles, joins them into one and makes N smaller by
// one.
template <std::size_t N> void append(QStringList& out, const char16_t* const (&lines)[N]) {
    // No length is passed, so fromUtf16 reads up to the literal's terminating null, and a null
    // character inside a line would cut it off there. The characters are copied into the QString
    // unchanged: a \t escape arrives as one tab, trailing spaces stay, and u"" becomes an empty
    // string that is still added, which is how blank lines are kept.
    for (const char16_t* line : lines)
        out << QString::fromUtf16(line);
}

} // namespace

// Builds the whole text anew on each call and returns it by value, so a caller can change its list
// without touching the tables or what another caller gets. One table entry gives one list entry,
// with nothing wrapped, trimmed or joined. In section IV, for example, step 6 ends one entry with
// "wish to " and goes on with "translate" in the next, so the two stay separate lines however wide
// the display is.
QStringList helpTextLines() {
    // Local and empty at the start, so a second call gives the same text again rather than the
    // text twice.
    QStringList lines;
    append(lines, About);
    // Adds behind the lines already there and leaves them alone, so another table would need only
    // one more call in its place in the order. This one ends with an empty entry too, which makes
    // the last line of the finished list blank.
    append(lines, Manual);
    // Returning the local by name lets the list be moved or built in place, so the strings are not
    // copied again.
    return lines;
}

} // namespace help
