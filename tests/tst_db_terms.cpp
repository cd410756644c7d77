// lexandor-db terms and qa: the dictionary's words found in texts and translations, inflected
// forms through Hunspell's stems, on a file and on a PostgreSQL server alike.
#include "tests/support/dbtool.h"
#include "tests/support/pgserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// EU terms in the six languages, a synonym here and there.
const char* const Source =
    "id\ten\tde\tfr\thu\tnl\tpl\n"
    "1\tCourt of Auditors\tRechnungshof\tCour des comptes\tSzámvevőszék\tRekenkamer\tTrybunał "
    "Obrachunkowy\n"
    "2\tEuropean Court of Auditors\tEuropäischer Rechnungshof\tCour des comptes "
    "européenne\tEurópai Számvevőszék\tEuropese Rekenkamer\tEuropejski Trybunał Obrachunkowy\n"
    "3\ttax evasion\tSteuerhinterziehung\tfraude fiscale\tadókijátszás\tbelastingontduiking\t"
    "uchylanie się od opodatkowania\n"
    "4\tcourt\tGericht\ttribunal\tbíróság\trechtbank\tsąd\n"
    "5\tvalue added tax|VAT\tMehrwertsteuer\ttaxe sur la valeur ajoutée|TVA\táltalános forgalmi "
    "adó|áfa\tbelasting over de toegevoegde waarde|btw\tpodatek od towarów i usług|VAT\n"
    "6\tMember State\tMitgliedstaat\tÉtat membre\ttagállam\tlidstaat\tpaństwo członkowskie\n"
    "7\tannual report\tJahresbericht\trapport annuel\téves jelentés\tjaarverslag\tsprawozdanie "
    "roczne\n"
    "8\tEuropean Union\tEuropäische Union\tUnion européenne\tEurópai Unió\tEuropese Unie\tUnia "
    "Europejska\n"
    "9\tC++\t\t\t\t\t\n"
    "10\tcourt\t\t\t\t\t\n";

// Result of one run of the program. An exit code of -1 means that there was no normal end: the
// program did not start, crashed or was killed after the time limit. No test expects -1, so such a
// run fails at its exit code check.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// lexandor-db with `input` on its standard input and `env` added to its environment.
Run run(const QStringList& arguments, const QString& dir, const QByteArray& input = {},
        const QStringList& env = {}) {
    // Blocks until the child ends and collects both its outputs separately, decoded from UTF-8.
    // File names in the arguments may be relative, because the child works in `dir`; that is why
    // the tests can pass plain d.mdb.
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Each pair is cut at its first equals sign only, so A=b=c sets A to b=c. Pairs are inserted
    // in order over the inherited environment, and a later pair with the same name replaces an
    // earlier one.
    for (const QString& pair : env)
        e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    p.setProcessEnvironment(e);
    p.start(qEnvironmentVariable("LEXANDOR_DB"), arguments);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    // Closing the channel gives the child the end of its input. Without it, a command reading
    // standard input would wait for more until the time limit below.
    p.closeWriteChannel();
    // After the kill, the second wait lets the process really end, so that its exit status and
    // whatever it had printed can still be collected. The warning names the command, since the
    // caller sees no more than -1.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        qWarning("lexandor-db %s did not end", qPrintable(arguments.join(u' ')));
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// QVERIFY returns from the function it stands in, so this helper must return void, and after a
// failure here the calling test still runs on. The file is closed when `f` goes out of scope,
// which puts the bytes on disk before a child process reads them.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds the standard output expected for a list of hits: a line break after each line, the last
// included, and nothing at all for an empty list. {"a", "b"} gives "a\nb\n"; a bare join would
// lack the final break.
QString lines(const QStringList& l) {
    return l.isEmpty() ? QString() : l.join(u'\n') + u'\n';
}

// A bilingual file in English and German: s1 right, s2 with its term's translation missing,
// s3 right through an inflected form, s4 untranslated, s5 with one of two terms wrong.
const char* const Xliff12 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
    " <file source-language=\"en\" target-language=\"de\" datatype=\"plaintext\" "
    "original=\"report.txt\">\n"
    "  <body>\n"
    "   <trans-unit id=\"s1\"><source>The <g id=\"1\">European Court of Auditors</g> met."
    "</source><target>Der Europäische Rechnungshof tagte.</target></trans-unit>\n"
    "   <trans-unit id=\"s2\"><source>A report on tax evasion<ph id=\"2\">{0}</ph>.</source>"
    "<target>Ein Bericht über Steuerbetrug.</target>\n"
    "    <alt-trans><source>tax evasion</source><target>Steuerhinterziehung</target>"
    "</alt-trans></trans-unit>\n"
    "   <trans-unit id=\"s3\"><source>The audit of the Court of Auditors.</source>"
    "<target>Die Prüfung des Rechnungshofes.</target></trans-unit>\n"
    "   <trans-unit id=\"s4\"><source>The Member State.</source></trans-unit>\n"
    "   <trans-unit id=\"s5\"><source>Value added tax in each Member State.</source>"
    "<target>Mehrwertsteuer in jedem Land.</target></trans-unit>\n"
    "  </body>\n"
    " </file>\n"
    "</xliff>\n";

// English to Hungarian, with inline markup inside a term and a space written as a cp element
// between "tax" and "evasion". Unit u1 has two segments with ids and u2 one without. In segment a
// the translation uses another word than the dictionary's for tax evasion, while b and u2 hold
// inflected forms of the right terms.
const char* const Xliff20 =
    "<?xml version=\"1.0\"?>\n"
    "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\" "
    "trgLang=\"hu\">\n"
    " <file id=\"f1\">\n"
    "  <unit id=\"u1\">\n"
    "   <segment id=\"a\"><source>The <pc id=\"1\">Court</pc> of Auditors on tax<cp "
    "hex=\"20\"/>evasion.</source><target>A Számvevőszék az adócsalásról.</target></segment>\n"
    "   <segment id=\"b\"><source>The court ruled.</source><target>A bíróságnak.</target>"
    "</segment>\n"
    "  </unit>\n"
    "  <unit id=\"u2\"><segment><source>Member States</source><target>A tagállamokban"
    "</target></segment></unit>\n"
    " </file>\n"
    "</xliff>\n";

const char* const Tsv = "en\tpl\n"
                        "The Court of Auditors.\tTrybunał Obrachunkowy.\n"
                        "\n"
                        "A report of the European Court of Auditors.\tSprawozdanie Trybunału.\n"
                        "On value added tax.\tO podatku od towarów i usług.\n"
                        "In the European Union.\tW Unii Europejskiej.\n";

} // namespace

