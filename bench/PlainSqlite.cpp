/*
 * Thin wrappers over the SQLite C API that turn each failing call into a PlainError carrying
 * sqlite3_errmsg, and open every tables file with a rollback journal and full sync.
 */
#include "PlainSqlite.h"

#include <QFile>

namespace bench {

void check(sqlite3* db, int rc) {
    // SQLITE_ROW and SQLITE_DONE come from stepping and are not errors.
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw PlainError(std::string("sqlite: ") + sqlite3_errmsg(db));
}

DbHandle openTables(const QString& file) {
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file is an error instead of a new empty database.
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before check, so the handle is closed even when opening fails and check throws.
    DbHandle db(raw);
    check(raw, rc);
    // Waits up to 3000 ms for another connection's lock before reporting busy.
    sqlite3_busy_timeout(raw, 3000);
    exec(raw, "PRAGMA journal_mode=DELETE");
    exec(raw, "PRAGMA synchronous=FULL");
    return db;
}

void attach(sqlite3* db, const QString& file, const char* schema) {
    Statement statement(db, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(QLatin1String(schema)));
    // The file name is bound as a parameter; only the schema name is spliced into the SQL.
    sqlite3_bind_text(statement, 1, QFile::encodeName(file).constData(), -1, SQLITE_TRANSIENT);
    statement.step();
    exec(db, QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(QLatin1String(schema)));
    exec(db, QStringLiteral("PRAGMA %1.synchronous=FULL").arg(QLatin1String(schema)));
}

void exec(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

void exec(sqlite3* db, const QString& sql) {
    exec(db, sql.toUtf8().constData());
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr));
    st_.reset(raw);
}

bool Statement::step() {
    const int rc = sqlite3_step(st_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset before throwing, so the statement can be stepped again.
    sqlite3_reset(st_.get());
    check(db_, rc);
    return false;
}

} // namespace bench
