// Fuzzes the CSV/TSV reader: the first byte chooses the encoding and the delimiter, the rest is
// the file.
#include "nullsink.h"
#include "tools/db/delimitedreader.h"
#include "tools/db/errors.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    tools::db::ReadOptions options;
    static const char* const encodings[] = {"", "windows-1250", "utf-16le", "iso-8859-2"};
    options.encoding = QString::fromLatin1(encodings[choice & 3]);
    static const char delimiters[] = {0, ',', ';', '\t'};
    NullSink sink;
    try {
        tools::db::readDelimited(buffer, QStringLiteral("fuzz.csv"), options,
                                 delimiters[(choice >> 2) & 3], sink);
    } catch (const tools::db::Failure&) {
    }
    return 0;
}
