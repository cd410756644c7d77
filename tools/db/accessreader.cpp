/*
 * Reads Access databases through mdbtools and hands their content to a ConceptSink as concepts
 * with their words. readAccess does not parse in its own process: it starts the given program with
 * accessChildCommand, runAccessChild does the parsing there, and tagged records come back over
 * standard output to be replayed into the caller's sink. The parent watches the child's memory and
 * running time meanwhile, so a damaged file costs a child process and an error. readAccessHere and
 * readAccessBuffer parse in the calling process. On each of these ways AccessParser first gathers
 * the rows of the mapped tables by concept, then emits them in order.
 */
#include "tools/db/accessreader.h"

#include "tools/db/errors.h"
#include "tools/db/languagetags.h"
#include "tools/db/readerlimits.h"
#include "tools/db/stop.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <glib.h>
// glib first: mdbtools' header uses its types without including it.
#include <mdbtools.h>

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace tools::db {
namespace {

struct HandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

// The tables are locals of the parser's methods, so they are freed while the handle they were read
// from is still open.
struct TableCloser {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Table = std::unique_ptr<MdbTableDef, TableCloser>;

// Any version other than Jet 3 and Jet 4 is reported as ACE.
QString versionName(const MdbHandle* h) {
    switch (h->f->jet_version) {
    case MDB_VER_JET3:
        return QStringLiteral("Jet 3");
    case MDB_VER_JET4:
        return QStringLiteral("Jet 4");
    default:
        return QStringLiteral("ACE");
    }
}

// mdbtools reads the Jet 3 code page from the environment when the file is opened.
void chooseEncoding(const QString& encoding) {
    const QByteArray name = encoding.isEmpty() ? QByteArray("WINDOWS-1252") : encoding.toLatin1();
    // The descriptor is opened only to learn whether iconv knows the name. The test comes before
    // the environment is changed, so a refused name leaves the settings as they were.
    const iconv_t probe = iconv_open("UTF-8", name.constData());
    if (probe == reinterpret_cast<iconv_t>(-1))
        throw UsageError(QStringLiteral("'%1' is not an encoding this program knows "
                                        "(try windows-1250, windows-1252, iso-8859-2)")
                             .arg(encoding));
    iconv_close(probe);
    // Both variables belong to the whole process and stay set after the read, so this has to run
    // before each open, also when the default encoding is wanted.
    qputenv("MDB_JET3_CHARSET", name);
    qputenv("MDB_ICONV", "UTF-8");
}

// One concept while its words are still being gathered from the tables. The entry's number stays
// empty when the key is no number from 1 to 2147483647.
struct Group {
    SourceConcept entry;
    qsizetype order = 0; // first appearance, for values that are no number
};

class AccessParser {
public:
    // The handle is borrowed, and the options and the sink are kept as references, so all three
    // must outlive the parser.
    AccessParser(MdbHandle* h, const QString& name, const ReadOptions& options, ConceptSink& sink)
        : m_handle(h), m_name(name), m_options(options), m_sink(sink) {}

    AccessInfo run() {
        AccessInfo info;
        info.version = versionName(m_handle);
        GPtrArray* catalog = mdb_read_catalog(m_handle, MDB_TABLE);
        if (!catalog)
            throw inputError(m_name, 0, QStringLiteral("cannot read the list of tables"));
        for (guint i = 0; i < catalog->len; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
            if (mdb_is_user_table(entry))
                info.tables << QString::fromUtf8(entry->object_name);
        }
        QList<TableMap> maps = m_options.maps;
        const bool ownLayout = maps.isEmpty();
        // With no maps given, the known language tables present in the file are read; a missing
        // one is passed over as long as one is there. A table named in a given map must exist, or
        // readTable throws.
        if (ownLayout) {
            for (const store::Language& l : store::languages())
                if (findTable(info.tables, l.tableName()))
                    maps << TableMap{l.tableName(), QStringLiteral("connect"), l.column(),
                                     l.column()};
            if (maps.isEmpty())
                throw inputError(
                    m_name, 0,
                    QStringLiteral("none of the tables engl, fren, germ, hung, neth, pols is in "
                                   "this %1 file; name its tables with --map "
                                   "TABLE:CONCEPT:WORD:LANG (its tables: %2)")
                        .arg(info.version, info.tables.isEmpty()
                                               ? QStringLiteral("none")
                                               : info.tables.join(QLatin1String(", "))));
        }
        for (qsizetype i = 0; i < maps.size(); ++i) {
            readTable(info.tables, maps.at(i));
            // The total is one more than the number of tables, as the concepts are still to be
            // emitted: six tables report 1 of 7 up to 6 of 7.
            m_sink.progress(i + 1, maps.size() + 1);
        }
        // This has to wait for the last table, because the words of one concept are spread over
        // the tables, one language in each map.
        emitConcepts();
        if (ownLayout)
            if (const auto maxcon = findTable(info.tables, QStringLiteral("maxcon")))
                readRecorded(*maxcon);
        return info;
    }

private:
    // Gives the name as the file spells it, whatever the case of the wanted one, or nothing when
    // no table matches.
    std::optional<QString> findTable(const QStringList& tables, const QString& wanted) const {
        for (const QString& t : tables)
            if (t.compare(wanted, Qt::CaseInsensitive) == 0)
                return t;
        return std::nullopt;
    }

    Table open(const QString& table) {
        QByteArray name = table.toUtf8();
        // The columns are read here as well, since columnIndex walks the definition's column array
        // and the binding relies on it.
        Table t(mdb_read_table_by_name(m_handle, name.data(), MDB_TABLE));
        if (!t || !mdb_read_columns(t.get()))
            throw inputError(m_name, 0, QStringLiteral("cannot read the table %1").arg(table));
        return t;
    }

    // The index counts from 0, while mdb_bind_column counts from 1, hence the + 1 at each binding.
    // An unknown column throws and names the columns there are.
    int columnIndex(MdbTableDef* t, const QString& column) {
        for (guint c = 0; c < t->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            if (QString::fromUtf8(col->name).compare(column, Qt::CaseInsensitive) == 0)
                return static_cast<int>(c);
        }
        QStringList names;
        for (guint c = 0; c < t->num_cols; ++c)
            names << QString::fromUtf8(
                static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c))->name);
        throw inputError(
            m_name, 0,
            QStringLiteral("the table %1 has no column %2 (its columns: %3)")
                .arg(QString::fromUtf8(t->name), column, names.join(QLatin1String(", "))));
    }

    void readTable(const QStringList& tables, const TableMap& map) {
        const auto table = findTable(tables, map.table);
        if (!table)
            throw inputError(m_name, 0,
                             QStringLiteral("there is no table %1 (its tables: %2)")
                                 .arg(map.table, tables.join(QLatin1String(", "))));
        Table t = open(*table);
        const int conceptColumn = columnIndex(t.get(), map.conceptColumn);
        const int wordColumn = columnIndex(t.get(), map.wordColumn);
        // mdbtools writes each fetched row into these buffers, so they must stay where they are,
        // neither resized nor freed, until the last fetch.
        std::vector<char> conceptValue(m_handle->bind_size + 1), wordValue(m_handle->bind_size + 1);
        int conceptLength = 0, wordLength = 0;
        mdb_bind_column(t.get(), conceptColumn + 1, conceptValue.data(), &conceptLength);
        mdb_bind_column(t.get(), wordColumn + 1, wordValue.data(), &wordLength);
        mdb_rewind_table(t.get());
        while (mdb_fetch_row(t.get())) {
            // The length comes from the file's data, so it is held between 0 and the buffer's size
            // before it is used. The key is trimmed, as it decides the group; the word below is
            // kept with its spaces.
            const QString key =
                QString::fromUtf8(
                    conceptValue.data(),
                    std::clamp<int>(conceptLength, 0, static_cast<int>(m_handle->bind_size)))
                    .trimmed();
            const QString word = QString::fromUtf8(
                wordValue.data(),
                std::clamp<int>(wordLength, 0, static_cast<int>(m_handle->bind_size)));
            // The same key in another row or table finds the group already made. Rows whose key
            // trims to nothing share one group, and keys are compared as text, so "7" and "07"
            // make two groups that both carry the number 7.
            auto [it, inserted] = m_groups.try_emplace(key);
            if (inserted) {
                it->second.order = static_cast<qsizetype>(m_groups.size());
                static const QRegularExpression number(QStringLiteral("^[0-9]{1,10}$"));
                // Ten digits at most cannot overflow the conversion. The range is checked after
                // it: 2147483648 fits the pattern but not 32 bits, so that concept goes without a
                // number, as does 0.
                if (number.match(key).hasMatch()) {
                    const qlonglong n = key.toLongLong();
                    if (n >= 1 && n <= std::numeric_limits<std::int32_t>::max())
                        it->second.entry.number = n;
                }
            }
            // Repeated and empty words are added too; nothing is dropped at this stage.
            it->second.entry.terms.push_back(SourceTerm{map.language, word.toStdString()});
        }
    }

    void emitConcepts() {
        // Pointers are sorted to avoid copying the groups. They point into the map's nodes, so the
        // map may be cleared only after the sink has taken the last one.
        std::vector<Group*> groups;
        groups.reserve(m_groups.size());
        for (auto& [key, g] : m_groups)
            groups.push_back(&g);
        // Numbered concepts by number, then the others as they came.
        std::sort(groups.begin(), groups.end(), [](const Group* a, const Group* b) {
            // The map's own order is by text and would put "10" before "2". For the keys 10, x and
            // 2 this gives 2, 10, x.
            const bool an = a->entry.number.has_value(), bn = b->entry.number.has_value();
            if (an != bn)
                return an;
            if (an && *a->entry.number != *b->entry.number)
                return *a->entry.number < *b->entry.number;
            // Also settles two groups with an equal number, such as "7" and "07". No two groups
            // share an order, so the result does not depend on the sort.
            return a->order < b->order;
        });
        for (const Group* g : groups)
            m_sink.take(g->entry);
        m_groups.clear();
    }

    // Passes on each usable number in the table's connect column, not just the largest. Text,
    // empty values and numbers outside 1 to 2147483647 are skipped without an error, but a missing
    // column throws.
    void readRecorded(const QString& table) {
        Table t = open(table);
        const int column = columnIndex(t.get(), QStringLiteral("connect"));
        std::vector<char> value(m_handle->bind_size + 1);
        int length = 0;
        mdb_bind_column(t.get(), column + 1, value.data(), &length);
        mdb_rewind_table(t.get());
        while (mdb_fetch_row(t.get())) {
            bool ok = false;
            const qlonglong n =
                QString::fromUtf8(value.data(),
                                  std::clamp<int>(length, 0, static_cast<int>(m_handle->bind_size)))
                    .trimmed()
                    .toLongLong(&ok);
            if (ok && n >= 1 && n <= std::numeric_limits<std::int32_t>::max())
                m_sink.recordedNumber(n);
        }
    }

    MdbHandle* m_handle;
    QString m_name;
    const ReadOptions& m_options;
    ConceptSink& m_sink;
    std::map<QString, Group> m_groups;
};

} // namespace

