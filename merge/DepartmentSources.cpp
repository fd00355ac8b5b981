/*
 * Keeps, in a table of its own inside the A level, which folder last wrote each department's rows,
 * and compares such a record with the folder the list names now. recordDepartmentSource creates
 * the table when it is missing, adds the identity field to a table that lacks it, removes the
 * department's old row through forgetDepartmentSources and inserts a new one, all inside the
 * caller's transaction. readDepartmentSources takes back only rows with an integer number from 1
 * to kLastDepartment and a text folder. The sameSource overloads resolve the listed path as
 * absoluteSourceFolder does, then compare by path, by folder on disk, and last by the data file's
 * identity.
 */
#include "DepartmentSources.h"

#include "DepartmentList.h"
#include "store/DataFileBytes.h"
#include "store/DataSetFile.h"
#include "store/EngineError.h"
#include "store/FieldDef.h"
#include "store/Query.h"
#include "store/RowWriter.h"

#include <QDateTime>
#include <QDir>

namespace marubo {

namespace {

// The highest department number: a department's voucher numbers are d × 10000 + 1, ...
constexpr qint64 kLastDepartment = 9999;

// Which file the folder's data was (file number, disk, creation time): it
// still names that data after the folder was renamed or a link to it removed.
const QString kIdentityField = QStringLiteral("データ識別");

bool hasIdentityField(store::Database& aLevel) {
    store::Query query(aLevel.session(), aLevel.name());
    query.setSql(QStringLiteral("SELECT count(*) FROM pragma_table_info('%1') WHERE name = '%2'")
                     .arg(departmentSourcesTable(), kIdentityField));
    query.open();
    const bool has = query.field(0).asInteger() > 0;
    query.close();
    return has;
}

// The layout for a new table, keyed by 部門番号 so each department has at most one row; the identity
// field is in it from the start, so only tables without it need the ALTER below.
store::TableLayout sourcesLayout() {
    store::TableLayout layout;
    layout.name = departmentSourcesTable();
    layout.fields
        << store::fieldDefFromDeclaration(QStringLiteral("部門番号"), QStringLiteral("INTEGER"))
        << store::fieldDefFromDeclaration(QStringLiteral("フォルダ"),
                                          QStringLiteral("VARCHAR(1000)"))
        << store::fieldDefFromDeclaration(QStringLiteral("部門名"), QStringLiteral("VARCHAR(40)"))
        << store::fieldDefFromDeclaration(QStringLiteral("集計日時"), QStringLiteral("VARCHAR(19)"))
        << store::fieldDefFromDeclaration(kIdentityField, QStringLiteral("VARCHAR(100)"));
    layout.primaryKey = QStringList{QStringLiteral("部門番号")};
    return layout;
}

// Resolves a relative path against the current directory, drops "." and ".." parts, doubled
// separators and a final separator, and returns native separators: on Windows with current
// directory C:/work, "B1/../B2/" gives C:\work\B2.
QString cleanAbsolute(const QString& path) {
    return QDir::toNativeSeparators(
        QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(path))));
}

} // namespace

QString departmentSourcesTable() {
    return QStringLiteral("部門集計元");
}

void recordDepartmentSource(store::Database& aLevel, qint64 department, const QString& folder,
                            const QString& name) {
    if (!aLevel.tableExists(departmentSourcesTable())) {
        aLevel.createTable(sourcesLayout());
    } else if (!hasIdentityField(aLevel)) {
        // Made by an earlier version of this program.
        store::Query add(aLevel.session(), aLevel.name());
        add.setSql(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" VARCHAR(100)")
                       .arg(departmentSourcesTable(), kIdentityField));
        add.execSql();
    }
    // Deleting first keeps one row per number, so a second run for the same department replaces
    // its row instead of clashing with the primary key.
    forgetDepartmentSources(aLevel, department, department);
    store::RowWriter writer(aLevel, departmentSourcesTable());
    writer.open();
    writer.setInteger(writer.indexOf(QStringLiteral("部門番号")), department);
    writer.setValue(writer.indexOf(QStringLiteral("フォルダ")), folder);
    // A name longer than the list's field is cut as the list would cut it.
    writer.setValue(writer.indexOf(QStringLiteral("部門名")), name);
    // Local time in ISO 8601 without fractions of a second, which fills the field's 19 characters
    // exactly.
    writer.setValue(writer.indexOf(QStringLiteral("集計日時")),
                    QDateTime::currentDateTime().toString(Qt::ISODate));
    // The data file's identity lets a later run recognise the same file after the folder was
    // renamed or a link to it removed.
    writer.setValue(writer.indexOf(kIdentityField),
                    store::fileIdentity(store::tablesFilePath(folder)));
    writer.insert();
}

