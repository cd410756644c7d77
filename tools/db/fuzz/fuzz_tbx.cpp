// Fuzzes the TBX reader: any bytes, read as a TBX file.
#include "nullsink.h"
#include "tools/db/errors.h"
#include "tools/db/tbxreader.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    tools::db::ReadOptions options;
    options.minReliability = size % 3 == 0 ? 3 : 0;
    options.skipDeprecated = size % 2 == 0;
    NullSink sink;
    try {
        tools::db::readTbx(buffer, QStringLiteral("fuzz.tbx"), options, sink);
    } catch (const tools::db::Failure&) {
    }
    return 0;
}
