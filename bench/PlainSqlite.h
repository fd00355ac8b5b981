#pragma once

// The few pieces of the SQLite C API the plain merge needs, each handle closed
// or finalized by its owner.

#include <QString>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace bench {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

class PlainError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens a tables file the way our engine does: rollback journal, synchronous=FULL.
DbHandle openTables(const QString& file);
// Attaches another tables file to the connection as `schema`, with the same
// journal and sync.
void attach(sqlite3* db, const QString& file, const char* schema);
void exec(sqlite3* db, const char* sql);
void exec(sqlite3* db, const QString& sql);
void check(sqlite3* db, int rc);

class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    sqlite3_stmt* get() const { return st_.get(); }
    operator sqlite3_stmt*() const { return st_.get(); }
    bool step(); // true: a row; false: done
    void reset() { sqlite3_reset(st_.get()); }

private:
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> st_;
};

} // namespace bench
