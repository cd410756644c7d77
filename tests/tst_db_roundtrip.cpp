// lexandor-db export, and export followed by import, in every format: the same concepts and
// words come back.
#include "tests/support/dbtool.h"

#include <QtTest>

namespace {

// Words that test quoting and letters: delimiters, quotes, apostrophes, XML's own characters.
const char* const Source =
    "id\ten\tde\tfr\thu\tnl\tpl\n"
    "3\tCouncil; of the EU\tRat der EU\tConseil de l'UE\tTanács\tRaad\tRada\n"
    "5\tthe \"four freedoms\"\tvier Freiheiten|Grundfreiheiten\t\tnégy szabadság\t\t\n"
    "8\tR&D <research>\tForschung, Entwicklung\trecherche\tkutatás-fejlesztés\tO&O\tbadania\n"
    "40\t\t\t\tőrség|ŰR\t\tŻółć, źdźbło\n";

QStringList everything(const QString& path) {
    QStringList all;
    for (const char* t : {"engl:EN", "germ:DE", "fren:FR", "hung:HU", "neth:NL", "pols:PL"}) {
        const QStringList parts = QString::fromLatin1(t).split(u':');
        for (const QString& line : wordsByConcept(path, parts.at(0), parts.at(1)))
            all << parts.at(1) + u' ' + line;
    }
    return all;
}

} // namespace

class TestDbRoundTrip final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QFile f(m_dir.filePath("source.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Source);
        f.close();
        QCOMPARE(runDb({"import", "--create", "d.mdb", "source.tsv"}, m_dir.path()).exitCode, 0);
        m_words = everything(m_dir.filePath("d.mdb"));
        QCOMPARE(m_words.size(), 17); // concepts per language
    }

    void exportThenImportGivesTheSameConcepts_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("TBX 2008") << "out.tbx" << QStringList{};
        QTest::newRow("TBX v3") << "out3.tbx" << QStringList{"--format", "tbx3"};
        QTest::newRow("CSV") << "out.csv" << QStringList{};
        QTest::newRow("TSV") << "out.tsv" << QStringList{};
    }
    void exportThenImportGivesTheSameConcepts() {
        QFETCH(QString, target);
        QFETCH(QStringList, options);
        const DbRun out =
            runDb(QStringList{"export"} + options + QStringList{"d.mdb", target}, m_dir.path());
        QVERIFY2(out.exitCode == 0, qPrintable(out.err));
        QVERIFY2(out.out.contains("4 concepts"), qPrintable(out.out));
        const QString copy = target + ".mdb";
        const DbRun in = runDb({"import", "--create", copy, target}, m_dir.path());
        QVERIFY2(in.exitCode == 0, qPrintable(in.err));
        QCOMPARE(everything(m_dir.filePath(copy)), m_words);
        // Into a dictionary in use: new numbers, the same words.
        const DbRun again = runDb({"import", copy, target}, m_dir.path());
        QVERIFY2(again.out.contains("new numbers 41 to 44"), qPrintable(again.out));
    }

    void tbxIsWellFormedForOtherTools() {
        QVERIFY(QFile::exists(m_dir.filePath("out.tbx")));
        const QString xmllint = QStandardPaths::findExecutable("xmllint");
        if (xmllint.isEmpty())
            QSKIP("xmllint is not installed");
        for (const char* f : {"out.tbx", "out3.tbx"}) {
            QProcess p;
            p.start(xmllint, {"--noout", "--nonet", m_dir.filePath(f)});
            QVERIFY(p.waitForFinished());
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        }
    }

    void neverOverwritesWithoutForce() {
        QFile f(m_dir.filePath("mine.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        const DbRun r = runDb({"export", "d.mdb", "mine.csv"}, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("mine.csv exists; it is not replaced without --force"),
                 qPrintable(r.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
        f.close();
        QCOMPARE(
            runDb({"export", "--force", "--languages", "pl,hu", "d.mdb", "mine.csv"}, m_dir.path())
                .exitCode,
            0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readLine(), QByteArray("\xEF\xBB\xBFid,pl,hu\r\n"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({".*partial*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void refusesAnUnknownTarget() {
        const DbRun r = runDb({"export", "d.mdb", "out.xlsx"}, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("cannot tell the format of out.xlsx"), qPrintable(r.err));
    }

private:
    QTemporaryDir m_dir;
    QStringList m_words;
};

QTEST_GUILESS_MAIN(TestDbRoundTrip)
#include "tst_db_roundtrip.moc"
