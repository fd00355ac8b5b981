#pragma once

#include "Sqlite.h"
#include "TableLayout.h"

#include <QString>
#include <map>

namespace marubo::store {

// The open `tables.sqlite` of one folder, shared by every database handle and
// data set that points at that folder. It counts changes per table so that open
// cursors know when the rows they hold may be out of date.
class FileConnection {
public:
    FileConnection(const QString& folder, bool create, int busyTimeoutMs);

    SqliteDb& db() { return db_; }
    const QString& folder() const { return folder_; }

    // Changes that may touch any table (scripts, rollbacks) raise the epoch;
    // row changes through a table raise that table's version.
    quint64 epoch() const { return epoch_; }
    void bumpEpoch() { ++epoch_; }
    quint64* tableVersion(const QString& table); // stable for the connection's life
    void bumpTable(const QString& table);

    // The layout of a table (letter case ignored), read from the file once and
    // again only after the file's schema changed. Throws EngineError(NotFound).
    TableLayout layout(const QString& table);

    // Prepared statements outlive the data sets that use them, so that opening a
    // table again prepares nothing: a data set takes a statement for its SQL text
    // (prepared the first time only) and gives it back when done with it.
    SqliteStatement takeStatement(const QString& sql, const QString& context = {});
    void giveBack(SqliteStatement statement);

    bool inTransaction() const;
    void begin();
    // A read transaction: every read until it ends sees the file as it was when
    // it began; writers of other programs wait until it ends.
    void beginRead();
    void commit();
    void rollback();

private:
    void requireNoTransaction() const;

    QString folder_;
    SqliteDb db_;
    quint64 epoch_ = 1;
    std::map<QString, quint64> versions_; // by lower-case table name; nodes never move
    // Declared after the handle, so that they are finalized before it closes.
    SqliteStatement schemaVersion_;
    SqliteStatement schemaText_;
    qint64 layoutsVersion_ = -1;                   // the schema version the layouts were read at
    std::map<QString, TableLayout> layouts_;       // by lower-case table name
    std::multimap<QString, SqliteStatement> idle_; // by SQL text and context
};

} // namespace marubo::store
