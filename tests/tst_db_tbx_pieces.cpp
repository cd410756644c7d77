// The TBX reader cutting a file into pieces read at once: the same concepts, the same failures
// and messages (the line of a fault late in the file) as one reading of the whole file.
#include "tests/support/dbtool.h"

#include "tools/db/errors.h"
#include "tools/db/tbxreader.h"
#include "tools/db/tbxsplitter.h"

#include <QBuffer>
#include <QFile>
#include <QtTest>

namespace {

using tools::db::ConceptSink;
using tools::db::SourceConcept;

// What a reading gave: one line a concept, then how it ended.
class Record final : public ConceptSink {
public:
    // Turns a concept into one line of text, so that two readings compare as lists of strings:
    // number 9 with the English term "tax" gives "9 | en:tax", and a concept without a number
    // starts with "-". The order of concepts and of their terms counts.
    void take(const SourceConcept& c) override {
        QString line = c.number ? QString::number(*c.number) : QStringLiteral("-");
        for (const tools::db::SourceTerm& t : c.terms)
            line += QStringLiteral(" | %1:%2%3")
                        .arg(t.language, QString::fromStdString(t.text),
                             t.filtered ? QStringLiteral(" (filtered)") : QString());
        if (!c.unkept.isEmpty())
            line += QStringLiteral(" | not kept: ") + c.unkept.join(u',');
        lines << line;
    }
    // Counts the calls and ignores the two positions. Neither this nor take() locks anything, so
    // the reader has to call its sink from one thread at a time even when several workers read.
    void progress(qint64, qint64) override { ++told; }
    QStringList lines;
    int told = 0;
};

struct Reading {
    QStringList concepts;
    QString end; // the style, or the message of the failure
    // Kept out of the comparison between readings, since it depends on how the file was cut.
    int progressTold = 0;
};

// Reads the file from its start into a new record, so readings do not influence one another. `how`
// gives the piece size in bytes and the number of workers; {0, 0} is the uncut reading that the
// others are measured against.
Reading read(const QByteArray& file, const tools::db::ReadOptions& options,
             const tools::db::TbxReading& how) {
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Record record;
    Reading r;
    try {
        r.end = tools::db::readTbx(buffer, QStringLiteral("f.tbx"), options, record, how) ==
                        tools::db::TbxStyle::Tbx3
                    ? QStringLiteral("TBX v3")
                    : QStringLiteral("TBX 2008");
    } catch (const tools::db::InputError& e) {
        // Only the reader's own input errors become a result; another exception leaves the
        // function and fails the test.
        r.end = e.message();
    }
    // Filled after a failure too: the concepts delivered before the fault must agree, not just the
    // message.
    r.concepts = record.lines;
    r.progressTold = record.told;
    return r;
}

const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n"
                        "<martif type=\"TBX\" xml:lang=\"en\">\n"
                        " <martifHeader><fileDesc><sourceDesc><p>t</p></sourceDesc></fileDesc>"
                        "</martifHeader>\n"
                        " <text>\n  <body>\n";

// Entry `i` of a generated file, four lines.
QByteArray entry(int i) {
    const QByteArray n = QByteArray::number(i);
    // The reliability runs from 0 to 4, which puts Hungarian terms on both sides of the minimum of
    // 3 set by the filtering reading.
    return "   <termEntry id=\"c" + n + "\">\n    <langSet xml:lang=\"en\"><tig><term>word " + n +
           " é</term></tig></langSet>\n    <langSet xml:lang=\"hu\"><ntig><termGrp><term>szó " + n +
           " ő</term></termGrp><descrip type=\"reliabilityCode\">" + QByteArray::number(i % 5) +
           "</descrip></ntig></langSet>\n   </termEntry>\n";
}

// A file of 40 entries (lines 7 to 166) with `special` in place of the entry numbered `at`.
QByteArray martif(const QByteArray& special = {}, int at = -1, const QByteArray& head = Head) {
    // The default of -1 matches no entry, so martif() keeps all forty. A replacement that is not
    // four lines long shifts the entries after it.
    QByteArray f = head;
    for (int i = 1; i <= 40; ++i)
        f += i == at ? special : entry(i);
    return f + "  </body>\n </text>\n</martif>\n";
}

// How many pieces of `bytes` (one: an entry each) a file is cut into; -1 when it cannot be cut.
int piecesOf(const QByteArray& file, qsizetype bytes = 1) {
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // At a size of one byte a piece ends after one entry, so forty entries give 41 pieces, the
    // last holding what follows them.
    tools::db::TbxSplitter splitter(buffer, bytes);
    tools::db::TbxPiece piece;
    int n = 0;
    for (;;) {
        switch (splitter.next(piece)) {
        case tools::db::TbxSplitter::Result::Piece:
            ++n;
            break;
        case tools::db::TbxSplitter::Result::End:
            return n;
        case tools::db::TbxSplitter::Result::Unsplittable:
            return -1;
        }
    }
}

// Works on a copy, so Head and the other constants stay as they are, and changes every occurrence,
// start and end tags alike.
QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to) {
    return text.replace(from, to);
}

