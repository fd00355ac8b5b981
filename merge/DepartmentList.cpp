/*
 * Checks the A level's department list (BUMON) and compares folders. hiddenDepartmentRows reads
 * the rows the list does not show (code NULL or negative), and hiddenRowsNote turns them into a
 * note. departmentNumberingProblem gathers repeated positive codes and listed rows whose code is
 * not their position from 1 into one message. sameFolder asks the file system first and falls back
 * on canonical paths.
 */
#include "DepartmentList.h"

#include "store/Query.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace marubo {

namespace {

// Builds a row's label for messages: a placeholder for an empty name, the path after 、 only when
// there is one, and 空欄 wording for a NULL code.
QString describe(const ListedDepartment& row) {
    const QString name = row.name.isEmpty() ? QStringLiteral("（名前なし）") : row.name;
    const QString path = row.path.isEmpty() ? QString() : QStringLiteral("、%1").arg(row.path);
    if (row.code.isNull())
        return QStringLiteral("code 空欄の行（%1%2）").arg(name, path);
    return QStringLiteral("code %1 の行（%2%3）").arg(row.code.toString(), name, path);
}

} // namespace

QList<ListedDepartment> hiddenDepartmentRows(store::Database& aLevel) {
    QList<ListedDepartment> rows;
    store::Query hidden(aLevel.session(), aLevel.name());
    // In SQLite, ORDER BY code puts NULL codes first, then the negative codes in ascending order.
    hidden.setSql(QStringLiteral(
        "SELECT code, Bumonmei, Path FROM BUMON WHERE code IS NULL OR code < 0 ORDER BY code"));
    hidden.open();
    for (hidden.first(); !hidden.eof(); hidden.next())
        rows << ListedDepartment{hidden.field(0).value(), hidden.field(1).asString(),
                                 hidden.field(2).asString()};
    hidden.close();
    return rows;
}

QString hiddenRowsNote(const QList<ListedDepartment>& hidden) {
    if (hidden.isEmpty())
        return {};
    QStringList rows;
    for (const ListedDepartment& row : hidden)
        rows << describe(row);
    return QStringLiteral(
               "部門の一覧に表示されない行（code が空欄か負の数）は、部門として集計しません:"
               "\n") +
           rows.join(u'\n');
}

QString departmentNumberingProblem(store::Database& aLevel, const QList<ListedDepartment>& listed) {
    QStringList problems;
    // Codes given to more than one listed row. Rows the list does not show
    // (code empty, 0 or negative) are no departments: they do not count.
    store::Query repeated(aLevel.session(), aLevel.name());
    repeated.setSql(QStringLiteral("SELECT code, count(*) FROM BUMON WHERE code > 0 "
                                   "GROUP BY code HAVING count(*) > 1 ORDER BY code"));
    repeated.open();
    for (repeated.first(); !repeated.eof(); repeated.next())
        problems << QStringLiteral("code %1 が %2 行にあります。")
                        .arg(repeated.field(0).asString(), repeated.field(1).asString());
    repeated.close();
    // The listed rows must be numbered by their position.
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const ListedDepartment& row = listed[i];
        // The code is compared as a number with the position counted from 1: the third listed row
        // must hold 3, and a third row holding 4 adds a line saying it should be 3.
        if (row.code.toDouble() != double(i + 1))
            problems << QStringLiteral("%1: 一覧の %2 番目の部門なので、code は %2 のはずです。")
                            .arg(describe(row))
                            .arg(i + 1);
    }
    if (problems.isEmpty())
        return {};
    return QStringLiteral("部門の一覧の code 列が正しくないため、部門の番号が合いません。\n") +
           problems.join(u'\n') +
           QStringLiteral("\ncode 列を 1 から順に振り直してから、もう一度実行してください。");
}

bool sameFolder(const QString& one, const QString& other) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(QFile::encodeName(one).toStdString(),
                                                  QFile::encodeName(other).toStdString(), error);
    // equivalent reports an error when, for instance, a path does not exist. The canonical paths
    // then decide, and since QDir gives an empty canonical path for a missing folder, a missing
    // folder never matches.
    if (!error)
        return same;
    const QString a = QDir(one).canonicalPath(), b = QDir(other).canonicalPath();
    return !a.isEmpty() && a == b;
}

} // namespace marubo
