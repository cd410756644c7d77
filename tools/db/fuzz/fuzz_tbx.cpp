// Fuzzes the TBX reader: any bytes, read as a TBX file as a whole and cut into small pieces read
// at once, which must give the same concepts and end the same way.
#include "nullsink.h"
#include "tools/db/errors.h"
#include "tools/db/tbxreader.h"

#include <QBuffer>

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

QString read(QByteArray bytes, const tools::db::ReadOptions& options,
             const tools::db::TbxReading& how) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Record record;
    try {
        tools::db::readTbx(buffer, QStringLiteral("fuzz.tbx"), options, record, how);
        record.text += QStringLiteral("read");
    } catch (const tools::db::Failure& f) {
        record.text += f.message();
    }
    return record.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tools::db::ReadOptions options;
    options.minReliability = size % 3 == 0 ? 3 : 0;
    options.skipDeprecated = size % 2 == 0;
    const QString whole = read(bytes, options, {0, 0});
    const qsizetype pieceBytes = 1 + static_cast<qsizetype>(size % 97);
    if (read(bytes, options, {pieceBytes, 2}) != whole)
        std::abort(); // the pieces gave other concepts or another end than the whole file
    return 0;
}