// Runs the program as a child process and compares its standard output, messages and exit code.
// The initTestCase step builds one dictionary from Source, copies it to the server and writes the
// bilingual files, which the later tests read from the shared folder. For terms, exit code 0 means
// hits and 1 none; for qa, 0 means no mismatch and 1 some; 2 stands for a refusal in both. No test
// may change d.mdb, as the others rely on its words and concept numbers; the one that adds a word
// works on a copy.
class TestDbTerms final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once by initTestCase. Tests that loop over it demand the same output from each entry;
    // those that name d.mdb themselves check the file alone.
    QStringList m_dictionaries; // the file, then the server's database

private slots:
    // The file is imported first because the server's database is made as a copy of it, which
    // gives both the same concept numbers. Those numbers are the ids written in Source, and the
    // expected results below quote them.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        write(m_dir.filePath("source.tsv"), Source);
        QCOMPARE(run({"import", "--create", "d.mdb", "source.tsv"}, m_dir.path()).exitCode, 0);
        m_dictionaries << QStringLiteral("d.mdb");
        REQUIRE_PG_SERVER(server);
        server->createDatabase(QStringLiteral("terms"), false);
        const Run copy =
            run({"copy", "--create", "d.mdb", server->uri(QStringLiteral("terms"))}, m_dir.path());
        QVERIFY2(copy.exitCode == 0, qPrintable(copy.err));
        m_dictionaries << server->uri(QStringLiteral("terms"));
        write(m_dir.filePath("en-de.xlf"), Xliff12);
        write(m_dir.filePath("en-hu.xliff"), Xliff20);
        write(m_dir.filePath("en-pl.tsv"), Tsv);
    }

    // Real sentences: terms of several words, synonyms, inflected forms, on both engines.
    void findsTheTermsOfSentences_data() {
        // A hit is one line of five fields parted by tabs: the place as line and column, both from
        // 1, the words as the text has them, the dictionary's term, its concept number, and exact
        // or stem. In the English row "European" starts at column 5, after "The" and a space.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("English") << "en"
                                 << "The European Court of Auditors adopted its annual reports on "
                                    "value added tax and VAT in the Member States."
                                 << QStringList{
                                        "1:5\tEuropean Court of Auditors\tEuropean Court of "
                                        "Auditors\t2\texact",
                                        "1:44\tannual reports\tannual report\t7\tstem",
                                        "1:62\tvalue added tax\tvalue added tax\t5\texact",
                                        "1:82\tVAT\tVAT\t5\texact",
                                        "1:93\tMember States\tMember State\t6\tstem"};
        // Columns count characters, not bytes. Mehrwertsteuer stands at 59, although the ä and ü
        // before it take two bytes each in UTF-8 and would push a byte count to 61.
        QTest::newRow("German")
            << "de"
            << "Der Jahresbericht des Europäischen Rechnungshofs über die Mehrwertsteuer in den "
               "Mitgliedstaaten der Europäischen Union."
            << QStringList{"1:5\tJahresbericht\tJahresbericht\t7\texact",
                           "1:23\tEuropäischen Rechnungshofs\tEuropäischer Rechnungshof\t2\tstem",
                           "1:59\tMehrwertsteuer\tMehrwertsteuer\t5\texact",
                           "1:81\tMitgliedstaaten\tMitgliedstaat\t6\tstem",
                           "1:101\tEuropäischen Union\tEuropäische Union\t8\tstem"};
        QTest::newRow("German compound Hunspell does not know, genitive")
            << "de"
            << "Die Prüfung des Rechnungshofes."
            << QStringList{"1:17\tRechnungshofes\tRechnungshof\t1\tstem"};
        // "Cour des comptes" alone is concept 1, but the longer term of concept 2 takes the words.
        // The apostrophe ends a word, so "Union" is found after "l'", and the hit's column is that
        // of the U.
        QTest::newRow("French")
            << "fr"
            << "Le rapport annuel de la Cour des comptes européenne sur la TVA dans les États "
               "membres de l'Union européenne."
            << QStringList{"1:4\trapport annuel\trapport annuel\t7\texact",
                           "1:25\tCour des comptes européenne\tCour des comptes européenne\t2\t"
                           "exact",
                           "1:60\tTVA\tTVA\t5\texact", "1:73\tÉtats membres\tÉtat membre\t6\tstem",
                           "1:92\tUnion européenne\tUnion européenne\t8\texact"};
        // One inflected word is enough to mark a whole term as a stem hit: in "általános forgalmi
        // adóról" only the last word differs from the dictionary's. The term printed is the
        // synonym that matched, not both words of concept 5.
        QTest::newRow("Hungarian")
            << "hu"
            << "Az Európai Számvevőszék éves jelentése az adókijátszásról és az általános "
               "forgalmi adóról a tagállamokban."
            << QStringList{"1:4\tEurópai Számvevőszék\tEurópai Számvevőszék\t2\texact",
                           "1:25\téves jelentése\téves jelentés\t7\tstem",
                           "1:43\tadókijátszásról\tadókijátszás\t3\tstem",
                           "1:65\táltalános forgalmi adóról\táltalános forgalmi adó\t5\tstem",
                           "1:93\ttagállamokban\ttagállam\t6\tstem"};
        // A difference in case alone still counts as exact, accented letters such as Ő included.
        // The second field keeps the text's capitals and the third the dictionary's spelling.
        QTest::newRow("Hungarian letters in capitals")
            << "hu"
            << "AZ EURÓPAI SZÁMVEVŐSZÉK"
            << QStringList{"1:4\tEURÓPAI SZÁMVEVŐSZÉK\tEurópai Számvevőszék\t2\texact"};
        QTest::newRow("Dutch")
            << "nl"
            << "Het jaarverslag van de Europese Rekenkamer over de btw in de lidstaten van de "
               "Europese Unie."
            << QStringList{"1:5\tjaarverslag\tjaarverslag\t7\texact",
                           "1:24\tEuropese Rekenkamer\tEuropese Rekenkamer\t2\texact",
                           "1:52\tbtw\tbtw\t5\texact", "1:62\tlidstaten\tlidstaat\t6\tstem",
                           "1:79\tEuropese Unie\tEuropese Unie\t8\texact"};
        // The three words of "Europejskiego Trybunału Obrachunkowego" all differ from the
        // dictionary's form, so the stems must be compared word by word along the term.
        QTest::newRow("Polish")
            << "pl"
            << "Sprawozdanie roczne Europejskiego Trybunału Obrachunkowego w sprawie podatku od "
               "towarów i usług w państwach członkowskich Unii Europejskiej."
            << QStringList{"1:1\tSprawozdanie roczne\tsprawozdanie roczne\t7\texact",
                           "1:21\tEuropejskiego Trybunału Obrachunkowego\tEuropejski Trybunał "
                           "Obrachunkowy\t2\tstem",
                           "1:70\tpodatku od towarów i usług\tpodatek od towarów i usług\t5\tstem",
                           "1:99\tpaństwach członkowskich\tpaństwo członkowskie\t6\tstem",
                           "1:123\tUnii Europejskiej\tUnia Europejska\t8\tstem"};
        QTest::newRow("Polish genitive")
            << "pl"
            << "Prezes Trybunału Obrachunkowego."
            << QStringList{"1:8\tTrybunału Obrachunkowego\tTrybunał Obrachunkowy\t1\tstem"};
        // In the first hit neither "court of auditors", concept 1, nor "court", concepts 4 and 10,
        // is reported again. The second stretch of text is free of the longer term, so there
        // concept 1 gets its own hit at column 40.
        QTest::newRow("a term inside a longer one is the longer one's")
            << "en"
            << "the european court of auditors and the court of auditors"
            << QStringList{"1:5\teuropean court of auditors\tEuropean Court of Auditors\t2\texact",
                           "1:40\tcourt of auditors\tCourt of Auditors\t1\texact"};
        // Source gives "court" to concepts 4 and 10 alike. Both lines carry the same place, in the
        // order of the concept numbers.
        QTest::newRow("a word of two concepts, a line each")
            << "en"
            << "The court."
            << QStringList{"1:5\tcourt\tcourt\t4\texact", "1:5\tcourt\tcourt\t10\texact"};
        // The terms are all there as parts of longer runs of letters, and a letter on either side
        // is enough to rule a match out. With no hit, the expected exit code is 1.
        QTest::newRow("only whole words") << "en"
                                          << "A courtyard, a subcourt, VATfree." << QStringList{};
        QTest::newRow("a line break and spaces count as a space")
            << "en"
            << "the\n  Court   of\nAuditors"
            << QStringList{"2:3\tCourt   of Auditors\tCourt of Auditors\t1\texact"};
        // The hyphens break up the term of several words but still bound a word, so "Court" alone
        // is found, with its two concepts.
        QTest::newRow("hyphens are not spaces")
            << "en"
            << "Court-of-Auditors"
            << QStringList{"1:1\tCourt\tcourt\t4\texact", "1:1\tCourt\tcourt\t10\texact"};
        // The plus signs belong to the term: "C++" matches whole, and the bare C at the end of the
        // text is no hit.
        QTest::newRow("characters of a term beyond its letters")
            << "en"
            << "C++ or C." << QStringList{"1:1\tC++\tC++\t9\texact"};
    }
    // The last argument, a hyphen, makes the command read the text from its standard input. The
    // language is given, so no guessing takes part in these results.
    void findsTheTermsOfSentences() {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        for (const QString& dictionary : std::as_const(m_dictionaries)) {
            const Run r =
                run({"terms", "--from", language, dictionary, "-"}, m_dir.path(), text.toUtf8());
            QCOMPARE(r.out, lines(found));
            QCOMPARE(r.exitCode, found.isEmpty() ? 1 : 0);
        }
    }

    // Texts made to trip a reader: the command either finds what is there or refuses cleanly.
    void hostileTexts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no spaces")
            << QByteArray("EuropeanCourtofAuditorsonvalueaddedtax") << QStringList{} << 1 << "";
        // The filler is 1 << 20, or 1048576, letters long and a space follows it, so the term
        // starts at column 1048578. The letters also form one single word of that length.
        QTest::newRow("a line of a mebibyte")
            << QByteArray(1 << 20, 'x') + " value added tax " + QByteArray(1 << 20, 'y')
            << QStringList{"1:1048578\tvalue added tax\tvalue added tax\t5\texact"} << 0 << "";
        // A change of script ends a word, unlike the change of case in "VATfree" above: VAT is
        // found right after Cyrillic letters and "court" right after Chinese ones. Columns still
        // count each character: 17 for the term, three Japanese ones, a space and three Cyrillic
        // ones put VAT at 25.
        QTest::newRow("mixed scripts")
            << QByteArray("Court of Auditorsの報告 судVAT 法院court")
            << QStringList{"1:1\tCourt of Auditors\tCourt of Auditors\t1\texact",
                           "1:25\tVAT\tVAT\t5\texact", "1:31\tcourt\tcourt\t4\texact",
                           "1:31\tcourt\tcourt\t10\texact"}
            << 0 << "";
        // The invisible marks are skipped in matching, which stays exact, but they are kept in the
        // words printed and counted in columns: the one at the start puts "European" at 2. The
        // literal is broken before "European" because E is a hexadecimal digit and would be read
        // as part of the escape before it.
        QTest::newRow("right-to-left marks")
            << QByteArray("\xE2\x80\x8F"
                          "European\xE2\x80\x8E Court of Aud\xE2\x80\x8Bitors\xE2\x80\xAB")
            << QStringList{"1:2\tEuropean\xE2\x80\x8E Court of Aud\xE2\x80\x8Bitors\tEuropean "
                           "Court of Auditors\t2\texact"}
            << 0 << "";
        // Columns count code points. The two bold letters take two UTF-16 units each, so counting
        // units would put "court" at 6 instead of 4.
        QTest::newRow("letters beyond 16 bits")
            << QByteArray("𝐀𝐁 court 𐌰")
            << QStringList{"1:4\tcourt\tcourt\t4\texact", "1:4\tcourt\tcourt\t10\texact"} << 0
            << "";
        // The length must be given, since a QByteArray made from the bare literal would end at the
        // NUL. The "court" before the NUL is not reported either: a refused text yields no hits,
        // and the message calls standard input by a hyphen.
        QTest::newRow("NUL refused")
            << QByteArray("court\0court", 11) << QStringList{} << 2 << "-:1: holds a NUL character";
        // The byte FF occurs nowhere in valid UTF-8. It stands on the second line, which the
        // message must name, and the "court" on the sound first line is not printed.
        QTest::newRow("not UTF-8")
            << QByteArray("court\n\xFF court") << QStringList{} << 2 << "-:2: not UTF-8 text";
        QTest::newRow("nothing") << QByteArray() << QStringList{} << 1 << "";
        // The byte order mark is no part of the text: VAT is at column 1, unlike the term after
        // the direction mark above, which is at column 2.
        QTest::newRow("a BOM") << QByteArray("\xEF\xBB\xBF"
                                             "VAT")
                               << QStringList{"1:1\tVAT\tVAT\t5\texact"} << 0 << "";
    }
    void hostileTexts() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, found);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = run({"terms", "--from", "en", "d.mdb"}, m_dir.path(), text);
        QCOMPARE(r.out, lines(found));
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // Where in an XLIFF or TSV file: the segment's id or the line, and the column in its source.
    void findsInTheSourcesOfBilingualFiles_data() {
        // In XLIFF, the segment's id takes the place of the line number, and columns count the
        // source's text without its tags. The source inside the alt-trans element of s2 also says
        // "tax evasion" but adds no second hit, and s4 is searched although it has no translation.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("XLIFF 1.2")
            << "en-de.xlf"
            << QStringList{"s1:5\tEuropean Court of Auditors\tEuropean Court of Auditors\t2\texact",
                           "s2:13\ttax evasion\ttax evasion\t3\texact",
                           "s3:18\tCourt of Auditors\tCourt of Auditors\t1\texact",
                           "s4:5\tMember State\tMember State\t6\texact",
                           "s5:1\tValue added tax\tvalue added tax\t5\texact",
                           "s5:25\tMember State\tMember State\t6\texact"};
        // The place is the unit's id, a slash and the segment's id, or the unit's id alone where
        // the segment has none, as in u2. The cp element counts as the one space it stands for:
        // "tax" is at column 26 and the term still matches exactly.
        QTest::newRow("XLIFF 2.0")
            << "en-hu.xliff"
            << QStringList{"u1/a:5\tCourt of Auditors\tCourt of Auditors\t1\texact",
                           "u1/a:26\ttax evasion\ttax evasion\t3\texact",
                           "u1/b:5\tcourt\tcourt\t4\texact", "u1/b:5\tcourt\tcourt\t10\texact",
                           "u2:1\tMember States\tMember State\t6\tstem"};
        QTest::newRow("TSV, its heading skipped")
            << "en-pl.tsv"
            << QStringList{"2:5\tCourt of Auditors\tCourt of Auditors\t1\texact",
                           "4:17\tEuropean Court of Auditors\tEuropean Court of Auditors\t2\texact",
                           "5:4\tvalue added tax\tvalue added tax\t5\texact",
                           "6:8\tEuropean Union\tEuropean Union\t8\texact"};
    }
    void findsInTheSourcesOfBilingualFiles() {
        QFETCH(QString, file);
        QFETCH(QStringList, found);
        const Run r = run({"terms", "--from", "en", "d.mdb", file}, m_dir.path());
        QCOMPARE(r.out, lines(found));
        QCOMPARE(r.exitCode, 0);
    }

    void showsTranslationsAndJson() {
        for (const QString& dictionary : std::as_const(m_dictionaries)) {
            // Each --to adds one field after exact or stem, in the order the options are given:
            // English, then Polish.
            const Run plain =
                run({"terms", "--from", "hu", "--to", "en", "--to", "pl", dictionary, "-"},
                    m_dir.path(), "Az adókijátszásról.");
            QCOMPARE(plain.out, QString("1:4\tadókijátszásról\tadókijátszás\t3\tstem\ttax "
                                        "evasion\tuchylanie się od opodatkowania\n"));
            const Run json = run(
                {"terms", "--json", "--from", "en", "--to", "de", "--to", "fr", dictionary, "-"},
                m_dir.path(), "On VAT,\nthe \"court\".");
            QCOMPARE(json.exitCode, 0);
            QJsonParseError error;
            const QJsonArray hits = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
            // Checked before the values are read: a failed parse gives an empty array, and the
            // comparisons below would then fail without showing what was printed.
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(json.out));
            QCOMPARE(hits.size(), 2); // "court" once, with its two concepts
            const QJsonObject vat = hits.at(0).toObject();
            QCOMPARE(vat.value("where").toString(), QString("1:4"));
            QCOMPARE(vat.value("line").toInt(), 1);
            QCOMPARE(vat.value("column").toInt(), 4);
            QCOMPARE(vat.value("text").toString(), QString("VAT"));
            QCOMPARE(vat.value("exact").toBool(), true);
            const QJsonObject first = vat.value("concepts").toArray().at(0).toObject();
            QCOMPARE(first.value("concept").toInt(), 5);
            QCOMPARE(first.value("translations").toObject().value("de").toArray(),
                     QJsonArray{"Mehrwertsteuer"});
            // The synonyms of one concept come as separate array elements, in the order in which
            // Source lists them.
            QCOMPARE(first.value("translations").toObject().value("fr").toArray(),
                     (QJsonArray{"taxe sur la valeur ajoutée", "TVA"}));
            const QJsonObject court = hits.at(1).toObject();
            QCOMPARE(court.value("where").toString(), QString("2:6"));
            QCOMPARE(court.value("concepts").toArray().size(), 2);
            QCOMPARE(court.value("concepts").toArray().at(1).toObject().value("concept").toInt(),
                     10);
            const QJsonObject inXliff =
                QJsonDocument::fromJson(
                    run({"terms", "--json", "--from", "en", dictionary, "en-hu.xliff"},
                        m_dir.path())
                        .out.toUtf8())
                    .array()
                    .at(0)
                    .toObject();
            // For a bilingual file the hit carries a "segment" key and no "line", so a reader of
            // the JSON can tell the two kinds of place apart by the key.
            QCOMPARE(inXliff.value("segment").toString(), QString("u1/a"));
            QVERIFY(!inXliff.contains("line"));
        }
    }

    // Without --from: the language from the text's words and letters, else from the
    // dictionary's words it holds; said on standard error.
    void guessesTheLanguage_data() {
        // The language column holds the text expected after "language " on standard error, and
        // found holds one field of a hit, which must stand between tabs. A guess of the wrong
        // language would search other words and miss it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("found");
        QTest::newRow("English") << "The report of the Court of Auditors."
                                 << "en (English)"
                                 << "Court of Auditors";
        QTest::newRow("German") << "Der Bericht des Rechnungshofes und der Kommission."
                                << "de (German)"
                                << "Rechnungshofes";
        QTest::newRow("French") << "Le rapport de la Cour des comptes et du Conseil."
                                << "fr (French)"
                                << "Cour des comptes";
        QTest::newRow("Hungarian") << "A Számvevőszék jelentése és az adókijátszás."
                                   << "hu (Hungarian)"
                                   << "Számvevőszék";
        QTest::newRow("Dutch") << "Het verslag van de Rekenkamer en het Parlement."
                               << "nl (Dutch)"
                               << "Rekenkamer";
        QTest::newRow("Polish") << "Sprawozdanie Trybunału Obrachunkowego oraz Komisji."
                                << "pl (Polish)"
                                << "Trybunału Obrachunkowego";
        // The text has two nouns and none of the short common words that the rows above contain.
        // Both nouns are German terms of Source, from concepts 1 and 5, and the message must say
        // that the dictionary decided.
        QTest::newRow("no clue but the dictionary's words")
            << "Rechnungshof Mehrwertsteuer"
            << "de (German), guessed from the dictionary"
            << "Mehrwertsteuer";
    }
    void guessesTheLanguage() {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, found);
        const Run r = run({"terms", "d.mdb"}, m_dir.path(), text.toUtf8());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("language " + language), qPrintable(r.err));
        QVERIFY2(r.out.contains("\t" + found + "\t"), qPrintable(r.out));
        // Digits and hyphens hold no word to go by. The command then ends with exit code 2 and
        // asks for --from, where a text with no hits in a known language ends with 1.
        const Run none = run({"terms", "d.mdb"}, m_dir.path(), "12 345 ---");
        QCOMPARE(none.exitCode, 2);
        QVERIFY2(none.err.contains("name it with --from"), qPrintable(none.err));
    }

    // Without a language's Hunspell dictionary: exact matches only, said once.
    void withoutHunspellExactOnly() {
        // An empty folder given as LEXANDOR_HUNSPELL_DIR leaves the program without stems,
        // whatever the machine has installed.
        QTemporaryDir empty;
        write(m_dir.filePath("hu-en.tsv"), "Az adókijátszásról és a Számvevőszékről.\tOn tax "
                                           "evasion and the Court of Auditors.\n"
                                           "A Számvevőszék.\tThe Court of Auditor.\n"
                                           "Az adókijátszás.\tOn taxes.\n");
        const Run qa = run({"qa", "--from", "hu", "--to", "en", "d.mdb", "hu-en.tsv"}, m_dir.path(),
                           {}, {"LEXANDOR_HUNSPELL_DIR=" + empty.path()});
        // The first pair holds its Hungarian terms only in inflected forms, so they go unnoticed
        // and nothing is reported for it. In the other two the terms stand as in the dictionary,
        // while "Court of Auditor" and "taxes" are not the exact translations.
        QCOMPARE(qa.out, QString("2\tSzámvevőszék\tCourt of Auditors\n"
                                 "3\tadókijátszás\ttax evasion\n"));
        QCOMPARE(qa.exitCode, 1);
        // One message per language, though the file has three pairs: the count would exceed 1 if
        // it were repeated for each pair.
        QCOMPARE(qa.err.count("exact matches only in Hungarian"), 1);
        QCOMPARE(qa.err.count("exact matches only in English"), 1);
        const Run terms = run({"terms", "--from", "hu", "d.mdb", "hu-en.tsv"}, m_dir.path(), {},
                              {"LEXANDOR_HUNSPELL_DIR=" + empty.path()});
        QCOMPARE(terms.out, QString("2:3\tSzámvevőszék\tSzámvevőszék\t1\texact\n"
                                    "3:4\tadókijátszás\tadókijátszás\t3\texact\n"));
        QCOMPARE(terms.err.count("no Hunspell dictionary"), 1);
    }

    // The stems of the terms' words are worked out once, saved in the user's cache and taken
    // from there by the next run, only while the file is whole and the user's own.
    void savesTheStemsOnce() {
        // XDG_CACHE_HOME points the program at a cache of the test's own, which starts empty, so
        // the counts do not depend on earlier runs or on the user's cache. The dictionary is a
        // copy because a word is imported into it further down.
        QTemporaryDir cache;
        QVERIFY(QFile::copy(m_dir.filePath("d.mdb"), m_dir.filePath("stems.mdb")));
        const QStringList env{"XDG_CACHE_HOME=" + cache.path(), "LEXANDOR_STEMS_REPORT=1"};
        const QString saved = cache.filePath("lexandor/stems/hu.stems");
        const QByteArray text = "Az adókijátszásról.";
        const QString found = "1:4\tadókijátszásról\tadókijátszás\t3\tstem\n";
        // Further settings are appended after `env`, and run() applies them in order, so a call
        // can add to the common settings or override them.
        const auto terms = [&](const QStringList& more = {}) {
            return run({"terms", "--from", "hu", "stems.mdb"}, m_dir.path(), text, env + more);
        };
        const QRegularExpression report("stems of HU: (\\d+) saved, (\\d+) worked out");
        // Reads how many stems were taken from the file and how many were worked out. The pair -1,
        // -1 stands for a missing report line and cannot be mistaken for a real count of zero.
        const auto counts = [&](const Run& r) {
            const QRegularExpressionMatch m = report.match(r.err);
            return m.hasMatch() ? QPair<int, int>(m.captured(1).toInt(), m.captured(2).toInt())
                                : QPair<int, int>(-1, -1);
        };
        Run r = terms();
        QCOMPARE(r.out, found);
        // The first run works everything out, and its count becomes the measure for all later
        // ones. It must be above zero, or the comparisons below would hold without proving
        // anything.
        const int words = counts(r).second;
        QVERIFY2(counts(r).first == 0 && words > 0, qPrintable(r.err));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Neither the group nor others may have any right on the file, nor on the folder that
        // holds it.
        QVERIFY(!(QFileInfo(saved).permissions() & others));
        QVERIFY(!(QFileInfo(cache.filePath("lexandor/stems")).permissions() & others));
        r = terms();
        QCOMPARE(r.out, found);
        QCOMPARE(counts(r), qMakePair(words, 0));

        // A byte changed: refused, worked out again, saved whole again.
        {
            QFile f(saved);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray all = f.readAll();
            // The new value is chosen from the old one, so the byte is sure to change, and the
            // file keeps its length. The braces around this step close the file before the next
            // run reads it.
            all[all.size() - 5] = all[all.size() - 5] == 'a' ? 'b' : 'a';
            QVERIFY(f.seek(0));
            f.write(all);
        }
        r = terms();
        QCOMPARE(r.out, found);
        // One changed byte costs the whole file: no stem in it is used, not even those the change
        // did not touch. The run after it finds all of them saved again.
        QCOMPARE(counts(r), qMakePair(0, words));
        QCOMPARE(counts(terms()), qMakePair(words, 0));

        // Writable by others: not read, and replaced by a file of the user's alone.
        QVERIFY(
            QFile::setPermissions(saved, QFileInfo(saved).permissions() | QFileDevice::WriteOther));
        // The contents are intact this time; the write permission for others alone is enough to
        // have the file turned down. The next check wants that permission gone from the file
        // written in its place.
        QCOMPARE(counts(terms()), qMakePair(0, words));
        QVERIFY(!(QFileInfo(saved).permissions() & QFileDevice::WriteOther));

        // A word added to the dictionary: only its words are worked out.
        write(m_dir.filePath("more.tsv"), "id\thu\n\tkülső ellenőrzés\n");
        // The row has an empty id and one term of two words, külső and ellenőrzés, neither of
        // which is in Source. So the next run must take all the earlier stems from the file and
        // work out exactly 2.
        QCOMPARE(run({"import", "stems.mdb", "more.tsv"}, m_dir.path()).exitCode, 0);
        r = terms();
        QCOMPARE(counts(r), qMakePair(words, 2));

        // Only Hungarian was searched with this cache, hence one file. Its removal is checked
        // before the run with the cache turned off, which must give the same hit and leave no file
        // behind.
        QVERIFY(run({"clear-cache"}, m_dir.path(), {}, env).out.contains("1 files of saved stems"));
        QVERIFY(!QFile::exists(saved));
        r = terms({"LEXANDOR_INDEX_CACHE=off"});
        QCOMPARE(r.out, found);
        QVERIFY(!QFile::exists(saved));
    }

    // A bilingual file with known mismatches, in each format, on both engines.
    void qaReportsMissingTranslations_data() {
        // A report line holds the segment's id or line number, the dictionary's source term and
        // the translation that was expected. Exit code 1 says that there was something to report.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("exitCode");
        // Segment s4 has no translation and is passed over. The right German word stands in the
        // alt-trans element of s2, but that does not count as its translation, so s2 is reported.
        QTest::newRow("XLIFF 1.2, en → de")
            << QStringList{"--from", "en", "--to", "de", "en-de.xlf"}
            << "s2\ttax evasion\tSteuerhinterziehung\ns5\tMember State\tMitgliedstaat\n"
            << 1;
        // Segment b is not reported: the inflected "bíróságnak" satisfies concept 4, and concept
        // 10, also "court", has no Hungarian word to ask for.
        QTest::newRow("XLIFF 2.0, en → hu")
            << QStringList{"--from", "en", "--to", "hu", "en-hu.xliff"}
            << "u1/a\ttax evasion\tadókijátszás\n"
            << 1;
        QTest::newRow("TSV, en → pl")
            << QStringList{"--from", "en", "--to", "pl", "en-pl.tsv"}
            << "4\tEuropean Court of Auditors\tEuropejski Trybunał Obrachunkowy\n"
            << 1;
        QTest::newRow("stems count as the translation, exact only they do not")
            << QStringList{"--exact", "--from", "en", "--to", "pl", "en-pl.tsv"}
            << "4\tEuropean Court of Auditors\tEuropejski Trybunał Obrachunkowy\n"
               "5\tvalue added tax\tpodatek od towarów i usług; VAT\n"
               "6\tEuropean Union\tUnia Europejska\n"
            << 1;
    }
    void qaReportsMissingTranslations() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, report);
        QFETCH(int, exitCode);
        for (const QString& dictionary : std::as_const(m_dictionaries)) {
            QStringList args = QStringList{"qa"} + arguments;
            // The dictionary goes between the options and the file, so it is inserted before the
            // last argument; each row must therefore end with its file name.
            args.insert(args.size() - 1, dictionary);
            const Run r = run(args, m_dir.path());
            QCOMPARE(r.out, report);
            QCOMPARE(r.exitCode, exitCode);
        }
    }

    // The first pair is right through a synonym, as VAT and Mehrwertsteuer share concept 5, and
    // the second through an inflected form. Nothing wrong means an empty standard output and exit
    // code 0.
    void qaPassesAGoodTranslation() {
        write(m_dir.filePath("good.tsv"), "The Court of Auditors on VAT.\tDer Rechnungshof über "
                                          "die Mehrwertsteuer.\n"
                                          "The European Court of Auditors.\tDes Europäischen "
                                          "Rechnungshofs.\n");
        for (const QString& dictionary : std::as_const(m_dictionaries)) {
            const Run r =
                run({"qa", "--from", "en", "--to", "de", dictionary, "good.tsv"}, m_dir.path());
            QCOMPARE(r.out, QString());
            QCOMPARE(r.exitCode, 0);
            // The file has no heading, and its first line must be counted as a pair like the
            // second.
            QVERIFY2(r.err.contains("2 segments checked"), qPrintable(r.err));
            const Run json =
                run({"qa", "--json", "--from", "en", "--to", "de", dictionary, "en-de.xlf"},
                    m_dir.path());
            const QJsonArray found = QJsonDocument::fromJson(json.out.toUtf8()).array();
            QCOMPARE(found.size(), 2);
            QCOMPARE(found.at(0).toObject().value("segment").toString(), QString("s2"));
            QCOMPARE(found.at(0).toObject().value("expected").toArray(),
                     QJsonArray{"Steuerhinterziehung"});
        }
    }

    void badUsageAndBadFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // The code es is a real language code but not one of the dictionary's six languages, and
        // that is what the message must say.
        QTest::newRow("unknown --from") << QStringList{"terms", "--from", "es", "d.mdb", "f"}
                                        << QByteArray("x") << "--from 'es' is none";
        QTest::newRow("unknown --to") << QStringList{"terms", "--to", "xx", "d.mdb", "f"}
                                      << QByteArray("x") << "--to 'xx' is none";
        QTest::newRow("no dictionary") << QStringList{"terms", "none.mdb", "f"} << QByteArray("x")
                                       << "there is no dictionary none.mdb";
        // The null QByteArray, as opposed to an empty one, tells the test not to create the file.
        QTest::newRow("no file") << QStringList{"terms", "--from", "en", "d.mdb", "nothere.txt"}
                                 << QByteArray() << "nothere.txt: cannot be read";
        QTest::newRow("unknown format")
            << QStringList{"terms", "--format", "doc", "--from", "en", "d.mdb", "f"}
            << QByteArray("x") << "--format 'doc' is none of text, xliff, tsv";
        QTest::newRow("XLIFF with a DOCTYPE")
            << QStringList{"terms", "--from", "en", "d.mdb", "f.xlf"}
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [<!ENTITY a \"b\">]>\n"
                          "<xliff version=\"1.2\"/>")
            << "f.xlf:2: has a DOCTYPE";
        QTest::newRow("XLIFF not well-formed")
            << QStringList{"terms", "--from", "en", "d.mdb", "f.xlf"}
            << QByteArray("<xliff version=\"1.2\"><trans-unit id=\"1\"><source>a</trans-unit>")
            << "f.xlf:1: not well-formed XML";
        QTest::newRow("not XLIFF") << QStringList{"terms", "--from", "en", "d.mdb", "f.xlf"}
                                   << QByteArray("<html/>") << "is not XLIFF";
        QTest::newRow("qa without --to") << QStringList{"qa", "--from", "en", "d.mdb", "f.tsv"}
                                         << QByteArray("a\tb") << "qa needs --from and --to";
        QTest::newRow("qa on the same language")
            << QStringList{"qa", "--from", "en", "--to", "en", "d.mdb", "f.tsv"}
            << QByteArray("a\tb") << "name the same language";
        QTest::newRow("qa on plain text")
            << QStringList{"qa", "--from", "en", "--to", "de", "d.mdb", "f.txt"} << QByteArray("a")
            << "is neither XLIFF nor TSV";
    }
    void badUsageAndBadFiles() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        // The contents go to the file named last in the arguments, in the shared folder. Rows
        // reuse names such as f and f.xlf, which works because write() empties an existing file
        // first.
        if (!file.isNull())
            write(m_dir.filePath(arguments.last()), file);
        const Run r = run(arguments, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The complaint belongs on standard error alone; a script that reads the hits gets nothing
        // from a refused call.
        QCOMPARE(r.out, QString());
    }

    void everyCommandHasHelp_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("terms") << "terms";
        QTest::newRow("qa") << "qa";
    }
    void everyCommandHasHelp() {
        QFETCH(QString, command);
        const Run r = run({command, "--help"}, m_dir.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith("Usage: lexandor-db " + command), qPrintable(r.out));
        // The command must also appear in the program's general help, with two spaces before its
        // name and one after, so that the same letters inside a longer word do not count.
        QVERIFY(run({"--help"}, m_dir.path()).out.contains("  " + command + " "));
    }
};

QTEST_GUILESS_MAIN(TestDbTerms)
#include "tst_db_terms.moc"
