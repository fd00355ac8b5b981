/*
 * Opens an A level's tables file read-only and checks that it holds the denpyou1, Mkamoku and
 * BUMON tables, turning each failure into a message for the user. Department, account and
 * sub-account names are read on first use and kept for the object's life. A Snapshot holds one
 * read transaction over a series of queries, so they all see one state of the file. The two
 * bad-value methods look up the offending row to name it, and they always throw.
 */
#include "ALevelBooks.h"

#include "store/DataSetFile.h"
#include "store/EngineError.h"
#include "util/UserError.h"

#include <QDir>
#include <QFileInfo>

namespace marubo {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A row's value as the message shows it.
QString valueText(const QVariant& value) {
    if (value.isNull())
        return QStringLiteral("空欄");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("バイナリ値");
    return value.toString().left(40);
}

} // namespace

ALevelBooks::ALevelBooks(const QString& folder, int busyTimeoutMs)
    : folder_(QFileInfo(folder).absoluteFilePath()) {
    if (!QFileInfo(folder_).isDir())
        throw UserError(QStringLiteral("A階層のフォルダ「%1」がありません。").arg(shown(folder_)));
    const QString file = store::tablesFilePath(folder_);
    if (!QFileInfo(file).isFile())
        throw UserError(
            QStringLiteral("フォルダ「%1」にはA階層のデータがありません。").arg(shown(folder_)));
    try {
        db_ = std::make_unique<store::SqliteDb>(file, store::SqliteDb::ReadOnly{}, busyTimeoutMs);
    } catch (const store::EngineError& error) {
        // Only the ReadOnly kind becomes the message below. Every other engine error reaches the
        // caller unchanged.
        if (error.kind() != store::EngineError::Kind::ReadOnly)
            throw;
        // Only a write left unfinished stops a reader that asks for nothing
        // else: it must be played back by a program that may write.
        throw UserError(QStringLiteral("A階層のデータ「%1」には途中で終わった書き込みの記録が"
                                       "残っています。集計結果は読み取り専用で開くため、"
                                       "先にメイン画面でこのA階層を開き直してください"
                                       "（開くときに元に戻ります）。")
                            .arg(shown(file)));
    }
    // Names are compared in lower case, as SQLite treats table names, so "bumon" passes too. The
    // first table found missing is the one reported.
    for (const QString& table :
         {QStringLiteral("denpyou1"), QStringLiteral("Mkamoku"), QStringLiteral("BUMON")}) {
        store::SqliteStatement exists(
            *db_, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                                 "lower(name) = lower(?)"));
        exists.bind(1, table);
        if (!exists.step())
            throw UserError(QStringLiteral("フォルダ「%1」のデータには %2 テーブルがありません。"
                                           "A階層のデータフォルダか確かめてください。")
                                .arg(shown(folder_), table));
    }
}

ALevelBooks::~ALevelBooks() = default;

ALevelBooks::Snapshot::Snapshot(ALevelBooks& books) : db_(books.db()) {
    // A plain BEGIN is deferred: the read starts at the first query, and every query until the
    // rollback sees that same state.
    db_.exec(QStringLiteral("BEGIN"));
}

