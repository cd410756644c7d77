// Fuzzes the TBX reader: any bytes, read as a TBX file as a whole and cut into small pieces read
// at once, which must end the same way, and where they succeed give the same concepts. (Where
// the file fails, the concepts handed on before the failure may differ: the whole file's reader
// decodes ahead and fails earlier; an import then keeps none.)
#include "nullsink.h"
#include "tools/db/errors.h"
#include "tools/db/tbxreader.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

namespace {

// Every concept in one line of text, then how the reading ended.
class Record final : public tools::db::ConceptSink {
public:
    void take(const tools::db::SourceConcept& c) override {
        inner.take(c);
        text += QString::number(c.number.value_or(-1));
        for (const tools::db::SourceTerm& t : c.terms)
            text += u'|' + t.language + u':' + QString::fromStdString(t.text) +
                    (t.filtered ? u'-' : u'+');
        text += c.unkept.join(u',') + u'\n';
    }
    NullSink inner;
    QString text;
};

struct Reading {
    QString concepts, end;
    bool operator==(const Reading& o) const {
        return end == o.end && (end != QLatin1String("read") || concepts == o.concepts);
    }
};

Reading read(QByteArray bytes, const tools::db::ReadOptions& options,
             const tools::db::TbxReading& how) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Record record;
    Reading r;
    try {
        tools::db::readTbx(buffer, QStringLiteral("fuzz.tbx"), options, record, how);
        r.end = QStringLiteral("read");
    } catch (const tools::db::Failure& f) {
        r.end = f.message();
    }
    r.concepts = record.text;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tools::db::ReadOptions options;
    options.minReliability = size % 3 == 0 ? 3 : 0;
    options.skipDeprecated = size % 2 == 0;
    const Reading whole = read(bytes, options, {0, 0});
    const qsizetype pieceBytes = 1 + static_cast<qsizetype>(size % 97);
    const Reading pieces = read(bytes, options, {pieceBytes, 2});
    if (!(pieces == whole)) { // the pieces gave other concepts or another end than the whole file
        std::fprintf(stderr, "pieces of %lld bytes:\n%s\nwhole:\n%s\n",
                     static_cast<long long>(pieceBytes), qPrintable(pieces.concepts + pieces.end),
                     qPrintable(whole.concepts + whole.end));
        std::abort();
    }
    return 0;
}
