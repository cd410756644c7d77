/*
 * Remembers, for as long as the program runs, which dictionary files were found damaged, and
 * refuses writes to them. noteDamaged() fills one set shared by the whole process, and the check
 * before a write looks the file up in it.
 */
#include "store/sqlite/damage.h"

#include "store/detail/checkcommand.h"
#include "store/error.h"

#include <sqlite3.h>

#include <set>
#include <tuple>

namespace store::detail {
namespace {

using Identity = std::tuple<QString, std::uint64_t, std::uint64_t>;

std::set<Identity>& damaged() {
    static std::set<Identity> files;
    return files;
}

Identity identityOf(const FileKey& file) {
    return {file.path, file.device, file.inode};
}

} // namespace

void noteDamaged(const FileKey& file) {
    damaged().insert(identityOf(file));
}

bool isDamaged(const FileKey& file) {
    return damaged().count(identityOf(file)) > 0;
}

void refuseWritingIfDamaged(const FileKey& file) {
    if (isDamaged(file))
        throw Error(QStringLiteral("The dictionary file %1 is damaged, so Lexandor writes nothing "
                                   "more to it in this run; check it with the command: %2")
                        .arg(file.path, checkCommand(file.path)));
}

// The low byte of an extended code is its primary code: 267 & 0xFF is 11, SQLITE_CORRUPT.
bool isDamageCode(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace store::detail