ALevelBooks::Snapshot::~Snapshot() {
    // Nothing was written: ending the read cannot lose anything.
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void ALevelBooks::readDepartments() {
    if (departmentsRead_)
        return;
    store::SqliteStatement list(
        *db_, QStringLiteral("SELECT Bumonmei, Path FROM BUMON WHERE code > 0 ORDER BY code"),
        QStringLiteral("A階層の部門の一覧（BUMON）を読めません。"));
    // Departments are numbered by position, not by code: codes 10 and 30 become numbers 1 and 2.
    // Rows with a code of 0 or less are left out.
    for (qint64 number = 1; list.step(); ++number)
        departments_.insert(number, {list.column(0).toString(), list.column(1).toString(), true});
    // Number 0 always stands for the A level itself, with its folder as the path.
    departments_.insert(0, {QStringLiteral("A階層"), folder_, true});
    departmentsRead_ = true;
}

NamedDepartment ALevelBooks::department(qint64 number) {
    readDepartments();
    // A number not in the list gives a placeholder name, an empty path and false instead of
    // throwing.
    return departments_.value(number,
                              NamedDepartment{QStringLiteral("（一覧にない部門）"), {}, false});
}

const QHash<QByteArray, QString>& ALevelBooks::accountNames() {
    if (!accountNamesRead_) {
        // Rows with no B_ID or a B_ID of 0 sort first, then the rest by B_ID. The first non-empty
        // name read for a code is kept, so an empty name is replaced only by a later row.
        store::SqliteStatement names(
            *db_,
            QStringLiteral("SELECT code, \"科目名\" FROM Mkamoku WHERE code IS NOT NULL "
                           "ORDER BY coalesce(B_ID, 0) <> 0, B_ID"),
            QStringLiteral("A階層の科目（Mkamoku）を読めません。"));
        while (names.step()) {
            sqlite3_stmt* row = names.handle();
            // The key is the code's bytes as SQLite renders it as text, so the number 5 and the
            // text "5" share one key.
            const QByteArray code(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                                  sqlite3_column_bytes(row, 0));
            const QString name = names.column(1).toString();
            auto known = accountNames_.find(code);
            if (known == accountNames_.end())
                accountNames_.insert(code, name);
            else if (known->isEmpty())
                *known = name;
        }
        accountNamesRead_ = true;
    }
    return accountNames_;
}

const QHash<std::pair<QString, QString>, QString>& ALevelBooks::subAccountNames() {
    if (!subAccountNamesRead_) {
        // Marked read before the query, so a file without Mhojokamoku answers an empty table on
        // every call without asking again.
        subAccountNamesRead_ = true;
        store::SqliteStatement exists(
            *db_, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                                 "lower(name) = 'mhojokamoku'"));
        if (!exists.step())
            return subAccountNames_;
        store::SqliteStatement names(
            *db_,
            QStringLiteral("SELECT kamoku_CD, hojo_CD, \"補助科目名\" FROM Mhojokamoku "
                           "ORDER BY coalesce(B_ID, 0) <> 0, B_ID"),
            QStringLiteral("A階層の補助科目（Mhojokamoku）を読めません。"));
        while (names.step()) {
            // Keyed by the account code and the sub-account code as texts. As in accountNames, the
            // first non-empty name wins.
            const std::pair key{names.column(0).toString(), names.column(1).toString()};
            const QString name = names.column(2).toString();
            QString& known = subAccountNames_[key];
            if (known.isEmpty())
                known = name;
        }
    }
    return subAccountNames_;
}

bool ALevelBooks::accountFieldExists(const QString& field) {
    // Asks the schema on each call and keeps nothing. Names are matched ignoring case.
    store::SqliteStatement columns(*db_,
                                   QStringLiteral("SELECT name FROM pragma_table_info('Mkamoku')"));
    while (columns.step())
        if (columns.column(0).toString().compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Always throws. `field` is put into the query as a quoted column name. When no row has that
// rowid, the message still names the field and the kind, with the place left empty.
void ALevelBooks::badLineValue(qint64 rowid, const QString& field, const QString& kind) {
    store::SqliteStatement line(
        *db_,
        QStringLiteral("SELECT SNo, Sub_No, \"%1\" FROM denpyou1 WHERE rowid = ?").arg(field));
    line.bindInt64(1, rowid);
    QString where;
    if (line.step())
        where = QStringLiteral("伝票番号 %1、行 %2、値「%3」")
                    .arg(line.column(0).toString(), line.column(1).toString(),
                         valueText(line.column(2)));
    throw UserError(QStringLiteral("A階層の伝票明細（denpyou1）の %1 に、%2として読めない値が"
                                   "あります（%3）。")
                        .arg(field, kind, where));
}

// Works like badLineValue, but names the account by its B_ID and code. Each is shown through
// valueText, so a null prints as the blank word.
void ALevelBooks::badAccountValue(qint64 rowid, const QString& field, const QString& kind) {
    store::SqliteStatement account(
        *db_, QStringLiteral("SELECT B_ID, code, \"%1\" FROM Mkamoku WHERE rowid = ?").arg(field));
    account.bindInt64(1, rowid);
    QString where;
    if (account.step())
        where = QStringLiteral("B_ID %1、科目コード %2、値「%3」")
                    .arg(valueText(account.column(0)), valueText(account.column(1)),
                         valueText(account.column(2)));
    throw UserError(QStringLiteral("A階層の科目（Mkamoku）の %1 に、%2として読めない値が"
                                   "あります（%3）。")
                        .arg(field, kind, where));
}

} // namespace marubo
