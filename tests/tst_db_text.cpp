// lexandor-db and text that is not what a term should be: control characters, bytes that are no
// UTF-8, terms far too long, old line ends, UTF-16 files; and what it says when a file cannot be
// written or read. The real program on real files.
#include "tests/support/dbtool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The QVERIFY and QCOMPARE here return from this helper alone, so a caller goes on after a
// failure, though the test is already marked as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Runs SQL on the SQLite file as another program would: bytes as the statement gives them.
void execSql(const QString& path, const QString& sql) {
    // A fresh UUID as connection name keeps this connection apart from any other in the process,
    // since addDatabase replaces a connection of the same name.
    const QString name = QUuid::createUuid().toString();
    {
        // db and q must be gone before removeDatabase is called, or Qt warns that the connection
        // is still in use; the inner block ends their lives in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(name);
}

// A dictionary in `dir` whose concept 1 holds `en` and `de` as these bytes, written by another
// program (X'..' as text, unchecked), and a concept 2 of plain words.
QString dictionaryHolding(const QString& dir, const QByteArray& en, const QByteArray& de) {
    // Tests name this file as d.mdb in their arguments, so the name must stay. Whatever the ending
    // says, it is an SQLite file, which is why execSql can open it.
    const QString path = QDir(dir).filePath(QStringLiteral("d.mdb"));
    writeFile(QDir(dir).filePath(QStringLiteral("plain.csv")),
              "id,en,de\n1,one,eins\n2,two,zwei\n");
    // QVERIFY cannot stand here: it expands to a bare return, and this function returns a string.
    // A failed import is only warned about and shows up in the checks that follow.
    if (runDb({"import", "--create", "d.mdb", "plain.csv"}, dir).exitCode != 0)
        qWarning("cannot make %s", qPrintable(path));
    // Hex keeps quotes and control bytes out of the SQL text: "bell\x07word" becomes
    // X'62656c6c07776f7264'. The cast changes the blob's type to text and leaves its bytes as they
    // are, so ill-formed UTF-8 gets in too. connect holds the concept number.
    execSql(path, QStringLiteral("UPDATE engl SET EN = CAST(X'%1' AS TEXT) WHERE connect = 1")
                      .arg(QString::fromLatin1(en.toHex())));
    execSql(path, QStringLiteral("UPDATE germ SET DE = CAST(X'%1' AS TEXT) WHERE connect = 1")
                      .arg(QString::fromLatin1(de.toHex())));
    return path;
}

// Whether the text holds a control character other than the tab and line feed that separate
// what the program prints.
bool holdsControl(const QString& text) {
    // Other_Control covers U+0000 to U+001F, U+007F and the C1 range U+0080 to U+009F, so a
    // carriage return in the output counts as a control character as well.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n')
            return true;
    return false;
}

// A TBX file of one entry with an English term of `length` letters (or the text `term`, where
// "%" stands for them), and one of ordinary words.
QByteArray tbxWithTerm(qsizetype length, const QByteArray& term = "%") {
    // The term goes in unescaped, so it may bring markup of its own: "one<!--%--> word" with
    // length 4 gives "one<!--aaaa--> word". Entry 1 also has the German "lang", and entry 2 is
    // there to show that reading goes on after a term that was left out.
    QByteArray text = term;
    text.replace("%", QByteArray(length, 'a'));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\"><text><body>\n"
           "<termEntry id=\"1\"><langSet xml:lang=\"en\"><tig><term>" +
           text +
           "</term></tig></langSet><langSet xml:lang=\"de\"><tig><term>lang</term></tig>"
           "</langSet></termEntry>\n"
           "<termEntry id=\"2\"><langSet xml:lang=\"en\"><tig><term>short</term></tig>"
           "</langSet><langSet xml:lang=\"de\"><tig><term>kurz</term></tig></langSet>"
           "</termEntry>\n</body></text></martif>\n";
}

// A small file system mounted for the test's life (the suite runs as root), to fill up.
class SmallDisk final {
public:
    // The directory is made whether or not the mount succeeds, so callers can list it either way;
    // they must ask mounted() before they rely on the size limit.
    SmallDisk(const QString& dir, const char* size) : m_dir(dir) {
        QDir().mkpath(dir);
        m_mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0,
                            (QByteArray("size=") + size).constData()) == 0;
    }
    ~SmallDisk() {
        // Only what this object mounted is unmounted; after a failed mount there is just a plain
        // directory, left to the owner of the parent directory.
        if (m_mounted)
            ::umount(QFile::encodeName(m_dir).constData());
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_dir;
    bool m_mounted = false;
};

} // namespace

