// Fuzzes the Access reader on a file held in memory: the seven tables by default, or a mapping
// of the first table when the first byte is odd.
#include "nullsink.h"
#include "tools/db/accessreader.h"
#include "tools/db/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    tools::db::ReadOptions options;
    if (data[0] & 1)
        options.maps << tools::db::TableMap{QStringLiteral("Table1"), QStringLiteral("D"),
                                            QStringLiteral("A"), QStringLiteral("en")};
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    NullSink sink;
    try {
        tools::db::readAccessBuffer(bytes, QStringLiteral("fuzz.mdb"), options, sink);
    } catch (const tools::db::Failure&) {
    }
    return 0;
}
