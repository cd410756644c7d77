// Notes, definitions and subject fields: kept from TBX and CSV in a table of their own beside
// the seven, written back by every export, shown by lookup; on a file and on a PostgreSQL
// server.
#include "tests/support/dbtool.h"
#include "tests/support/pgserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

QStringList sortedList(QStringList lines) {
    lines.sort();
    return lines;
}

// Notes of the entry, of a language section and of a term, and a second concept without any.
const QByteArray Tbx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" "
    "xml:lang=\"en\"><text><body>\n"
    "<termEntry id=\"IATE-881\"><descrip type=\"subjectField\">EU institutions</descrip>"
    "<langSet xml:lang=\"en\"><descrip type=\"definition\">EU institution that audits the "
    "Union's finances &amp; more</descrip><tig><term>Court of Auditors</term>"
    "<termNote type=\"termType\">fullForm</termNote><descrip type=\"reliabilityCode\">3"
    "</descrip><note>also ECA</note></tig></langSet>"
    "<langSet xml:lang=\"hu\"><tig><term>Számvevőszék</term></tig>"
    "<descrip type=\"definition\">az Unió pénzügyeinek ellenőre</descrip></langSet>"
    "</termEntry>\n"
    "<termEntry id=\"IATE-12\"><langSet xml:lang=\"en\"><tig><term>customs union</term></tig>"
    "</langSet></termEntry>\n</body></text></martif>\n";

// Those of the concept and of its languages: what a CSV or TSV keeps.
const QStringList BroadNotes = sortedList({"881 ||subjectField|EU institutions",
                                           "881 en||definition|EU institution that audits the "
                                           "Union's finances & more",
                                           "881 hu||definition|az Unió pénzügyeinek ellenőre"});
// And those of a word: what TBX keeps too.
const QStringList Notes =
    sortedList(BroadNotes + QStringList{"881 en|Court of Auditors|termType|fullForm",
                                        "881 en|Court of Auditors|reliabilityCode|3",
                                        "881 en|Court of Auditors|note|also ECA"});

using Rows = std::function<QList<QStringList>(const QString& sql)>;

// The notes as stored: "concept language|word|kind|text", sorted.
QStringList notesOf(const Rows& rows) {
    QStringList out;
    for (const QStringList& r :
         rows(QStringLiteral("SELECT connect, lang, word, kind, note FROM notes")))
        out << QStringLiteral("%1 %2|%3|%4|%5").arg(r.at(0), r.at(1), r.at(2), r.at(3), r.at(4));
    out.sort();
    return out;
}

} // namespace

class TestDbNotes final : public QObject {
    Q_OBJECT

    PgServer* m_server = nullptr;
    QTemporaryDir m_dir;

