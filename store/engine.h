#pragma once

namespace store {

/// The database engines the store speaks: the file data.mdb (SQLite, the default) or a shared
/// dictionary on a PostgreSQL server. Where their SQL differs, the catalogue holds both texts.
enum class Engine { Sqlite, Postgres };

} // namespace store