// The signature is 15 characters after the first 4 bytes, so a head shorter than 19 bytes cannot
// match.
bool looksLikeAccess(const QByteArray& head) {
    return head.size() >= 19 &&
           (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

AccessInfo readAccessHere(const QString& path, const ReadOptions& options, ConceptSink& sink) {
    chooseEncoding(options.encoding);
    Handle h(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!h)
        throw inputError(path, 0, QStringLiteral("cannot be read as an Access file"));
    return AccessParser(h.get(), path, options, sink).run();
}

// The bytes are taken by value because the handle reads from this buffer: the parameter lives
// until the handle is closed, whatever the caller does with its own copy.
AccessInfo readAccessBuffer(QByteArray bytes, const QString& name, const ReadOptions& options,
                            ConceptSink& sink) {
    chooseEncoding(options.encoding);
    Handle h(mdb_open_buffer(bytes.data(), static_cast<std::size_t>(bytes.size()), MDB_NOFLAGS));
    if (!h)
        throw inputError(name, 0, QStringLiteral("cannot be read as an Access file"));
    return AccessParser(h.get(), name, options, sink).run();
}

namespace {

// What the child hands the parent: a tag, then the record.
enum class Record : quint8 { Concept, Recorded, Progress, Info, Failure };

// The order and the integer widths must match the reading operator below, as the stream carries no
// field names. A flag tells a missing number from a 0, and the text goes as bytes, so it arrives
// unchanged.
QDataStream& operator<<(QDataStream& out, const SourceConcept& c) {
    out << c.number.has_value() << qint64(c.number.value_or(0)) << c.unkept
        << qint32(c.terms.size());
    for (const SourceTerm& t : c.terms)
        out << t.language << QByteArray::fromStdString(t.text) << t.filtered;
    return out;
}

QDataStream& operator>>(QDataStream& in, SourceConcept& c) {
    bool hasNumber = false;
    qint64 number = 0;
    qint32 terms = 0;
    in >> hasNumber >> number >> c.unkept >> terms;
    c.number = hasNumber ? std::optional<std::int64_t>(number) : std::nullopt;
    c.terms.clear();
    // The count comes from the stream and may be nonsense, so the loop ends at the first failed
    // read. The concept is then only partly filled, and the caller has to look at the status
    // before using it.
    for (qint32 i = 0; i < terms && in.status() == QDataStream::Ok; ++i) {
        SourceTerm t;
        QByteArray text;
        in >> t.language >> text >> t.filtered;
        t.text = text.toStdString();
        c.terms.push_back(t);
    }
    return in;
}

// The child's sink: each call of the parser becomes one record, its tag first, in the order the
// parent replays them.
class StreamSink final : public ConceptSink {
public:
    explicit StreamSink(QDataStream& out) : m_out(out) {}
    void take(const SourceConcept& c) override { m_out << Record::Concept << c; }
    void recordedNumber(std::int64_t n) override { m_out << Record::Recorded << qint64(n); }
    void progress(qint64 done, qint64 total) override {
        m_out << Record::Progress << done << total;
    }

private:
    QDataStream& m_out;
};

// Ends the reader's process when the parent leaves early (a stop, a limit, a failure), so that
// none is left running and QProcess has nothing to complain of.
struct ChildEnder {
    QProcess& child;
    ~ChildEnder() {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            // Waits without a time limit, so the process is gone before the QProcess is destroyed.
            child.waitForFinished(-1);
        }
    }
};

} // namespace

QString accessChildCommand() {
    return QStringLiteral("__read-access");
}

// Expects the path, the encoding and then the maps; the command word that readAccess puts in front
// must already be removed. A failed read still returns 0, because the failure travels as a record
// with its message.
int runAccessChild(const QStringList& arguments) {
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    QDataStream stream(&out);
    ReadOptions options;
    if (arguments.size() < 2)
        return 2;
    // Set before the file is opened, so that the limits cover the whole parse.
    limitThisReader(readerLimits(arguments.at(0)));
    options.encoding = arguments.at(1);
    for (const QString& m : arguments.mid(2))
        options.maps << parseTableMap(m);
    StreamSink sink(stream);
    try {
        const AccessInfo info = readAccessHere(arguments.at(0), options, sink);
        // Written last and only after a complete read: the parent takes this record as the proof
        // that nothing is missing.
        stream << Record::Info << info.version << info.tables;
    } catch (const Failure& e) {
        stream << Record::Failure << e.message();
    }
    out.flush();
    return 0;
}

AccessInfo readAccess(const QString& path, const ReadOptions& options, ConceptSink& sink,
                      const QString& program) {
    chooseEncoding(options.encoding); // a name the child would refuse is a usage error here
    // An empty encoding is still passed, as an empty argument, so the maps keep their places; the
    // child then picks the default itself.
    QStringList arguments{accessChildCommand(), path, options.encoding};
    // The form parseTableMap takes apart again in the child.
    for (const TableMap& m : options.maps)
        arguments << QStringLiteral("%1:%2:%3:%4")
                         .arg(m.table, m.conceptColumn, m.wordColumn, m.language);
    QProcess child;
    // Declared after the process so that it is destroyed first, while the process can still be
    // killed and waited for.
    const ChildEnder ender{child};
    // Standard output carries the records, so messages on standard error must not be mixed into
    // it.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    const ReaderLimits limits = readerLimits(path);
    QElapsedTimer running;
    running.start();
    child.start(program, arguments);
    if (!child.waitForStarted())
        throw inputError(
            path, 0, QStringLiteral("cannot start the Access reader: %1").arg(child.errorString()));
    QByteArray bytes;
    while (child.state() != QProcess::NotRunning) {
        throwIfStopped();
        if (residentMiB(child.processId()) > limits.mib)
            throw inputError(path, 0,
                             QStringLiteral("cannot be read as an Access file: the reader took "
                                            "more than %1 MiB of memory on it (the file is "
                                            "damaged)")
                                 .arg(limits.mib));
        if (running.elapsed() > limits.seconds * 1000)
            throw inputError(path, 0,
                             QStringLiteral("cannot be read as an Access file: the reader did not "
                                            "finish it in %1 s (the file is damaged)")
                                 .arg(limits.seconds));
        // Waits at most 100 ms, so a stop and both limits are looked at about ten times a second
        // even while the child writes nothing.
        child.waitForReadyRead(100);
        bytes += child.readAllStandardOutput();
        child.readAllStandardError(); // mdbtools' own complaints; the outcome speaks for them
    }
    // Takes what arrived between the last read in the loop and the child's end.
    bytes += child.readAllStandardOutput();
    // Decoding starts only after the child has ended, so a stop or a limit leaves the sink
    // untouched. A failure found from here on can come after the sink has taken concepts: they
    // count as complete only once this function returns.
    QDataStream in(bytes);
    AccessInfo info;
    bool ended = false;
    while (!in.atEnd() && in.status() == QDataStream::Ok) {
        Record r;
        in >> r;
        if (r == Record::Concept) {
            SourceConcept c;
            in >> c;
            // A concept cut off in the middle is not handed on; the loop then ends on the stream's
            // status.
            if (in.status() == QDataStream::Ok)
                sink.take(c);
        } else if (r == Record::Recorded) {
            qint64 n = 0;
            in >> n;
            sink.recordedNumber(n);
        } else if (r == Record::Progress) {
            qint64 done = 0, total = 0;
            in >> done >> total;
            sink.progress(done, total);
        } else if (r == Record::Info) {
            in >> info.version >> info.tables;
            ended = true;
        } else {
            QString message;
            in >> message;
            if (r != Record::Failure || in.status() != QDataStream::Ok || message.isEmpty())
                break; // not what the reader writes (the library wrote into it): said below
            // The child's message is passed on as it stands.
            throw InputError(message);
        }
    }
    // All three are needed: output can stop between two whole records, which leaves the stream's
    // status good, and a child can still crash after its last record.
    if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw inputError(path, 0,
                         QStringLiteral("cannot be read as an Access file: the reader failed on "
                                        "it (the file is damaged or of a kind it does not know)"));
    return info;
}

TableMap parseTableMap(const QString& text) {
    // Empty parts are kept by the split, so "a::b:en" has four parts and is refused for the empty
    // one, while "a:b:en" is refused for its count.
    const QStringList parts = text.split(u':');
    if (parts.size() != 4 || std::any_of(parts.begin(), parts.end(),
                                         [](const QString& p) { return p.trimmed().isEmpty(); }))
        throw UsageError(QStringLiteral("--map '%1' is not TABLE:CONCEPT:WORD:LANG").arg(text));
    if (!languageOfTag(parts.at(3)))
        throw UsageError(QStringLiteral("--map '%1': '%2' is none of the languages en, de, fr, "
                                        "hu, nl, pl")
                             .arg(text, parts.at(3)));
    return TableMap{parts.at(0).trimmed(), parts.at(1).trimmed(), parts.at(2).trimmed(),
                    parts.at(3).trimmed()};
}

} // namespace tools::db