// Qt Test calls each _data slot first and then the slot of the same name once per row. Each test
// makes its own temporary directory and runs the program inside it, so file names in arguments are
// relative, messages show them that way, and no test depends on files of another.
class TestDbText final : public QObject {
    Q_OBJECT

private slots:
    // Control characters a file brought in are read as white space, counted and placed; the
    // rest of the word is kept.
    void importReadsControlCharactersAsSpaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("place");
        QTest::newRow("CSV, a bell")
            << "c.csv" << QByteArray("id,en,de\n1,bell\x07word,Glocke\n") << "c.csv:2";
        // Three control characters sit in this one word, yet the message expects 1: words are
        // counted, not characters. Only the control characters turn into spaces; the "]0;" and
        // "[2J" around them are ordinary text.
        QTest::newRow("CSV, terminal escapes")
            << "c.csv" << QByteArray("id,en,de\n1,\x1b]0;bell\x07word\x1b[2J,Glocke\n")
            << "c.csv:2";
        QTest::newRow("TSV, C1 control")
            << "c.tsv" << QByteArray("# a comment\nid\ten\tde\n1\tbell\xC2\x9Bword\tGlocke\n")
            << "c.tsv:3";
        // The file's bytes hold no control character here; it appears only once the XML parser
        // resolves the reference, so the check has to work on the parsed text. In TBX the place is
        // the entry and its id, not a line.
        QTest::newRow("TBX, C1 control by reference")
            << "c.tbx"
            << QByteArray("<martif type=\"TBX\"><text><body><termEntry id=\"1\">"
                          "<langSet xml:lang=\"en\"><tig><term>bell&#x9b;word</term></tig>"
                          "</langSet><langSet xml:lang=\"de\"><tig><term>Glocke</term></tig>"
                          "</langSet></termEntry></body></text></martif>")
            << "c.tbx, entry 1 (id 1)";
    }
    void importReadsControlCharactersAsSpaces() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, place);
        QTemporaryDir dir;
        writeFile(dir.filePath(name), content);
        const DbRun r = runDb({"import", "--create", "d.mdb", name}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList words = wordsByConcept(dir.filePath("d.mdb"), "engl", "EN");
        // The size is checked first because the lines below read at(0), which must not be called
        // on an empty list.
        QCOMPARE(words.size(), 1);
        QVERIFY2(!holdsControl(words.at(0)), qPrintable(words.at(0)));
        // contains is used, not equality, because the word comes with its concept number in front
        // and, in the escape row, with other text around it.
        QVERIFY2(words.at(0).contains("bell word"), qPrintable(words.at(0)));
        QVERIFY2(r.out.contains("changed: 1 words held control characters, read as spaces (the "
                                "first at " +
                                place + ")"),
                 qPrintable(r.out));
    }

    // What another program stored, control characters included, reaches no terminal raw:
    // every command shows them as \xHH.
    void controlCharactersNeverReachTheTerminal_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lookup") << QStringList{"lookup", "d.mdb", "en", "%PWNED"}
                                << "\\x1B]0;PWNED\\x07\\x1B[2J";
        // The stored bytes C2 9B are valid UTF-8 for one character, so one escape, \x9B, is
        // expected and not one for each byte. The tab in front shows that the word stands among
        // the translations.
        QTest::newRow("lookup --to")
            << QStringList{"lookup", "--to", "de", "d.mdb", "en", "%PWNED"} << "\tGlo\\x9Bcke";
        QTest::newRow("check") << QStringList{"check", "d.mdb"}
                               << "engl row 1, concept 1: '\\x1B]0;PWNED\\x07\\x1B[2J'";
        // Here the escape sequence comes from the command line and not from the dictionary:
        // arguments repeated in an error message need the same treatment as stored words.
        QTest::newRow("a message") << QStringList{"lookup", "d.mdb", "e\x1b[2J", "a"}
                                   << "'e\\x1B[2J' is none of the languages";
    }
    void controlCharactersNeverReachTheTerminal() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        // The German literal is split because a hex escape takes in every hex digit after it: in
        // "\x9Bcke" the c would become part of the escape.
        dictionaryHolding(dir.path(), "\x1b]0;PWNED\x07\x1b[2J",
                          "Glo\xC2\x9B"
                          "cke");
        const DbRun r = runDb(arguments, dir.path());
        // Both streams are checked together because results and error messages may go to different
        // ones. The exit code is left out, since the rows do not end alike: check gives 1 when it
        // finds bad text.
        QVERIFY2(!holdsControl(r.out) && !holdsControl(r.err), qPrintable(r.out + r.err));
        QVERIFY2((r.out + r.err).contains(shown), qPrintable(r.out + r.err));
    }

    // A TBX export is well-formed XML whatever the words hold: what XML 1.0 cannot hold is
    // written as a space, counted and placed.
    void tbxExportHoldsOnlyWhatXmlCan_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("TBX 2008") << "tbx"
                                  << "d.mdb";
        QTest::newRow("TBX v3") << "tbx3"
                                << "d.mdb";
        // The words are the same as in the rows above; only the dictionary's name holds a BEL. The
        // export must still parse, and the name must not add to the count of 2 words.
        QTest::newRow("a control character in the file's name") << "tbx"
                                                                << "d\x07.mdb";
    }
    void tbxExportHoldsOnlyWhatXmlCan() {
        QFETCH(QString, format);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // One control character in each language gives the 2 words the message counts, with the
        // English one first.
        const QString path = dictionaryHolding(dir.path(), "bell\x07word",
                                               "Glo\x1b"
                                               "cke");
        // dictionaryHolding makes d.mdb; the file is renamed only for the row that wants another
        // name, as the first half of the condition cuts the rename short otherwise.
        QVERIFY(name == "d.mdb" || QFile::rename(path, dir.filePath(name)));
        const DbRun r = runDb({"export", "--format", format, name, "x.tbx"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains("changed: 2 words held control characters TBX cannot hold, "
                                "written as spaces (the first: concept 1 (en))"),
                 qPrintable(r.out));
        QFile file(dir.filePath("x.tbx"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList terms;
        // atEnd() also becomes true on a parse error, so this loop ends on malformed XML too, and
        // only the hasError() check after it tells the two apart. readElementText reads up to the
        // end of the term and reports an error if it meets a child element.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"term")
                terms << xml.readElementText();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Terms come in document order, concept by concept and English before German. Each control
        // character has become exactly one space, and the plain words of concept 2 are unchanged.
        QCOMPARE(terms, (QStringList{"bell word", "Glo cke", "two", "zwei"}));
    }

    // check names the words that are no UTF-8 and those holding control characters by table,
    // row and concept; the export says what it changed.
    void checkFindsBadText() {
        QTemporaryDir dir;
        // E4 BC begins a three-byte UTF-8 sequence whose third byte is missing, because "d" is no
        // continuation byte. The German word is valid UTF-8 but holds a BEL, so each word falls
        // under one finding only.
        dictionaryHolding(dir.path(),
                          "b\xE4\xBC"
                          "d",
                          "Glo\x07"
                          "cke");
        const DbRun r = runDb({"check", "d.mdb"}, dir.path());
        // Exit code 1 means that check ran and found something; commands that fail in the other
        // tests here give 2.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains("words that are not UTF-8 (English): 1\n"
                                "    engl row 1, concept 1: 'b\\xE4\\xBCd'"),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains("words holding control characters (German): 1\n"
                                "    germ row 1, concept 1: 'Glo\\x07cke'"),
                 qPrintable(r.out));
        // Bad text does not stop an export: it succeeds and reports the change. Only the English
        // word counts here, since a BEL is valid UTF-8.
        const DbRun e = runDb({"export", "d.mdb", "x.csv"}, dir.path());
        QVERIFY2(e.exitCode == 0, qPrintable(e.err));
        QVERIFY2(e.out.contains("changed: 1 words were not UTF-8 in the dictionary, written with "
                                "U+FFFD for each bad byte (the first: concept 1 (en)"),
                 qPrintable(e.out));
    }

    // A word that is no UTF-8 reads the same in the hit list and among the translations, as the
    // export writes it.
    void illFormedWordReadsOneWay() {
        QTemporaryDir dir;
        // Three kinds of bad UTF-8 between plain letters: E4 BC lacks its third byte, F0 9F 98
        // lacks its fourth, and C0 AF is an overlong form that UTF-8 forbids. Decoders can differ
        // in how many replacement characters they write for these, so such a word shows up two
        // ways of reading.
        const QByteArray bytes("x\xE4\xBCy\xF0\x9F\x98z\xC0\xAF");
        // Both languages get the same bytes, so the hit and its translation can be compared
        // directly.
        dictionaryHolding(dir.path(), bytes, bytes);
        const DbRun r = runDb({"lookup", "--to", "de", "d.mdb", "en", "x"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A line of lookup --to is the word, a tab and the translation; trimmed() takes off the
        // line end, which would otherwise stay on the second half.
        const QStringList halves = r.out.trimmed().split(u'\t');
        QCOMPARE(halves.size(), 2);
        QCOMPARE(halves.at(1), halves.at(0));
        QCOMPARE(halves.at(0), QString::fromUtf8(bytes));
        QCOMPARE(runDb({"export", "d.mdb", "x.tsv"}, dir.path()).exitCode, 0);
        QFile tsv(dir.filePath("x.tsv"));
        QVERIFY(tsv.open(QIODevice::ReadOnly));
        // The English and German columns stand side by side in the export, so the word, a tab and
        // the word again must appear, decoded just as lookup printed it.
        QVERIFY(QString::fromUtf8(tsv.readAll()).contains(halves.at(0) + u'\t' + halves.at(0)));
    }

    // A term longer than a word can be is left out, counted; never stored cut or as NULL.
    void overlongTermsAreLeftOut_data() {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("kept");
        // These first two rows fix the limit from both sides: 4000 characters are still a word,
        // 4001 are not. The large rows are 3,145,728 and 20,971,520 letters.
        QTest::newRow("4000: a word") << qsizetype{4000} << true;
        QTest::newRow("4001") << qsizetype{4001} << false;
        QTest::newRow("3 MiB, read in pieces") << (qsizetype{3} << 20) << false;
        QTest::newRow("20 MiB, read as a whole") << (qsizetype{20} << 20) << false;
    }
    void overlongTermsAreLeftOut() {
        QFETCH(qsizetype, length);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        writeFile(dir.filePath("t.tbx"), tbxWithTerm(length));
        const DbRun r = runDb({"import", "--create", "d.mdb", "t.tbx"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString path = dir.filePath("d.mdb");
        QCOMPARE(sqliteRows(path, "SELECT count(*) FROM engl WHERE EN IS NULL"),
                 QList<QStringList>{{"0"}});
        // The term is made of ASCII letters, so characters and bytes come to the same number. The
        // 5 for concept 2 is the length of "short".
        const QList<QStringList> lengths =
            sqliteRows(path, "SELECT connect, length(EN) FROM engl ORDER BY connect");
        if (kept) {
            QCOMPARE(lengths, (QList<QStringList>{{"1", "4000"}, {"2", "5"}}));
            QVERIFY2(!r.out.contains("longer than"), qPrintable(r.out));
        } else {
            // Concept 1 has no English row at all, neither cut nor empty, while entry 2 after it
            // is still read.
            QCOMPARE(lengths, (QList<QStringList>{{"2", "5"}}));
            QVERIFY2(r.out.contains("skipped: 1 words longer than 4000 characters (the first at "
                                    "t.tbx, entry 1 (id 1))"),
                     qPrintable(r.out));
        }
    }

    // In a CSV cell too: the synonym too long is left out, the others kept.
    void overlongSynonymIsLeftOut() {
        QTemporaryDir dir;
        writeFile(dir.filePath("c.csv"),
                  "id,en,de\n1,short|" + QByteArray(4001, 'a') + ",kurz\n2,two,zwei\n");
        const DbRun r = runDb({"import", "--create", "d.mdb", "c.csv"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), "engl", "EN"),
                 (QStringList{"1: short", "2: two"}));
        QVERIFY2(r.out.contains("skipped: 1 words longer than 4000 characters (the first at "
                                "c.csv:2)"),
                 qPrintable(r.out));
    }

    // However long a term is, reading it takes no more memory than a term's worth: the import
    // runs with its data (heap) limited to the term's size and a little more.
    void anOverlongTermTakesLittleMemory_data() {
        QTest::addColumn<QByteArray>("term");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QStringList>("words");
        const QStringList skipped{"2: short"};
        // Here and in the CDATA row the letters are the term's own text, so the term is too long
        // and only concept 2 keeps an English word.
        QTest::newRow("text") << QByteArray("%") << "UTF-8" << skipped;
        QTest::newRow("CDATA") << QByteArray("<![CDATA[%]]>") << "UTF-8" << skipped;
        // A comment is no part of the term's text: "one" and " word" join to "one word", which is
        // short and must be kept, however long the comment between them is.
        QTest::newRow("a comment in it")
            << QByteArray("one<!--%--> word") << "UTF-8" << QStringList{"1: one word", "2: short"};
        QTest::newRow("a processing instruction in it")
            << QByteArray("one<?note %?> word") << "UTF-8"
            << QStringList{"1: one word", "2: short"};
        QTest::newRow("UTF-16") << QByteArray("%") << "UTF-16" << skipped;
        QTest::newRow("UTF-16, a comment in it")
            << QByteArray("one<!--%--> word") << "UTF-16" << QStringList{"1: one word", "2: short"};
    }
    void anOverlongTermTakesLittleMemory() {
        QFETCH(QByteArray, term);
        QFETCH(QString, encoding);
        QFETCH(QStringList, words);
        QTemporaryDir dir;
        // 64 MiB, or 67,108,864 bytes; the memory limit below is worked out from it.
        constexpr qsizetype Term = qsizetype{64} << 20;
        if (encoding == "UTF-16") { // big-endian with a BOM
            // Each letter takes two bytes in UTF-16, so half the letters give a term of the same
            // 64 MiB in the file. The XML declaration is changed to agree with the bytes.
            const QString text = QString::fromUtf8(tbxWithTerm(Term / 2, term))
                                     .replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
            QByteArray bytes("\xFE\xFF");
            bytes.reserve(2 + 2 * text.size());
            // The high byte goes first, to match the mark FE FF: "a", U+0061, is written as 00 61.
            for (const QChar c : text)
                bytes.append(static_cast<char>(c.unicode() >> 8))
                    .append(static_cast<char>(c.unicode() & 0xFF));
            writeFile(dir.filePath("t.tbx"), bytes);
        } else {
            writeFile(dir.filePath("t.tbx"), tbxWithTerm(Term, term));
        }
        // The process is started here and not through runDb because the limit has to be set in the
        // child itself.
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setStandardInputFile(QProcess::nullDevice());
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer's allocator maps its own large regions, which no data limit fitted to
        // the program's heap leaves room for; the words are still checked below.
        constexpr bool limitData = false;
#else
        constexpr bool limitData = true;
#endif
        // The modifier runs in the child after the fork and before the program is loaded, so the
        // limit binds the program and not this test, which needs far more memory to build the
        // file.
        p.setChildProcessModifier([] {
            if (!limitData)
                return;
            // Soft and hard limit are both 64 + 96 = 160 MiB. For the plain UTF-8 row, all the
            // letters held as a QString would already take 128 MiB, which leaves no room for
            // another full copy.
            const rlimit data{rlim_t{Term + (qsizetype{96} << 20)},
                              rlim_t{Term + (qsizetype{96} << 20)}};
            ::setrlimit(RLIMIT_DATA, &data);
        });
        // The program's path comes from the environment variable LEXANDOR_DB, which must be set
        // for this test to start anything.
        p.start(qEnvironmentVariable("LEXANDOR_DB"), {"import", "--create", "d.mdb", "t.tbx"});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(QString::fromUtf8(p.readAllStandardError())));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), "engl", "EN"), words);
        // Only in the rows that lose concept 1 was a term skipped; in the others the long part was
        // never text of the term, so no message is asked for.
        if (words == QStringList{"2: short"})
            QVERIFY2(out.contains("skipped: 1 words longer than"), qPrintable(out));
    }

    // Lines may end in CR alone (old Mac files) outside quotes; a CR inside quotes is text.
    void oldMacLineEnds_data() {
        // Each row fills the columns addImportColumns sets up, in their order. oldMacLineEnds
        // fetches file, table, column and expected, and not the string list in second place.
        addImportColumns();
        QTest::newRow("CR") << "id,en,de\r1,one,eins\r2,two,zwei\r" << QStringList{} << "engl"
                            << "EN" << QStringList{"1: one", "2: two"};
        // The comment ends at a CR too; if it did not, the whole file would be one comment. The
        // last row has no line end and must still be read.
        QTest::newRow("CR, none at the end")
            << "# made on a Mac\rid,en,de\r1,one,eins\r2,two,zwei" << QStringList{} << "germ"
            << "DE" << QStringList{"1: eins", "2: zwei"};
        // The quoted CR does not end the row, and as a control character it is read as a space, so
        // "ab\rcd" arrives as "ab cd".
        QTest::newRow("CR inside quotes")
            << "id,en,de\r1,\"ab\rcd\",eins\r2,two,zwei\r" << QStringList{} << "engl"
            << "EN" << QStringList{"1: ab cd", "2: two"};
        QTest::newRow("TSV, CR") << "id\ten\tde\r1\tone\teins\r" << QStringList{} << "germ"
                                 << "DE" << QStringList{"1: eins"};
    }
    void oldMacLineEnds() {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // The ending .txt says neither CSV nor TSV and no option is given, so the separator has to
        // be found from the content.
        writeFile(dir.filePath("mac.txt"), file.toUtf8());
        const DbRun r = runDb({"import", "--create", "d.mdb", "mac.txt"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), table, column), expected);
    }
    void oldMacLineEndsNameTheLine() {
        QTemporaryDir dir;
        // The empty line counts as well: comment 1, empty 2, header 3, "1,a" 4, "A-2,b" 5. Hence
        // mac.csv:5 in the message.
        writeFile(dir.filePath("mac.csv"), "# comment\r\rid,en\r1,a\rA-2,b\r");
        const DbRun r = runDb({"import", "--create", "d.mdb", "mac.csv"}, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("mac.csv:5: 'A-2' is not a concept number"), qPrintable(r.err));
    }

    // A TBX file in UTF-16 is known for TBX by its content, as in UTF-8.
    void utf16TbxIsTbx_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::newRow("UTF-16LE, BOM") << "UTF-16LE" << true;
        QTest::newRow("UTF-16BE, BOM") << "UTF-16BE" << true;
        // Without a mark, both the encoding and the byte order have to be told from the content.
        QTest::newRow("UTF-16LE, no BOM") << "UTF-16LE" << false;
    }
    void utf16TbxIsTbx() {
        QFETCH(QString, encoding);
        QFETCH(bool, mark);
        QTemporaryDir dir;
        QFile source(fixturePath("eu-2008.tbx"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(source.readAll());
        // The declaration must agree with the encoding the bytes are about to get.
        text.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
        const bool little = encoding == "UTF-16LE";
        QByteArray bytes =
            mark ? (little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) : QByteArray();
        // The loop goes by UTF-16 code units, so a character above U+FFFF is written as its two
        // surrogates without special care. U+0061 becomes 61 00 in little-endian order and 00 61
        // in big-endian.
        for (const QChar c : text) {
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            const char hi = static_cast<char>(c.unicode() >> 8);
            bytes.append(little ? lo : hi).append(little ? hi : lo);
        }
        writeFile(dir.filePath("wide.tbx"), bytes);
        const DbRun r = runDb({"import", "--create", "d.mdb", "wide.tbx"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains("wide.tbx (TBX 2008)"), qPrintable(r.out));
        // The same text is imported from the UTF-8 original into u.mdb as the reference: the
        // encoding must make no difference to the rows.
        QCOMPARE(runDb({"import", "--create", "u.mdb", source.fileName()}, dir.path()).exitCode, 0);
        for (const char* table : {"engl", "hung", "pols"})
            QCOMPARE(
                sqliteRows(dir.filePath("d.mdb"), QStringLiteral("SELECT * FROM %1").arg(table)),
                sqliteRows(dir.filePath("u.mdb"), QStringLiteral("SELECT * FROM %1").arg(table)));
        // Two empty tables would be equal too; this count shows that something was imported.
        QCOMPARE(sqliteRows(dir.filePath("d.mdb"), "SELECT count(*) FROM hung"),
                 QList<QStringList>{{"2"}});
    }

    // export never writes over the dictionary it reads, whatever name leads to it.
    void exportNeverWritesOverItsDictionary_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("the same name") << "d.mdb";
        // This path resolves only if the directory sub exists, which is why the test makes it
        // first.
        QTest::newRow("another path") << "./sub/../d.mdb";
        QTest::newRow("a symbolic link") << "link.mdb";
        // A hard link has a real path of its own, so resolving names cannot show that it is the
        // dictionary; the identity of the file itself has to be compared.
        QTest::newRow("a hard link") << "hard.mdb";
    }
    void exportNeverWritesOverItsDictionary() {
        QFETCH(QString, target);
        QTemporaryDir dir;
        dictionaryHolding(dir.path(), "one", "eins");
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(QFile::link("d.mdb", dir.filePath("link.mdb")));
        QCOMPARE(::link(QFile::encodeName(dir.filePath("d.mdb")).constData(),
                        QFile::encodeName(dir.filePath("hard.mdb")).constData()),
                 0);
        const QByteArray before = fileHash(dir.filePath("d.mdb"));
        // With --force an existing target is no reason to refuse, so the exit code 2 must come
        // from the target being the dictionary. The format is given because the target's name ends
        // in .mdb.
        const DbRun r =
            runDb({"export", "--force", "--format", "csv", "d.mdb", target}, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(target + " is the dictionary d.mdb itself"), qPrintable(r.err));
        // An equal hash shows that the refusal came before the file was opened for writing or cut
        // to nothing.
        QCOMPARE(fileHash(dir.filePath("d.mdb")), before);
        // import already refuses its own dictionary as a source, by any name
        const DbRun i = runDb({"import", "d.mdb", target}, dir.path());
        QCOMPARE(i.exitCode, 2);
        QVERIFY2(i.err.contains("is the dictionary itself"), qPrintable(i.err));
    }

    // A failure is one line naming the file and the cause, never a secret.
    void messagesNameFileAndCause_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("export to a full disk, TBX")
            << QStringList{"export", "big.mdb", "full/x.tbx"}
            << "lexandor-db export: Cannot write full/x.tbx: No space left on device";
        QTest::newRow("export to a full disk, CSV")
            << QStringList{"export", "big.mdb", "full/x.csv"}
            << "lexandor-db export: Cannot write full/x.csv: No space left on device";
        for (const char* command : {"lookup", "check", "export"}) {
            QStringList arguments{command, "host=127.0.0.1 password=secret"};
            // Each command gets the further arguments it needs, so that it complains about the
            // connection string and not about its usage: a language and a word for lookup, a
            // target for export, none for check.
            arguments << (QByteArray(command) == "lookup"   ? QStringList{"en", "a"}
                          : QByteArray(command) == "export" ? QStringList{"x.tbx"}
                                                            : QStringList{});
            QTest::newRow(QByteArray("a connection string of keywords, ") + command)
                << arguments
                << "a connection string of keywords is not taken: name a database "
                   "as postgresql://host:port/database";
        }
        // copy takes the text for the name of a dictionary and repeats it in the message, so here
        // the password has to be masked.
        QTest::newRow("a connection string of keywords, copy")
            << QStringList{"copy", "host=127.0.0.1 password=secret", "x.mdb"}
            << "There is no dictionary host=127.0.0.1 password=***";
    }
    void messagesNameFileAndCause() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Only the rows for the full disk use this dictionary. Each of the 20000 lines has at
        // least 31 bytes, over 600,000 in all, far more than the 256 KiB (262,144 bytes) of the
        // small disk, so even the plain CSV export cannot fit.
        if (arguments.contains("big.mdb")) {
            QByteArray csv("id,en,de\n");
            for (int i = 1; i <= 20000; ++i)
                csv += QByteArray::number(i) + ",a word of concept " + QByteArray::number(i) +
                       ",ein Wort\n";
            writeFile(dir.filePath("big.csv"), csv);
            QCOMPARE(runDb({"import", "--create", "big.mdb", "big.csv"}, dir.path()).exitCode, 0);
        }
        // Declared after dir, so it is destroyed first: the disk is unmounted before the temporary
        // directory deletes its tree.
        const SmallDisk disk(dir.filePath("full"), "256k");
        if (arguments.contains("big.mdb") && !disk.mounted())
            QSKIP("mounting a small file system needs root");
        const DbRun r = runDb(arguments, dir.path());
        QCOMPARE(r.exitCode, 2);
        // A single line feed means that the message is one line, with no further output from a
        // library around it.
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(!r.err.contains("secret"), qPrintable(r.err));
        // A failed export leaves nothing behind, neither a part of the target nor a hidden
        // temporary file. In the rows without an export to full/ the directory is simply empty.
        QCOMPARE(QDir(dir.filePath("full")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // An Access file cut short is refused in one line that says so.
    void accessFileCutShort_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("Jet 3") << "jet3-small.mdb";
        QTest::newRow("Jet 4") << "jet4-types.mdb";
    }
    void accessFileCutShort() {
        QFETCH(QString, file);
        if (jetFixtures().isEmpty())
            QSKIP("the Jet fixtures are not there");
        QTemporaryDir dir;
        QFile whole(jetFixtures() + u'/' + file);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // Half the file keeps the start intact, so it can still be known for an Access file, while
        // later parts are missing.
        writeFile(dir.filePath("half.mdb"), whole.read(whole.size() / 2));
        const DbRun r = runDb({"import", "--create", "d.mdb", "half.mdb"}, dir.path());
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY2(r.err.startsWith("lexandor-db import: half.mdb: "), qPrintable(r.err));
        // More than 10 characters must follow the file name, so that a cause is really given,
        // without tying the test to its wording.
        QVERIFY2(r.err.trimmed().size() > QString("lexandor-db import: half.mdb: ").size() + 10,
                 qPrintable(r.err));
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDbText)
#include "tst_db_text.moc"
