#pragma once

#include "util/UserError.h"

#include <QString>
#include <QStringList>

namespace marubo::store {

// An error of the database engine. The message is for the user: it names the
// table, field or folder concerned, in Japanese only (SQLite's own English
// text is never part of it).
class EngineError : public UserError {
public:
    enum class Kind {
        General,
        NotFound,     // table, field, index or folder that does not exist
        KeyViolation, // a row with the same key exists already, or a key field is empty
        Locked,       // another program holds the file
        ReadOnly,     // the file or its folder cannot be written
        CannotOpen,   // the file cannot be opened at all
        Corrupt,      // not a data file, or a damaged one
        Syntax,       // malformed filter or SQL text
        Conversion,   // a value that does not fit the field
        State,        // an operation that the data set's state does not allow
    };

    // `sqliteCode`: SQLite's extended result code behind the error, if any.
    EngineError(Kind kind, const QString& message, int sqliteCode = 0);

    Kind kind() const { return kind_; }
    int sqliteCode() const { return sqliteCode_; }

private:
    Kind kind_;
    int sqliteCode_;
};

// The error for a row of `table` that SQLite refused (`refusal`, a KeyViolation
// from the file): a key that is there already, named by `keyParts`
// ("SNo=5", ...), or another of the table's constraints.
EngineError keyViolation(const QString& table, const EngineError& refusal,
                         const QStringList& keyParts);

} // namespace marubo::store
