#pragma once

#include "store/Sqlite.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <memory>
#include <utility>

namespace marubo {

// A department as the consolidated view names it: by its number, the row's
// position in the A level's list (BUMON, code > 0, in code order); number 0
// is the A level's own.
struct NamedDepartment {
    QString name;
    QString folder;     // as the list gives it; the A level's folder for number 0
    bool listed = true; // false for a number the list does not have
};

// The books of a merged A level, for reading only: a connection of its own
// that can change nothing in the file and adds nothing to it (no index, no
// journal mode). Every reading made while a Snapshot is alive sees the file
// as it was when the snapshot began.
class ALevelBooks {
public:
    // Throws UserError when the folder holds no A level (no tables file, or
    // one without the tables the view reads) and EngineError when the file
    // cannot be read (in use, damaged).
    explicit ALevelBooks(const QString& folder, int busyTimeoutMs = 3000);
    ~ALevelBooks();
    ALevelBooks(const ALevelBooks&) = delete;
    ALevelBooks& operator=(const ALevelBooks&) = delete;

    const QString& folder() const { return folder_; }
    store::SqliteDb& db() { return *db_; }

    class Snapshot {
    public:
        explicit Snapshot(ALevelBooks& books);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        store::SqliteDb& db_;
    };

    // Department number → its name and folder. Numbers the list does not
    // have are named as such.
    NamedDepartment department(qint64 number);
    // Account code (UTF-8, as stored) → 科目名, from Mkamoku: the A level's
    // own account list (B_ID 0) first, then the departments' rows.
    const QHash<QByteArray, QString>& accountNames();
    // (account code, sub-account code) → 補助科目名, from Mhojokamoku in the same
    // way; empty when the A level has no such table.
    const QHash<std::pair<QString, QString>, QString>& subAccountNames();
    // Whether Mkamoku has the field (older versions of the package lack 前年実績).
    bool accountFieldExists(const QString& field);

    // The error for a value of row `rowid` of denpyou1 that is not what its
    // field must hold; the message names the voucher and line.
    [[noreturn]] void badLineValue(qint64 rowid, const QString& field, const QString& kind);
    // The same for a row of Mkamoku; the message names the department and account.
    [[noreturn]] void badAccountValue(qint64 rowid, const QString& field, const QString& kind);

private:
    void readDepartments();

    QString folder_;
    std::unique_ptr<store::SqliteDb> db_;
    bool departmentsRead_ = false;
    QMap<qint64, NamedDepartment> departments_;
    bool accountNamesRead_ = false;
    QHash<QByteArray, QString> accountNames_;
    bool subAccountNamesRead_ = false;
    QHash<std::pair<QString, QString>, QString> subAccountNames_;
};

// The kinds of value the messages name.
inline const QString kAmountKind = QStringLiteral("金額");
inline const QString kNumberKind = QStringLiteral("部門番号");

} // namespace marubo