void forgetDepartmentSources(store::Database& aLevel, qint64 first, qint64 last) {
    if (!aLevel.tableExists(departmentSourcesTable()))
        return;
    store::Query remove(aLevel.session(), aLevel.name());
    // BETWEEN includes both ends, so first equal to last removes exactly one department.
    remove.setSql(QStringLiteral("DELETE FROM %1 WHERE 部門番号 BETWEEN %2 AND %3")
                      .arg(departmentSourcesTable())
                      .arg(first)
                      .arg(last));
    remove.execSql();
}

QMap<qint64, DepartmentSource> readDepartmentSources(store::Database& aLevel) {
    QMap<qint64, DepartmentSource> sources;
    if (!aLevel.tableExists(departmentSourcesTable()))
        return sources;
    store::Query query(aLevel.session(), aLevel.name());
    // Only what a run of ours can have written is taken.
    query.setSql(QStringLiteral("SELECT 部門番号, フォルダ, 部門名, 集計日時, %3 FROM %1 "
                                "WHERE typeof(部門番号) = 'integer' AND 部門番号 BETWEEN 1 AND %2 "
                                "AND typeof(フォルダ) = 'text' ORDER BY 部門番号")
                     .arg(departmentSourcesTable())
                     .arg(kLastDepartment)
                     .arg(hasIdentityField(aLevel) ? kIdentityField : QStringLiteral("NULL")));
    try {
        query.open();
    } catch (const store::EngineError& error) {
        // A table of that name that another program made, with other fields.
        throw UserError(QStringLiteral("A階層のデータのテーブル「%1」が、この集計処理の記録する形と"
                                       "違うため読めません（%2）。")
                            .arg(departmentSourcesTable(), error.message()));
    }
    // Field 0 has passed the integer test in the query, so toLongLong reads it whole; ORDER BY
    // gives the map's own order, so it changes nothing in the result.
    for (query.first(); !query.eof(); query.next())
        sources.insert(query.field(0).value().toLongLong(),
                       DepartmentSource{query.field(1).asString(), query.field(2).asString(),
                                        query.field(3).asString(), query.field(4).asString()});
    query.close();
    return sources;
}

QString absoluteSourceFolder(const QString& listedPath) {
    return cleanAbsolute(listedPath);
}

// An empty side never matches, so a missing record or an empty listed path is never taken as the
// same source. Equal cleaned paths match without reading the disk; otherwise sameFolder decides,
// for example through a link.
bool sameSource(const QString& recorded, const QString& listedPath) {
    if (recorded.isEmpty() || listedPath.isEmpty())
        return false;
    return cleanAbsolute(recorded) == cleanAbsolute(listedPath) ||
           sameFolder(recorded, cleanAbsolute(listedPath));
}

// Falls back on the identity only when one was recorded; tablesFilePath of the resolved listed
// folder gives the file to compare, so a renamed folder with the same data file still counts as
// the same source.
bool sameSource(const DepartmentSource& recorded, const QString& listedPath) {
    if (sameSource(recorded.folder, listedPath))
        return true;
    return !recorded.identity.isEmpty() && !listedPath.isEmpty() &&
           store::isSameFile(recorded.identity, store::tablesFilePath(cleanAbsolute(listedPath)));
}

} // namespace marubo
