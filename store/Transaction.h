#pragma once

#include "Database.h"

namespace marubo::store {

// Starts a transaction on a database handle and rolls it back on destruction
// unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& database) : database_(database) { database_.startTransaction(); }
    ~Transaction() {
        if (!finished_) {
            try {
                database_.rollback();
            } catch (...) {
                // The connection is gone or broken; SQLite rolls back on close.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        database_.commit();
        finished_ = true;
    }

private:
    Database& database_;
    bool finished_ = false;
};

// Reads a folder as one snapshot while it lives: other programs' writes wait
// (up to their own busy timeout) until it ends.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& database) : database_(database) {
        database_.startReadTransaction();
    }
    ~ReadSnapshot() {
        try {
            database_.rollback(); // nothing was written: ending it is all
        } catch (...) {
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Database& database_;
};

} // namespace marubo::store
