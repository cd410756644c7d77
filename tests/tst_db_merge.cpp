// lexandor-db import --merge: a glossary brought in again over the dictionary it came from
// joins the concepts there instead of doubling them, on a file and on a PostgreSQL server.
#include "tests/support/dbtool.h"
#include "tests/support/pgserver.h"

#include <QtTest>

#include <functional>

namespace {

using Rows = std::function<QList<QStringList>(const QString& sql)>;

const char* const Tables[][2] = {{"engl", "EN"}, {"germ", "DE"}, {"fren", "FR"}};

// Every row of the word tables and maxcon as stored: rowid, concept, word.
QStringList rowsOf(const Rows& rows) {
    QStringList out;
    for (const auto& [table, column] : Tables)
        for (const QStringList& r :
             rows(QStringLiteral("SELECT rowid, connect, %1 FROM %2 ORDER BY rowid")
                      .arg(column, table)))
            out << QStringLiteral("%1 %2").arg(table, r.join(u' '));
    for (const QStringList& r : rows(QStringLiteral("SELECT connect FROM maxcon ORDER BY connect")))
        out << QStringLiteral("maxcon %1").arg(r.at(0));
    return out;
}

// The words by concept ("engl 2: value added tax|VAT"), sorted.
QStringList wordsOf(const Rows& rows) {
    QStringList out;
    for (const auto& [table, column] : Tables) {
        QMap<qint64, QStringList> byConcept;
        for (const QStringList& r :
             rows(QStringLiteral("SELECT connect, %1 FROM %2 ORDER BY rowid").arg(column, table)))
            byConcept[r.at(0).toLongLong()] << r.at(1);
        for (auto it = byConcept.begin(); it != byConcept.end(); ++it)
            out << QStringLiteral("%1 %2: %3").arg(table).arg(it.key()).arg(it.value().join(u'|'));
    }
    out.sort();
    return out;
}

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

const QByteArray Release1 = "id\ten\tde\tfr\n"
                            "1\tvalue added tax|VAT\tMehrwertsteuer\tTVA\n"
                            "2\tcustoms union\tZollunion\tunion douanière\n"
                            "3\tStraße\tStraße\t\n"
                            "4\ttax\tSteuer\t\n"
                            "5\tduty\tZoll\t\n";

} // namespace

class TestDbMerge final : public QObject {
    Q_OBJECT

    PgServer* m_server = nullptr;
    QTemporaryDir m_dir;

    // The dictionary made of the first release in a file and, when a server runs, a database.
    QList<std::pair<QString, Rows>> dictionaries() {
        QList<std::pair<QString, Rows>> out;
        QFile::remove(m_dir.filePath("d.mdb"));
        const DbRun made = runDb({"import", "--create", "d.mdb", "release1.tsv"}, m_dir.path());
        if (made.exitCode != 0)
            qWarning("%s", qPrintable(made.err));
        const QString file = m_dir.filePath("d.mdb");
        out.append({file, [file](const QString& sql) { return sqliteRows(file, sql); }});
        if (m_server) {
            m_server->createDatabase(QStringLiteral("merge"), false);
            if (runDb({"copy", "--create", "d.mdb", m_server->uri("merge")}, m_dir.path())
                    .exitCode != 0)
                qWarning("copy to the server failed");
            out.append({m_server->uri("merge"), [this](const QString& sql) {
                            return m_server->query(QStringLiteral("merge"), sql);
                        }});
        }
        return out;
    }

private slots:
    void initTestCase() {
        QString why;
        bool missing = false;
        m_server = PgServer::shared(&why, &missing);
        QVERIFY2(m_server || missing, qPrintable(why));
        write(m_dir.filePath("release1.tsv"), Release1);
    }

