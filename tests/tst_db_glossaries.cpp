// Glossaries as spreadsheets and translation tools write and read them: headers that name the
// languages by name, files without a header, and the exports other programs read.
#include "tests/support/dbtool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Puts the bytes on disk exactly as given: the file is opened without text mode, so byte order
// marks, carriage returns and invalid UTF-8 in the rows reach the program unchanged. An older file
// of that name is replaced. A failed QVERIFY leaves only this helper; the calling test is marked
// as failed but still runs on. The file is closed when f goes out of scope, so it is complete
// before the program starts.
void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Synonyms on both sides, a concept without German, a backslash, letters beyond ASCII.
const QByteArray Terms = "id\ten\tde\tfr\n"
                         "1\tvalue added tax|VAT\tMehrwertsteuer|MwSt\tTVA\n"
                         "2\tback\\slash\tRück\\strich\t\n"
                         "3\tcustoms union\t\tunion douanière\n"
                         "4\tŁódź\tLodz\tŁódź\n";

// A file that cannot be opened gives a marker text and not an empty array, so a missing export can
// never equal an empty one and the failed comparison shows the reason. QVERIFY cannot be used
// here, because it returns without a value.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

// StarDict's converter of tab-separated lines and its console lookup, from Debian.
const char* const Tabfile = "/usr/lib/stardict-tools/tabfile";

} // namespace