QByteArray fixture(const QString& name) {
    QFile f(fixturePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray Outer = "   <termEntry id=\"50\"><langSet xml:lang=\"en\"><tig><term>outer</term>"
                         "</tig></langSet>\n    <termEntry id=\"51\"><langSet xml:lang=\"de\"><tig>"
                         "<term>inner</term></tig></langSet></termEntry></termEntry>\n";

} // namespace

// The uncut reading is the measure, and readings cut in many ways must give the same text. The
// splitter is asked separately how many pieces it makes, because equal results alone would not
// tell whether a file was cut.
class TestDbTbxPieces final : public QObject {
    Q_OBJECT

private slots:
    // file, how many concepts (-1: it fails), how many pieces of one byte it is cut into (-1: it
    // cannot be cut) and what the failure's message holds.
    void readsInPiecesAsAWhole_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("concepts");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QString>("message");
        QTest::newRow("40 entries") << martif() << 40 << 41 << "";
        QTest::newRow("comment holding an entry")
            << martif("<!-- <termEntry id=\"99\"><langSet xml:lang=\"en\"><tig><term>no</term>"
                      "</tig></langSet></termEntry> -->\n",
                      9)
            << 39 << 40 << "";
        // Taken for a real start, this would look like an entry inside an entry, which cannot be
        // cut.
        QTest::newRow("comment holding an entry's start, inside an entry")
            << martif(replaced(entry(9), "<tig>", "<!-- <termEntry id=\"99\"> --><tig>"), 9) << 40
            << 41 << "";
        // "]] >" with its blank does not end the section; it runs on to "]]>".
        QTest::newRow("CDATA holding an entry's start")
            << martif(replaced(entry(12), "word 12",
                               "<![CDATA[a <termEntry id=\"5\"><langSet> ]] > b]]>"),
                      12)
            << 40 << 41 << "";
        QTest::newRow("processing instruction holding an entry's start")
            << martif("<?note <termEntry id=\"7\"> ?>\n", 7) << 39 << 40 << "";
        // XML allows ">" in a quoted value, so a tag need not end at the first one; both kinds of
        // quotes are tried.
        QTest::newRow("'>' in attribute values")
            << martif(replaced(entry(3), "<term>", "<note type=\"a>b\" x='>'>n</note><term>"), 3)
            << 40 << 41 << "";
        QTest::newRow("DOCTYPE with '>' in its system id")
            << martif({}, -1, replaced(Head, "TBXcoreStructV02.dtd", "a>b.dtd")) << 40 << 41 << "";
        // Entry 20 names no language and takes "de" from the default in the subset. A piece parsed
        // without the DOCTYPE would lose that.
        QTest::newRow("DOCTYPE with an internal subset")
            << martif(replaced(entry(20), "<langSet xml:lang=\"en\">", "<langSet>"), 20,
                      replaced(Head, "TBXcoreStructV02.dtd\"",
                               "x.dtd\" [<!ATTLIST langSet xml:lang CDATA \"de\">]"))
            << 40 << -1 << "";
        // The prefix is declared on the root and used in entry 30, so a piece parsed without the
        // root's declarations would fail.
        QTest::newRow("namespace prefix declared on the root")
            << martif(replaced(entry(30), "<tig>", "<x:note>n</x:note><tig>"), 30,
                      replaced(Head, "<martif ", "<martif xmlns:x=\"urn:x\" "))
            << 40 << 41 << "";
        // The first replacement also renames the DOCTYPE and the header, to "tbxHeader"; "<tbx "
        // with its blank then matches the root's start tag alone.
        QTest::newRow("TBX v3") << replaced(replaced(replaced(replaced(martif(), "martif", "tbx"),
                                                              "termEntry", "conceptEntry"),
                                                     "langSet", "langSec"),
                                            "<tbx ", "<tbx xmlns=\"urn:iso:std:iso:30042:ed-2\" ")
                                << 40 << 41 << "";
        QTest::newRow("CRLF") << replaced(martif(), "\n", "\r\n") << 40 << 41 << "";
        QTest::newRow("UTF-8 BOM") << "\xEF\xBB\xBF" + martif() << 40 << 41 << "";
        // " ő" is taken out because ISO-8859-1 has no such letter, and é becomes its single byte
        // E9.
        QTest::newRow("Latin-1 declared")
            << replaced(replaced(replaced(martif(), "UTF-8", "ISO-8859-1"), "é", "\xE9"), " ő", "")
            << 40 << -1 << "";
        QTest::newRow("empty entries") << martif("<termEntry id=\"77\"/>\n", 5) << 40 << 41 << "";
        // The outer and the inner entry come out as one concept, so the total stays 40.
        QTest::newRow("entry inside an entry") << martif(Outer, 30) << 40 << -1 << "";
        QTest::newRow("a second body") << martif("</body><body>\n", 20) << 39 << 40 << "";
        QTest::newRow("entity reference late")
            << martif(replaced(entry(38), "word 38", "&nbsp;"), 38) << -1 << 41
            << "f.tbx:156: termEntry 'c38': reference to the entity &nbsp; refused";
        QTest::newRow("end tag not matching late")
            << martif(replaced(entry(37), "</tig>", "</tog>"), 37) << -1 << 41
            << "f.tbx:152: termEntry 'c37': not well-formed XML";
        QTest::newRow("term outside a language section, entry without id")
            << martif("   <termEntry>\n\n    <term>x</term></termEntry>\n\n", 36) << -1 << 41
            << "f.tbx:149: termEntry at line 147: <term> outside a language section";
        QTest::newRow("content after the root") << martif() + "<martif/>\n"
                                                << -1 << -1 << "f.tbx:170: not well-formed XML";
        QTest::newRow("comment not closed")
            << martif("<!-- \n", 39) << -1 << 39 << "f.tbx:159: not well-formed XML: Premature end";
        QTest::newRow("file cut short") << martif().left(5000) << -1 << 21 << "not well-formed XML";
        QTest::newRow("2008 fixture") << fixture("eu-2008.tbx") << 2 << 3 << "";
        QTest::newRow("v3 Core fixture") << fixture("core-v3.tbx") << 2 << 3 << "";
        QTest::newRow("v3 Basic fixture") << fixture("basic-v3-dct.tbx") << 1 << 2 << "";
        QTest::newRow("billion laughs") << fixture("billion-laughs.tbx") << -1 << -1
                                        << "f.tbx:13: the DOCTYPE declares entities";
        QTest::newRow("external entity") << fixture("external-entity.tbx") << -1 << -1
                                         << "f.tbx:2: the DOCTYPE declares entities";
        QTest::newRow("broken fixture")
            << fixture("broken.tbx") << -1 << -1 << "f.tbx:4: termEntry '2': not well-formed XML";
        QTest::newRow("no TBX root") << fixture("not-tbx.xml") << -1 << 1 << "not a TBX file";
    }
    void readsInPiecesAsAWhole() {
        QFETCH(QByteArray, file);
        QFETCH(int, concepts);
        QFETCH(int, pieces);
        QFETCH(QString, message);
        // A fixture that cannot be opened arrives as an empty array and must not pass as a row.
        QVERIFY(!file.isEmpty());
        QCOMPARE(piecesOf(file), pieces);
        tools::db::ReadOptions filtering;
        filtering.minReliability = 3;
        filtering.skipDeprecated = true;
        for (const tools::db::ReadOptions& options : {tools::db::ReadOptions{}, filtering}) {
            const Reading whole = read(file, options, {0, 0});
            if (concepts >= 0) {
                QCOMPARE(whole.concepts.size(), concepts);
                QVERIFY2(whole.end.startsWith(QLatin1String("TBX")), qPrintable(whole.end));
            } else {
                QVERIFY2(whole.end.contains(message), qPrintable(whole.end));
            }
            // Pieces of every size from one byte (an entry each) to several entries, read by
            // one or several threads; reads of the file as small as the pieces.
            for (const qsizetype bytes : {1, 7, 100, 333, 1000, 4096})
                for (const int workers : {1, 3}) {
                    // Six sizes and two worker counts make twelve readings for either set of
                    // options. With three workers a later piece may be finished first, yet the
                    // concepts have to come in file order.
                    const Reading cut = read(file, options, {bytes, workers});
                    QCOMPARE(cut.end, whole.end);
                    QCOMPARE(cut.concepts, whole.concepts);
                    // Read in pieces, none read again: progress told once a piece.
                    if (bytes == 1 && concepts >= 0 && pieces > 0)
                        QCOMPARE(cut.progressTold, pieces);
                }
        }
    }

    // An entry larger than a piece may grow (16 MiB): the file is read as a whole.
    void readsAHugeEntryWhole() {
        // 17 << 20 is 17825792 bytes, just above 16 MiB (16777216), so the entry does not fit
        // although the piece size asked for is 4096.
        const QByteArray huge = replaced(entry(2), "word 2", QByteArray(17 << 20, 'w'));
        const QByteArray file = martif(huge, 2);
        QCOMPARE(piecesOf(file, 4096), -1);
        const Reading whole = read(file, {}, {0, 0});
        QCOMPARE(whole.concepts.size(), 40);
        const Reading cut = read(file, {}, {4096, 2});
        QCOMPARE(cut.end, whole.end);
        QCOMPARE(cut.concepts, whole.concepts);
    }
};

QTEST_GUILESS_MAIN(TestDbTbxPieces)
#include "tst_db_tbx_pieces.moc"
