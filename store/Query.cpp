/*
 * Runs SQL for a DataSet against the connection of the folder named by databaseName. execSql runs
 * a whole script for its effects. doOpen runs exactly one SELECT and keeps all of its rows in
 * memory to move through. Both split the text with splitSqlScript and translate every statement
 * before the connection is resolved. Statements are borrowed from the connection with
 * takeStatement and handed back with giveBack. loadBuffer copies the row at position_ into the
 * buffer that the DataSet's fields read.
 */
#include "Query.h"

#include "EngineError.h"
#include "FileConnection.h"
#include "SqlScript.h"

#include <QDir>

namespace marubo::store {

Query::Query(Session& session, const QString& databaseName) : DataSet(session) {
    setDatabaseName(databaseName);
}

Query::~Query() {
    close();
}

// The text can change only while the query is closed, because doOpen reads sql_ at the moment the
// set opens.
void Query::setSql(const QString& text) {
    if (isActive())
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("クエリは開いているため、SQL文を変えられません。"));
    sql_ = text;
}

QString Query::displayName() const {
    const QString text = sql_.simplified();
    // Example: a statement of 100 characters after simplified() shows as its first 60 characters
    // and an ellipsis. Statements of 60 characters or fewer show whole.
    return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
}

void Query::execSql() {
    if (isActive())
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("クエリは開いているため、SQL文を実行できません。"));
    std::vector<TranslatedStatement> statements;
    bool changesSchema = false;
    // changesSchema becomes true as soon as any statement of the script changes the schema.
    for (const QString& text : splitSqlScript(sql_)) {
        statements.push_back(translateStatement(text));
        changesSchema = changesSchema || statements.back().changesSchema;
    }
    // rowsAffected_ is reset even for an empty script, which then returns without touching any
    // connection.
    rowsAffected_ = 0;
    if (statements.empty())
        return;
    // A script that creates tables may create the folder's file; others need it.
    auto connection = resolveConnection(changesSchema);
    if (!connection)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("フォルダ「%1」にはテーブルがありません。")
                              .arg(QDir::toNativeSeparators(databaseName())));
    SqliteDb& db = connection->db();
    // When the caller already has a transaction open, the script joins it and leaves commit or
    // rollback to that caller. Otherwise the whole script commits or rolls back as one.
    const bool ownTransaction = !connection->inTransaction();
    if (ownTransaction)
        connection->begin();
    try {
        for (const TranslatedStatement& statement : statements) {
            const sqlite3_int64 before = sqlite3_total_changes64(db.handle());
            try {
                SqliteStatement prepared = connection->takeStatement(statement.sql);
                // Any rows a statement returns are stepped through and dropped; only its changes
                // are counted.
                while (prepared.step())
                    ;
                connection->giveBack(std::move(prepared));
            } catch (const EngineError& error) {
                // A script is the program's own: its failing statement is named.
                throw EngineError(
                    error.kind(),
                    QStringLiteral("SQL文を実行できません：%1\n").arg(statement.sql.simplified()) +
                        error.message(),
                    error.sqliteCode());
            }
            // After other statements the count still holds an earlier statement's rows.
            if (sqlite3_total_changes64(db.handle()) != before)
                rowsAffected_ += sqlite3_changes64(db.handle());
        }
        if (ownTransaction)
            connection->commit();
    } catch (...) {
        if (ownTransaction)
            connection->rollback();
        // The epoch is bumped on failure as well. When the caller's transaction is kept, the
        // statements before the failing one may still have changed rows.
        connection->bumpEpoch();
        throw;
    }
    // Open tables of the folder read their rows again when they next move.
    connection->bumpEpoch();
}

void Query::doOpen() {
    const QStringList texts = splitSqlScript(sql_);
    // Exactly one statement is required, so a script of two statements is rejected here.
    if (texts.size() != 1)
        throw EngineError(EngineError::Kind::Syntax,
                          QStringLiteral("クエリを開くには SELECT 文を一つだけ指定してください：%1")
                              .arg(sql_.simplified()));
    const TranslatedStatement statement = translateStatement(texts.first());
    if (!statement.isQuery)
        throw EngineError(EngineError::Kind::Syntax,
                          QStringLiteral("クエリを開くには SELECT 文を指定してください：%1")
                              .arg(sql_.simplified()));
    auto connection = resolveConnection(false);
    if (!connection)
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("フォルダ「%1」にはテーブルがありません。")
                              .arg(QDir::toNativeSeparators(databaseName())));
    SqliteStatement select = connection->takeStatement(statement.sql);
    QList<FieldDef> defs;
    for (int i = 0; i < select.columnCount(); ++i)
        defs << fieldDefFromDeclaration(select.columnName(i), select.columnDeclaredType(i));
    setFields(defs);
    rows_.clear();
    while (select.step()) {
        QVector<QVariant> row(defs.size());
        for (qsizetype i = 0; i < defs.size(); ++i)
            row[i] = valueFromStorage(defs[i], select.column(int(i)));
        rows_.push_back(std::move(row));
    }
    connection->giveBack(std::move(select));
    // An empty result leaves no current row (position -1 and eof set); any other result stands on
    // its first row.
    position_ = rows_.empty() ? -1 : 0;
    eof_ = rows_.empty();
}

void Query::doClose() {
    rows_.clear();
    position_ = -1;
}

void Query::loadBuffer() {
    // A position of -1 clears the buffer, so no stale row is shown when there is no current row.
    if (position_ < 0)
        clearBuffer();
    else
        buffer_ = rows_[size_t(position_)];
}

} // namespace marubo::store