    // The same file once more: not a row changes (rowids, numbers, words), and the summary
    // says every concept was joined. --dry-run says the same and changes nothing either.
    void sameFileAgainChangesNothing_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("--merge en") << QStringList{"--merge", "en"};
        QTest::newRow("--merge en,de, dry run") << QStringList{"--merge", "en,de", "--dry-run"};
    }
    void sameFileAgainChangesNothing() {
        QFETCH(QStringList, options);
        for (const auto& [where, rows] : dictionaries()) {
            const QStringList before = rowsOf(rows);
            const QByteArray hash = where.endsWith(".mdb") ? fileHash(where) : QByteArray();
            const DbRun r = runDb(
                QStringList{"import"} + options + QStringList{where, "release1.tsv"}, m_dir.path());
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY2(r.out.contains("merged: 0 concepts added, 5 joined to concepts there, 0 "
                                    "conflicts"),
                     qPrintable(r.out));
            QCOMPARE(rowsOf(rows), before);
            if (options.contains("--dry-run")) {
                QVERIFY2(r.out.contains("dry run: nothing was changed"), qPrintable(r.out));
                if (!hash.isEmpty())
                    QCOMPARE(fileHash(where), hash);
            }
        }
    }

    // A newer release: synonyms and translations join their concepts (letter case aside, ß and
    // ss two words as in the search), a new concept gets a new number, a concept equal to two
    // there is left out and reported, nothing doubled.
    void newerReleaseJoins() {
        write(m_dir.filePath("release2.tsv"),
              "id\ten\tde\tfr\n"
              "1\tVALUE ADDED TAX|vat|VAT rate\tMehrwertsteuer|MwSt\tTVA\n"
              "2\tcustoms union\t\tunion douanière|UD\n"
              "3\tStrasse\tStrasse\t\n"
              "4\ttax|duty\tAbgabe\t\n"
              "6\tcourt\tGericht\ttribunal\n");
        for (const auto& [where, rows] : dictionaries()) {
            const DbRun dry = runDb({"import", "--merge", "en", "--dry-run", where, "release2.tsv"},
                                    m_dir.path());
            QVERIFY2(dry.exitCode == 0, qPrintable(dry.err));
            const DbRun r = runDb({"import", "--merge", "en", where, "release2.tsv"}, m_dir.path());
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            const QString merged = "merged: 2 concepts added, 2 joined to concepts there, 1 "
                                   "conflicts\n  conflict, left out: tax (concepts 4, 5)\n";
            QVERIFY2(r.out.contains(merged), qPrintable(r.out));
            QCOMPARE(dry.out.mid(dry.out.indexOf(u'\n')),
                     r.out.mid(r.out.indexOf(u'\n')) + "dry run: nothing was changed\n");
            QStringList expected{"engl 1: value added tax|VAT|VAT rate",
                                 "germ 1: Mehrwertsteuer|MwSt",
                                 "fren 1: TVA",
                                 "engl 2: customs union",
                                 "germ 2: Zollunion",
                                 "fren 2: union douanière|UD",
                                 "engl 3: Straße",
                                 "germ 3: Straße",
                                 "engl 4: tax",
                                 "germ 4: Steuer",
                                 "engl 5: duty",
                                 "germ 5: Zoll",
                                 "engl 6: Strasse",
                                 "germ 6: Strasse",
                                 "engl 7: court",
                                 "germ 7: Gericht",
                                 "fren 7: tribunal"};
            expected.sort();
            QCOMPARE(wordsOf(rows), expected);
            QVERIFY2(rowsOf(rows).contains("maxcon 7"), qPrintable(rowsOf(rows).join(u'\n')));
        }
    }

    // --merge is for a dictionary in use.
    void mergeRefusedWithCreate() {
        const DbRun r =
            runDb({"import", "--create", "--merge", "en", "new.mdb", "release1.tsv"}, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("--merge joins concepts of a dictionary in use"),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(m_dir.filePath("new.mdb")));
    }
};

QTEST_GUILESS_MAIN(TestDbMerge)
#include "tst_db_merge.moc"