    Rows inFile(const QString& name) const {
        const QString path = m_dir.filePath(name);
        return [path](const QString& sql) { return sqliteRows(path, sql); };
    }

private slots:
    void initTestCase() {
        QString why;
        bool missing = false;
        m_server = PgServer::shared(&why, &missing);
        QVERIFY2(m_server || missing, qPrintable(why));
        write(m_dir.filePath("notes.tbx"), Tbx);
        QFile::remove(m_dir.filePath("d.mdb"));
        const DbRun r = runDb({"import", "--create", "d.mdb", "notes.tbx"}, m_dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(
            r.out.contains(
                "notes kept: definition 2, note 1, reliabilityCode 1, subjectField 1, termType 1"),
            qPrintable(r.out));
    }

    // The notes land in their own table; the seven stay as they are and check finds nothing.
    void keptBesideTheSevenTables() {
        QCOMPARE(notesOf(inFile("d.mdb")), Notes);
        QCOMPARE(sqliteRows(m_dir.filePath("d.mdb"),
                            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                 (QList<QStringList>{{"engl"},
                                     {"fren"},
                                     {"germ"},
                                     {"hung"},
                                     {"maxcon"},
                                     {"neth"},
                                     {"notes"},
                                     {"pols"}}));
        QCOMPARE(sqliteRows(m_dir.filePath("d.mdb"), "SELECT sql FROM sqlite_master WHERE name = "
                                                     "'engl'"),
                 (QList<QStringList>{{"CREATE TABLE engl (connect INTEGER, EN TEXT)"}}));
        const DbRun check = runDb({"check", "d.mdb"}, m_dir.path()); // (12 is English only)
        QVERIFY2(check.out.contains("1 kinds of problems found") && !check.out.contains("table"),
                 qPrintable(check.out));
    }

    // Every export writes them back, and a dictionary made of the export holds them again.
    void roundTrips_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("TBX 2008") << "out.tbx";
        QTest::newRow("TBX v3") << "out3.tbx";
        QTest::newRow("CSV") << "out.csv";
        QTest::newRow("TSV") << "out.tsv";
    }
    void roundTrips() {
        QFETCH(QString, target);
        QStringList options{"export", "--force"};
        if (target == "out3.tbx")
            options << "--format"
                    << "tbx3";
        const DbRun out = runDb(options + QStringList{"d.mdb", target}, m_dir.path());
        QVERIFY2(out.exitCode == 0, qPrintable(out.err));
        QFile::remove(m_dir.filePath("again.mdb"));
        const DbRun in = runDb({"import", "--create", "again.mdb", target}, m_dir.path());
        QVERIFY2(in.exitCode == 0, qPrintable(in.err));
        // A word's notes have no column in CSV and TSV.
        QCOMPARE(notesOf(inFile("again.mdb")), target.endsWith(".tbx") ? Notes : BroadNotes);
    }

    // The CSV's note columns, as a spreadsheet shows them.
    void csvColumns() {
        QCOMPARE(
            runDb({"export", "--force", "--languages", "en,hu", "d.mdb", "n.tsv"}, m_dir.path())
                .exitCode,
            0);
        QCOMPARE(read(m_dir.filePath("n.tsv")),
                 QByteArray("id\ten\thu\tsubjectField\tdefinition (en)\tdefinition (hu)\n"
                            "12\tcustoms union\t\t\t\t\n"
                            "881\tCourt of Auditors\tSzámvevőszék\tEU institutions\tEU "
                            "institution that audits the Union's finances & more\taz Unió "
                            "pénzügyeinek ellenőre\n"));
    }

    // Notes of a spreadsheet: of the concept, of a language by tag or by the column's suffix,
    // several in one cell a line each.
    void fromSpreadsheetColumns() {
        write(m_dir.filePath("s.csv"), "id,English,Deutsch,Domain,definition-de,Note (EN)\n"
                                       "5,tax,Steuer,finance,\"eine Abgabe\",\"first\nsecond\"\n");
        QFile::remove(m_dir.filePath("s.mdb"));
        const DbRun r = runDb({"import", "--create", "s.mdb", "s.csv"}, m_dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(notesOf(inFile("s.mdb")),
                 sortedList({"5 ||subjectField|finance", "5 de||definition|eine Abgabe",
                             "5 en||note|first", "5 en||note|second"}));
    }

    // lookup shows them: under the hit with --notes, in the JSON always.
    void lookupShowsThem() {
        const DbRun text = runDb({"lookup", "--notes", "d.mdb", "en", "court"}, m_dir.path());
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.out, QString("Court of Auditors\n"
                                   "  subjectField: EU institutions\n"
                                   "  definition (en): EU institution that audits the Union's "
                                   "finances & more\n"
                                   "  termType (en, Court of Auditors): fullForm\n"
                                   "  reliabilityCode (en, Court of Auditors): 3\n"
                                   "  note (en, Court of Auditors): also ECA\n"
                                   "  definition (hu): az Unió pénzügyeinek ellenőre\n"));
        const DbRun json = runDb({"lookup", "--json", "d.mdb", "en", "c"}, m_dir.path());
        QCOMPARE(json.exitCode, 0);
        const QJsonArray hits = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(hits.size(), 2);
        const QJsonArray notes = hits.at(0)[QLatin1String("notes")].toArray();
        QCOMPARE(notes.size(), 6);
        QCOMPARE(notes.at(2)[QLatin1String("word")].toString(), QString("Court of Auditors"));
        QVERIFY(notes.at(1)[QLatin1String("word")].isNull());
        QCOMPARE(notes.at(0)[QLatin1String("language")].isNull(), true);
        QCOMPARE(notes.at(1)[QLatin1String("language")].toString(), QString("en"));
        QCOMPARE(notes.at(1)[QLatin1String("kind")].toString(), QString("definition"));
        QCOMPARE(hits.at(1)[QLatin1String("notes")].toArray().size(), 0);
    }

    // OmegaT's glossary carries the concept's and the source words' notes as its comment.
    void omegaTComment() {
        QCOMPARE(runDb({"export", "--force", "--format", "omegat", "--languages", "en,hu", "d.mdb",
                        "g.txt"},
                       m_dir.path())
                     .exitCode,
                 0);
        QCOMPARE(read(m_dir.filePath("g.txt")),
                 QByteArray("Court of Auditors\tSzámvevőszék\tEU institutions; EU institution "
                            "that audits the Union's finances & more\n"));
    }

    // --update brings a release's notes over those of the concepts it carries; others stay.
    void updateReplacesTheNotes() {
        QFile::remove(m_dir.filePath("u.mdb"));
        QCOMPARE(runDb({"copy", "--create", "d.mdb", "u.mdb"}, m_dir.path()).exitCode, 0);
        QByteArray newer = Tbx;
        newer.replace("az Unió pénzügyeinek ellenőre", "az uniós pénzek ellenőre");
        newer.replace("<note>also ECA</note>", "");
        write(m_dir.filePath("newer.tbx"), newer);
        const DbRun r = runDb({"import", "--update", "u.mdb", "newer.tbx"}, m_dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(notesOf(inFile("u.mdb")),
                 sortedList({"881 ||subjectField|EU institutions",
                             "881 en||definition|EU institution that audits the Union's finances "
                             "& more",
                             "881 en|Court of Auditors|termType|fullForm",
                             "881 en|Court of Auditors|reliabilityCode|3",
                             "881 hu||definition|az uniós pénzek ellenőre"}));
    }

    // The same file again with --merge changes no note; on a server as in a file.
    void mergeAndServer() {
        const QStringList before = notesOf(inFile("d.mdb"));
        const QList<QStringList> rows =
            sqliteRows(m_dir.filePath("d.mdb"), "SELECT rowid, * FROM notes ORDER BY rowid");
        QCOMPARE(runDb({"import", "--merge", "en", "d.mdb", "notes.tbx"}, m_dir.path()).exitCode,
                 0);
        QCOMPARE(sqliteRows(m_dir.filePath("d.mdb"), "SELECT rowid, * FROM notes ORDER BY rowid"),
                 rows);
        if (!m_server)
            QSKIP("no PostgreSQL server");
        m_server->createDatabase(QStringLiteral("notes"), false);
        const DbRun made =
            runDb({"import", "--create", m_server->uri("notes"), "notes.tbx"}, m_dir.path());
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        QCOMPARE(notesOf([this](const QString& sql) {
                     return m_server->query(QStringLiteral("notes"), sql);
                 }),
                 before);
        const DbRun onServer =
            runDb({"lookup", "--notes", m_server->uri("notes"), "en", "court"}, m_dir.path());
        const DbRun inFileLookup =
            runDb({"lookup", "--notes", "d.mdb", "en", "court"}, m_dir.path());
        QCOMPARE(onServer.out, inFileLookup.out);
        // copy carries them both ways.
        m_server->createDatabase(QStringLiteral("copied"), false);
        QCOMPARE(
            runDb({"copy", "--create", "d.mdb", m_server->uri("copied")}, m_dir.path()).exitCode,
            0);
        QCOMPARE(notesOf([this](const QString& sql) {
                     return m_server->query(QStringLiteral("copied"), sql);
                 }),
                 before);
        QFile::remove(m_dir.filePath("back.mdb"));
        QCOMPARE(
            runDb({"copy", "--create", m_server->uri("copied"), "back.mdb"}, m_dir.path()).exitCode,
            0);
        QCOMPARE(notesOf(inFile("back.mdb")), before);
        const DbRun exported =
            runDb({"export", "--force", m_server->uri("notes"), "server.tbx"}, m_dir.path());
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        QVERIFY(read(m_dir.filePath("server.tbx"))
                    .contains("<descrip type=\"subjectField\">EU "
                              "institutions</descrip>"));
    }
};

QTEST_GUILESS_MAIN(TestDbNotes)
#include "tst_db_notes.moc"
