/*
 * Builds engine errors that carry a kind and SQLite's extended result code. It also turns a
 * constraint refusal into a KeyViolation message for the user, keeping the original code.
 */
#include "EngineError.h"

#include <sqlite3.h>

namespace marubo::store {

EngineError::EngineError(Kind kind, const QString& message, int sqliteCode)
    : UserError(message), kind_(kind), sqliteCode_(sqliteCode) {}

EngineError keyViolation(const QString& table, const EngineError& refusal,
                         const QStringList& keyParts) {
    // Only the unique, primary-key and rowid codes mean a duplicate key. Any other refusal code
    // gets the general constraint message.
    const int code = refusal.sqliteCode();
    if (code != SQLITE_CONSTRAINT_UNIQUE && code != SQLITE_CONSTRAINT_PRIMARYKEY &&
        code != SQLITE_CONSTRAINT_ROWID)
        return EngineError(
            EngineError::Kind::KeyViolation,
            QStringLiteral("テーブル「%1」の制約に合わないため、このレコードは保存できません。")
                .arg(table),
            code);
    return EngineError(EngineError::Kind::KeyViolation,
                       QStringLiteral("テーブル「%1」に同じキー（%2）のレコードがすでにあります。")
                           .arg(table, keyParts.join(QStringLiteral(", "))),
                       code);
}

} // namespace marubo::store
