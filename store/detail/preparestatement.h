#pragma once

class QSqlQuery;

namespace store {
struct Statement;
}

namespace store::detail {

struct FileKey;

/// prepareStatement(), its failures on `file` told by failureOn().
void prepareOn(const FileKey& file, QSqlQuery& query, const Statement& statement);

} // namespace store::detail