// Most tests follow one path: write a small glossary into a fresh temporary directory, run the
// program on it, then compare the stored words, the exported bytes or the error line. No test
// keeps state in the class and each row gets its own directory, so tests and rows can run in any
// order. Qt calls a slot ending in _data first and then runs its namesake once per row.
class TestDbGlossaries final : public QObject {
    Q_OBJECT

private slots:
    // Headers naming the languages in English or in their own language, any letter case, with
    // or without a code in brackets; the words land in the language named.
    void headersByName_data() {
        // The order of the columns is the order of the << values in each row, and QFETCH finds
        // them by name. A row checks one language only: table and column say where its words are
        // stored, and expected lists them as concept number, colon, words.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("expected");
        // There is no id column here, so the concept gets its number from its place in the file:
        // the single data line becomes concept 1.
        const QByteArray all = "English;Deutsch;Français;Magyar;Nederlands;Polski\n"
                               "court;Gericht;tribunal;bíróság;rechtbank;sąd\n";
        QTest::newRow("own names, French") << all << QStringList() << "fren"
                                           << "FR" << QStringList{"1: tribunal"};
        QTest::newRow("own names, Polish") << all << QStringList() << "pols"
                                           << "PL" << QStringList{"1: sąd"};
        // Round and square brackets both hold a code, and a code with a region, de-AT, agrees with
        // the name German. The id column is present, so the concept keeps its number 5 and is not
        // counted from 1.
        QTest::newRow("English names with codes")
            << QByteArray("id,English (EN),German (de-AT),HUNGARIAN [hu]\n"
                          "5,customs union,Zollunion,vámunió\n")
            << QStringList() << "germ"
            << "DE" << QStringList{"5: Zollunion"};
        // The note column names no language. It is passed over without an error, and the cells
        // after it still go to the right language: douane-unie is the third cell and lands in NL.
        QTest::newRow("names in other case, other columns left out")
            << QByteArray("id\tnote\tdutch\tPOLISH\n7\tx\tdouane-unie\tunia celna\n")
            << QStringList() << "neth"
            << "NL" << QStringList{"7: douane-unie"};
        // The bytes cc a7 are the combining cedilla U+0327 after a plain c, which must match the
        // name spelt with the single letter ç. The literal is split because a hex escape takes in
        // every hex digit that follows, and the a of "ais" is one.
        QTest::newRow("decomposed ç") << QByteArray("English,Franc\xcc\xa7"
                                                    "ais\na,b\n")
                                      << QStringList() << "fren"
                                      << "FR" << QStringList{"1: b"};
        // The list stands in for the header: first column English, second German, third left out
        // by the dash. The first line is therefore data, and court/Gericht becomes concept 1.
        // Names and tags may be mixed in the list.
        QTest::newRow("--columns, no header line")
            << QByteArray("court\tGericht\tx\nduty\tZoll\ty\n")
            << QStringList{"--columns", "en,Deutsch,-"} << "germ"
            << "DE" << QStringList{"1: Gericht", "2: Zoll"};
        // With id in the list the numbers come from the file, so the concepts are 8 and 9 and not
        // 1 and 2.
        QTest::newRow("--columns with id") << QByteArray("8;customs union\n9;tax\n")
                                           << QStringList{"--columns", "id,English"} << "engl"
                                           << "EN" << QStringList{"8: customs union", "9: tax"};
    }
    void headersByName() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, options);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // The name is g.csv in every row although the rows separate their cells by semicolons,
        // commas or tabs. The separator must be found from the text, not from the file's ending.
        write(dir.filePath("g.csv"), text);
        const DbRun r = importIntoNew(dir.filePath("g.csv"), options, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), table, column), expected);
    }

    // Names that do not do: refused in one line, nothing made.
    void headersRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        // A code in brackets has to confirm the name before it. English with de could mean either
        // language, so the cell is refused and neither is picked.
        QTest::newRow("name and code disagree")
            << QByteArray("English (de),French\na,b\n") << QStringList()
            << "the header cell 'English (de)' names two languages";
        // Both cells lead to the same language, and the message quotes the second one, en, where
        // the repetition is met.
        QTest::newRow("a language by name and by tag")
            << QByteArray("English,en\na,b\n") << QStringList()
            << "the header names the language of 'en' twice";
        // A column in another language is no error by itself. The refusal comes when no column is
        // left that the dictionary can hold.
        QTest::newRow("names of other languages")
            << QByteArray("Spanish,Italian\na,b\n") << QStringList()
            << "the header names none of the languages";
        // The id entry is accepted and the message quotes Klingon alone. An unknown name in the
        // option is an error, while an unknown name in a header line is skipped.
        QTest::newRow("--columns names no language")
            << QByteArray("a,b\n") << QStringList{"--columns", "id,Klingon"}
            << "'Klingon' in --columns is none of id, -";
    }
    void headersRefused() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QTemporaryDir dir;
        write(dir.filePath("g.csv"), text);
        const DbRun r = importIntoNew(dir.filePath("g.csv"), options, dir.path());
        QCOMPARE(r.exitCode, 2);
        // The row holds only part of the line, so contains is used; the count of line feeds below
        // makes sure that nothing else was printed with it.
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY(!QFile::exists(dir.filePath("d.mdb")));
    }

    // The glossaries of translation tools: every pair of synonyms on a line of its own, no
    // header, no id; concepts without one of the languages left out.
    void lineGlossaries_data() {
        // The expected value is the whole file, so a header line, a byte order mark or a changed
        // order of lines would fail the row.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("expected");
        // Concept 1 has two words on each side and gives 2 x 2 = 4 lines, with the German words
        // running fastest. Concept 3 has no German and gives none, so six lines remain. The
        // backslash is written as it is; in this literal two backslashes stand for one.
        QTest::newRow("OmegaT, en to de")
            << QStringList{"--format", "omegat", "--languages", "en,de"}
            << QByteArray("value added tax\tMehrwertsteuer\nvalue added tax\tMwSt\n"
                          "VAT\tMehrwertsteuer\nVAT\tMwSt\nback\\slash\tRück\\strich\n"
                          "Łódź\tLodz\n");
        // The order of the languages on the command line sets the direction: French is now the
        // source and comes first. Concept 2 has no French and drops out, although it has English.
        QTest::newRow("OmegaT, fr to en")
            << QStringList{"--format", "omegat", "--languages", "fr,en"}
            << QByteArray("TVA\tvalue added tax\nTVA\tVAT\nunion douanière\tcustoms union\n"
                          "Łódź\tŁódź\n");
        // Each English word has one line here, with its translations joined by a semicolon and a
        // space. A backslash is doubled in the file, unlike in the OmegaT export, because this
        // format uses it for escapes such as \n.
        QTest::newRow("tabfile, en to de")
            << QStringList{"--format", "tab", "--languages", "en,de"}
            << QByteArray("value added tax\tMehrwertsteuer; MwSt\nVAT\tMehrwertsteuer; MwSt\n"
                          "back\\\\slash\tRück\\\\strich\nŁódź\tLodz\n");
        // With two target languages each part carries its code, and the parts are joined by a
        // backslash and the letter n, not by a real line feed, which would end the entry. A
        // concept needs only one of the targets: back\slash has no French part and customs union
        // no German one.
        QTest::newRow("tabfile, en to de and fr")
            << QStringList{"--format", "tab", "--languages", "en,de,fr"}
            << QByteArray("value added tax\tde: Mehrwertsteuer; MwSt\\nfr: TVA\n"
                          "VAT\tde: Mehrwertsteuer; MwSt\\nfr: TVA\n"
                          "back\\\\slash\tde: Rück\\\\strich\n"
                          "customs union\tfr: union douanière\n"
                          "Łódź\tde: Lodz\\nfr: Łódź\n");
    }
    void lineGlossaries() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        write(dir.filePath("terms.tsv"), Terms);
        QCOMPARE(runDb({"import", "--create", "d.mdb", "terms.tsv"}, dir.path()).exitCode, 0);
        const DbRun r =
            runDb(QStringList{"export"} + options + QStringList{"d.mdb", "g.txt"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(read(dir.filePath("g.txt")), expected);
    }

    // StarDict's own converter makes a dictionary of the tabfile export in which its console
    // lookup finds every headword with its translations, backslash and line break as meant.
    void starDictReadsTheTabfile() {
        // Both programs are needed, the converter to build the dictionary and sdcv to query it, so
        // the test is skipped when either is absent.
        if (!QFile::exists(Tabfile) || QStandardPaths::findExecutable("sdcv").isEmpty())
            QSKIP("StarDict's tabfile or sdcv is not installed (Debian: stardict-tools, sdcv)");
        QTemporaryDir dir;
        write(dir.filePath("terms.tsv"), Terms);
        QCOMPARE(runDb({"import", "--create", "d.mdb", "terms.tsv"}, dir.path()).exitCode, 0);
        QVERIFY(QDir(dir.path()).mkdir("dict"));
        const DbRun r = runDb(
            {"export", "--format", "tab", "--languages", "en,de,fr", "d.mdb", "dict/terms.tab"},
            dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QProcess convert;
        convert.setWorkingDirectory(dir.filePath("dict"));
        convert.start(QString::fromLatin1(Tabfile), {"terms.tab"});
        QVERIFY(convert.waitForFinished(60000));
        QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());
        // The export is removed once converted, so the lookups below can be answered only from
        // what the converter made.
        QVERIFY(QFile::remove(dir.filePath("dict/terms.tab")));
        // These are the texts after the escapes are undone: a real line feed between the languages
        // and a single backslash, where the exported file holds \n and two backslashes.
        const QList<std::pair<QString, QString>> lookups = {
            {"value added tax", "de: Mehrwertsteuer; MwSt\nfr: TVA"},
            {"VAT", "de: Mehrwertsteuer; MwSt\nfr: TVA"},
            {"back\\slash", "de: Rück\\strich"},
            {"customs union", "fr: union douanière"},
            {"Łódź", "de: Lodz\nfr: Łódź"},
        };
        for (const auto& [word, translation] : lookups) {
            QProcess sdcv;
            // The options make sdcv ask no questions (-n), match the whole word without fuzzy
            // search (-e) and answer in JSON (-j). Without -e a similar headword could hide a
            // missing one.
            sdcv.start("sdcv", {"--data-dir", dir.filePath("dict"), "-n", "-e", "-j", word});
            QVERIFY(sdcv.waitForFinished(60000));
            const QJsonArray hits = QJsonDocument::fromJson(sdcv.readAllStandardOutput()).array();
            // Exactly one hit is required: none means the headword was lost, and two would mean it
            // was entered twice.
            QVERIFY2(hits.size() == 1, qPrintable(word));
            QCOMPARE(hits.at(0)[QLatin1String("word")].toString(), word);
            QCOMPARE(hits.at(0)[QLatin1String("definition")].toString().trimmed(), translation);
        }
    }

    // OmegaT's own glossary reader (the one its Glossary pane uses, run headless) takes every
    // pair of the export, words with quotes, backslashes, '#' and letters beyond ASCII too.
    void omegaTReadsEveryPair() {
        const QString jar = QStringLiteral("/usr/share/omegat/OmegaT.jar");
        const QString java = QStandardPaths::findExecutable("java");
        if (!QFile::exists(jar) || java.isEmpty())
            QSKIP("OmegaT or Java is not installed (Debian: omegat, default-jdk-headless)");
        QTemporaryDir dir;
        // The English cell of concept 3 is a quoted field: the outer quotes enclose it and each
        // doubled quote inside stands for one, so the word is "four freedoms" with its quotes. The
        // German cell does not begin with a quote, so its quotes are plain characters.
        write(dir.filePath("terms.tsv"), "id\ten\tde\n"
                                         "1\tvalue added tax|VAT\tMehrwertsteuer|MwSt\n"
                                         "2\t#1 priority\t#1-Priorität\n"
                                         "3\t\"\"\"four freedoms\"\"\"\tvier \"Freiheiten\"\n"
                                         "4\tback\\slash\tRück\\strich\n"
                                         "5\tŁódź region\tWoiwodschaft Łódź\n");
        QCOMPARE(runDb({"import", "--create", "d.mdb", "terms.tsv"}, dir.path()).exitCode, 0);
        QVERIFY(QDir(dir.path()).mkpath("project/glossary"));
        const DbRun r = runDb({"export", "--format", "omegat", "--languages", "en,de", "d.mdb",
                               "project/glossary/glossary.txt"},
                              dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QProcess reader;
        // Java is given a source file and compiles it on the fly, with OmegaT's jar on the class
        // path for the classes it uses. The path is built from LEXANDOR_SOURCE_DIR, which must be
        // set for the file to be found.
        reader.start(
            java, {"-cp", jar,
                   qEnvironmentVariable("LEXANDOR_SOURCE_DIR") + "/tests/support/ReadGlossary.java",
                   dir.filePath("project/glossary/glossary.txt")});
        QVERIFY(reader.waitForFinished(120000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        // The source #1 priority comes back with a space in front, since OmegaT takes a line that
        // starts with # as a comment; the German #1-Priorität is not at the start of a line and
        // has none. Concept 1 gives four pairs, the others one each. The list is in parentheses
        // because the macro would otherwise split it at its commas.
        QCOMPARE(
            QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            (QStringList{"value added tax\tMehrwertsteuer\t", "value added tax\tMwSt\t",
                         "VAT\tMehrwertsteuer\t", "VAT\tMwSt\t", " #1 priority\t#1-Priorität\t",
                         "\"four freedoms\"\tvier \"Freiheiten\"\t", "back\\slash\tRück\\strich\t",
                         "Łódź region\tWoiwodschaft Łódź\t"}));
    }

    // A name that tells no format, and a glossary without its two languages: refused.
    void glossaryRefusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // No --format is given, so the format has to come from the file name, and .txt could be
        // more than one of them.
        QTest::newRow(".txt") << QStringList{"d.mdb", "g.txt"}
                              << "name it .tbx, .csv, .tsv or .tab (TSV), or give --format";
        QTest::newRow("OmegaT of three languages")
            << QStringList{"--format", "omegat", "--languages", "en,de,fr", "d.mdb", "g.txt"}
            << "--format omegat needs --languages SOURCE,TARGET";
        // Without --languages there is no pair to write. The message is the one of the row above,
        // so its beginning is enough here.
        QTest::newRow("OmegaT of all")
            << QStringList{"--format", "omegat", "d.mdb", "g.txt"} << "--format omegat needs";
        // The tabfile format takes more than two languages, unlike OmegaT's, but needs a headword
        // language and at least one for the translations.
        QTest::newRow("tabfile of one")
            << QStringList{"--format", "tab", "--languages", "en", "d.mdb", "g.txt"}
            << "--format tab needs two languages or more";
    }
    void glossaryRefusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        write(dir.filePath("terms.tsv"), Terms);
        // A good dictionary is made first, so the refusal below can come only from the export's
        // arguments.
        QCOMPARE(runDb({"import", "--create", "d.mdb", "terms.tsv"}, dir.path()).exitCode, 0);
        const DbRun r = runDb(QStringList{"export"} + arguments, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath("g.txt")));
    }

    // Files refused with the message that fits them.
    void importRefusals_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty .tbx") << "e.tbx" << QByteArray() << "e.tbx: the file is empty";
        // A file of nothing but white space counts as empty and gets the same message, not an XML
        // parser's error.
        QTest::newRow("blank .tbx") << "e.tbx" << QByteArray(" \n\n") << "e.tbx: the file is empty";
        // The byte e9 begins a longer sequence in UTF-8, but the plain letter c follows. The cell
        // is counted with the id as 1, so French is cell 3, and the encoding suggested fits the
        // language of that column. The literal is split because c is also a hex digit.
        QTest::newRow("French in windows-1252")
            << "f.csv"
            << QByteArray("id,en,fr\n1,decision,d\xe9"
                          "cision\n")
            << "f.csv:2: not UTF-8 (byte 0xe9 in cell 3); name the file's encoding, e.g. "
               "--encoding windows-1252";
        // The same mistake in a Polish column leads to another suggestion, windows-1250, which has
        // the Polish letters.
        QTest::newRow("Polish in windows-1250")
            << "p.csv"
            << QByteArray("id,en,pl\n1,court,s\xb9"
                          "d\n")
            << "p.csv:2: not UTF-8 (byte 0xb9 in cell 3); name the file's encoding, e.g. "
               "--encoding windows-1250";
        // The bad byte is in the header itself, before any column has a known language, so both
        // encodings are offered with the regions they serve.
        QTest::newRow("header not UTF-8")
            << "h.csv"
            << QByteArray("id,en,Fran\xe7"
                          "ais\n")
            << "e.g. --encoding windows-1252 (Western European) or windows-1250 (Central "
               "European)";
    }
    void importRefusals() {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        write(dir.filePath(file), text);
        const DbRun r = importIntoNew(dir.filePath(file), {}, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
    }

    // Cells as a translator's files hold them: what lands in the dictionary and what the
    // summary says of it.
    void cellsAsWritten_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected"); // engl by concept
        QTest::addColumn<QString>("summary");
        // In concept 1 text follows the closing quote, so the cell is no quoted field and keeps
        // its quotes. In concept 2 the quotes enclose the whole cell: they are taken off, and the
        // doubled one inside becomes one, giving a"b.
        QTest::newRow("TSV cell beginning with a quote")
            << "q.tsv" << QByteArray("id\ten\n1\t\"four freedoms\" (informal)\n2\t\"a\"\"b\"\n")
            << QStringList{"1: \"four freedoms\" (informal)", "2: a\"b"} << "concepts: 2";
        // The bytes c2 a0 are a no-break space. Within article 3 it becomes a plain space and is
        // counted; in front of tax it is trimmed away like any outer space and is not, so the
        // summary says 1 and not 2.
        QTest::newRow("no-break space within a word")
            << "n.tsv"
            << QByteArray("id\ten\n1\tarticle\xc2\xa0"
                          "3\n2\t\xc2\xa0"
                          "tax\n")
            << QStringList{"1: article 3", "2: tax"}
            << "spaces: 1 words held no-break or other wide spaces, kept as plain spaces";
        // The apostrophe is dropped only before a character that could start a formula, here = and
        // -. Before the q of 'quoted' it belongs to the word and stays.
        QTest::newRow("formula guard of a CSV cell")
            << "g.csv" << QByteArray("id,en\n1,'=1+2\n2,'-ism\n3,'quoted'\n")
            << QStringList{"1: =1+2", "2: -ism", "3: 'quoted'"} << "concepts: 3";
    }
    void cellsAsWritten() {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QFETCH(QString, summary);
        QTemporaryDir dir;
        write(dir.filePath(file), text);
        const DbRun r = importIntoNew(dir.filePath(file), {}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(summary), qPrintable(r.out));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), "engl", "EN"), expected);
    }

    // A CSV export guards the cells a spreadsheet would run as formulas; TSV and the import back
    // keep the words as they are.
    void formulaLikeCells() {
        QTemporaryDir dir;
        write(dir.filePath("f.tsv"), "id\ten\tde\n1\t=1+2\t+49\n2\t@SUM(A1)\t-ism|a=b\n");
        QCOMPARE(runDb({"import", "--create", "d.mdb", "f.tsv"}, dir.path()).exitCode, 0);
        QCOMPARE(runDb({"export", "d.mdb", "o.csv"}, dir.path()).exitCode, 0);
        QCOMPARE(runDb({"export", "d.mdb", "o.tsv"}, dir.path()).exitCode, 0);
        // The guard is set once per cell, at its start: -ism|a=b gets one apostrophe, and the =
        // inside needs none. The CSV file also has a byte order mark and CRLF line ends, and a
        // column for each language even where all its cells are empty.
        QCOMPARE(read(dir.filePath("o.csv")),
                 QByteArray("\xEF\xBB\xBFid,en,de,fr,hu,nl,pl\r\n1,'=1+2,'+49,,,,\r\n"
                            "2,'@SUM(A1),'-ism|a=b,,,,\r\n"));
        QCOMPARE(read(dir.filePath("o.tsv")),
                 QByteArray("id\ten\tde\tfr\thu\tnl\tpl\n1\t=1+2\t+49\t\t\t\t\n"
                            "2\t@SUM(A1)\t-ism|a=b\t\t\t\t\n"));
        // The guarded file is read back into a second dictionary. The words must come out without
        // the added apostrophes, or each round trip would change them.
        QCOMPARE(runDb({"import", "--create", "back.mdb", "o.csv"}, dir.path()).exitCode, 0);
        QCOMPARE(wordsByConcept(dir.filePath("back.mdb"), "engl", "EN"),
                 (QStringList{"1: =1+2", "2: @SUM(A1)"}));
        QCOMPARE(wordsByConcept(dir.filePath("back.mdb"), "germ", "DE"),
                 (QStringList{"1: +49", "2: -ism|a=b"}));
    }

    // A carriage return within a stored word (another program wrote it) reaches an XML reader
    // as it is: written as a character reference, which XML does not turn into a line feed.
    void carriageReturnInTbx() {
        QTemporaryDir dir;
        write(dir.filePath("t.tsv"), "id\ten\n1\tplaceholder\n");
        QCOMPARE(runDb({"import", "--create", "d.mdb", "t.tsv"}, dir.path()).exitCode, 0);
        {
            // The inner block ends the life of the query and the database object before
            // removeDatabase is called; Qt warns of a connection still in use otherwise. Closing
            // it also frees the file for the export that follows.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "cr");
            db.setDatabaseName(dir.filePath("d.mdb"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("UPDATE engl SET EN = 'line one' || char(13) || char(10) || 'two'"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cr"));
        QCOMPARE(runDb({"export", "d.mdb", "o.tbx"}, dir.path()).exitCode, 0);
        QProcess xmllint;
        xmllint.start("xmllint", {"--xpath", "string(//term)", dir.filePath("o.tbx")});
        QVERIFY(xmllint.waitForFinished(60000));
        // A raw CR LF in the XML would be read as one line feed and give "line one", line feed,
        // "two". Both characters must survive here. The last line feed is added by xmllint after
        // the value.
        QCOMPARE(xmllint.readAllStandardOutput(), QByteArray("line one\r\ntwo\n"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after the class because the class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDbGlossaries)
#include "tst_db_glossaries.moc"
