/*
 * Finds A-level rows tagged with department numbers that the department list no longer has, or now
 * has under another number, then reports and deletes them. countTagged is the shared counter: it
 * groups the three account masters by B_ID and denpyou1 by FlgT under a condition the caller
 * gives. It also attaches the folder and name last recorded for each number. Removal counts the
 * rows again inside its transaction, so the report matches what was deleted.
 */
#include "UnlistedDepartments.h"

#include "DepartmentSources.h"
#include "store/DisplayFormat.h"
#include "store/Query.h"
#include "store/Transaction.h"

#include <QDir>
#include <QMap>
#include <functional>

namespace marubo {

namespace {

// The sum of whole ten-thousandths, in units, as the run's report sums.
QString sumOf(const QString& field) {
    // Each amount is rounded to whole ten-thousandths before adding, and the total is divided back
    // once: 1.23456 and 2.00004 add as 12346 + 20000, giving 3.2346.
    return QStringLiteral("total(round(\"%1\" * 10000)) / 10000").arg(field);
}

QString amountText(double amount) {
    return store::formatNumber(amount, QStringLiteral("#,##0.####"));
}

// The condition on a tag column that selects the department numbers wanted.
using TagCondition = std::function<QString(const QString& column)>;

// The rows of the department numbers `condition` selects, counted per number.
QMap<qint64, UnlistedDepartment> countTagged(store::Database& aLevel,
                                             const TagCondition& condition) {
    // The map is keyed by department number, so results come out in number order. The first query
    // that sees a number creates its entry, which leaves zero counts for the tables that lack it.
    QMap<qint64, UnlistedDepartment> found;
    // Runs one grouped query whose first column is the department number, and lets `take` fill
    // that department's counts from the row.
    const auto each = [&](const QString& sql, const auto& take) {
        store::Query query(aLevel.session(), aLevel.name());
        query.setSql(sql);
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            const qint64 number = query.field(0).value().toLongLong();
            UnlistedDepartment& department = found[number];
            department.number = number;
            take(department, query);
        }
        query.close();
    };
    // The account masters carry the department tag in B_ID and the voucher lines carry it in FlgT,
    // so the condition is built for each column name.
    const auto masterSql = [&](const QString& table) {
        const QString tag = QStringLiteral("B_ID");
        return QStringLiteral("SELECT %1, count(*) FROM %2 WHERE %3 GROUP BY %1")
            .arg(tag, table, condition(tag));
    };
    each(masterSql(QStringLiteral("Mkamoku")),
         [](UnlistedDepartment& d, store::Query& q) { d.accounts = q.field(1).asInteger(); });
    each(masterSql(QStringLiteral("Mkamoku2")), [](UnlistedDepartment& d, store::Query& q) {
        d.accountsByNumber = q.field(1).asInteger();
    });
    each(masterSql(QStringLiteral("Mhojokamoku")),
         [](UnlistedDepartment& d, store::Query& q) { d.subAccounts = q.field(1).asInteger(); });
    const QString tag = QStringLiteral("FlgT");
    each(QStringLiteral("SELECT %1, count(*), %2, %3 FROM denpyou1 WHERE %4 GROUP BY %1")
             .arg(tag, sumOf(QStringLiteral("Lkingaku")), sumOf(QStringLiteral("Rkingaku")),
                  condition(tag)),
         [](UnlistedDepartment& d, store::Query& q) {
             d.lines = q.field(1).asInteger();
             d.debit = q.field(2).value().toDouble();
             d.credit = q.field(3).value().toDouble();
         });
    const QMap<qint64, DepartmentSource> sources = readDepartmentSources(aLevel);
    for (UnlistedDepartment& department : found) {
        // For a number the A level has no record of, QMap::value gives a default-constructed
        // DepartmentSource, so lastFolder and lastName take its values.
        department.lastFolder = sources.value(department.number).folder;
        department.lastName = sources.value(department.number).name;
    }
    return found;
}

QString numberList(const QList<UnlistedDepartment>& departments) {
    QStringList numbers;
    for (const UnlistedDepartment& department : departments)
        numbers << QString::number(department.number);
    return numbers.join(u',');
}

} // namespace

QList<UnlistedDepartment> findUnlistedDepartments(store::Database& aLevel, qint64 listed) {
    // Whole numbers only: a tag of 2.5 or of text names no department.
    return countTagged(aLevel,
                       [listed](const QString& column) {
                           // With listed = 12, the condition becomes "B_ID BETWEEN 13 AND 9999 AND
                           // B_ID = CAST(B_ID AS INTEGER)", so listed numbers and numbers above
                           // kLastDepartmentNumber are never reported.
                           return QStringLiteral(
                                      "%1 BETWEEN %2 AND %3 AND %1 = CAST(%1 AS INTEGER)")
                               .arg(column)
                               .arg(listed + 1)
                               .arg(kLastDepartmentNumber);
                       })
        .values();
}

QList<UnlistedDepartment> findMovedDepartments(store::Database& aLevel,
                                               const QMap<qint64, QString>& listedPaths) {
    QMap<qint64, qint64> movedTo; // department number -> where its folder is listed now
    const QMap<qint64, DepartmentSource> sources = readDepartmentSources(aLevel);
    // A recorded source counts as moved only if its number is still listed with a different path
    // and another listed number now has the path it recorded.
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        const auto listed = listedPaths.constFind(source.key());
        if (listed == listedPaths.cend() || sameSource(*source, *listed))
            continue;
        // The first match in number order wins: if 3 was recorded as X and the list now has 3 as Y
        // and 4 as X, movedTo becomes {3: 4}.
        for (auto other = listedPaths.cbegin(); other != listedPaths.cend(); ++other)
            if (other.key() != source.key() && sameSource(*source, *other)) {
                movedTo.insert(source.key(), other.key());
                break;
            }
    }
    if (movedTo.isEmpty())
        return {};
    QStringList numbers;
    for (const qint64 number : movedTo.keys())
        numbers << QString::number(number);
    // A moved number that has no rows left in any of the four tables is absent from the result.
    QList<UnlistedDepartment> moved =
        countTagged(aLevel, [&numbers](const QString& column) {
            return QStringLiteral("%1 IN (%2)").arg(column, numbers.join(u','));
        }).values();
    for (UnlistedDepartment& department : moved)
        department.nowListedAs = movedTo.value(department.number);
    return moved;
}

QString unlistedDepartmentsText(const QList<UnlistedDepartment>& departments) {
    // Splits the departments by nowListedAs into two sections, each under its own heading. The
    // folder part appears only when lastFolder is known, and an empty list gives an empty string.
    QStringList unlisted, moved;
    for (const UnlistedDepartment& d : departments) {
        QString from;
        if (!d.lastFolder.isEmpty())
            from = QStringLiteral("（前回の集計元「%1」%2%3）")
                       .arg(QDir::toNativeSeparators(d.lastFolder),
                            d.lastName.isEmpty() ? QString()
                                                 : QStringLiteral("、部門名「%1」").arg(d.lastName),
                            d.nowListedAs == 0
                                ? QString()
                                : QStringLiteral("。この集計元は、いまは部門番号 %1 で集計します")
                                      .arg(d.nowListedAs));
        (d.nowListedAs == 0 ? unlisted : moved)
            << QStringLiteral("・部門番号 %1%2: 科目 %3 行、科目2 %4 行、補助科目 %5 行、"
                              "伝票明細 %6 行（借方 %7、貸方 %8）")
                   .arg(d.number)
                   .arg(from)
                   .arg(d.accounts)
                   .arg(d.accountsByNumber)
                   .arg(d.subAccounts)
                   .arg(d.lines)
                   .arg(amountText(d.debit), amountText(d.credit));
    }
    QStringList lines;
    if (!unlisted.isEmpty())
        lines << QStringLiteral("A階層には、部門の一覧にない部門番号の行が残っています。"
                                "このままでは、これらの行も集計結果に含まれたままになります。")
              << unlisted;
    if (!moved.isEmpty())
        lines << QStringLiteral("A階層には、部門の一覧でいまは別の部門番号にある集計元が、"
                                "前回書いた行が残っています。このままでは、その集計元が"
                                "二重に集計されることがあります。")
              << moved;
    return lines.join(u'\n');
}

QList<UnlistedDepartment> removeUnlistedDepartments(store::Database& aLevel,
                                                    const QList<UnlistedDepartment>& departments) {
    // An empty list returns before a transaction is opened, which also keeps the IN lists below
    // from being empty.
    if (departments.isEmpty())
        return {};
    const QString numbers = numberList(departments);
    store::Transaction transaction(aLevel);
    // Counted again inside the transaction: the report says what went.
    QList<UnlistedDepartment> removed =
        countTagged(aLevel, [&numbers](const QString& column) {
            return QStringLiteral("%1 IN (%2)").arg(column, numbers);
        }).values();
    // The recount has no nowListedAs, so it is copied back from the input by number for the
    // report.
    for (UnlistedDepartment& gone : removed)
        for (const UnlistedDepartment& department : departments)
            if (department.number == gone.number)
                gone.nowListedAs = department.nowListedAs;
    store::Query remove(aLevel.session(), aLevel.name());
    // Deletes by the same numbers in the four tables the counts came from, then forgets each
    // number's recorded source, all before the single commit.
    for (const QString& statement : {QStringLiteral("Delete from Mkamoku where B_ID IN (%1)"),
                                     QStringLiteral("Delete from Mkamoku2 where B_ID IN (%1)"),
                                     QStringLiteral("Delete from Mhojokamoku where B_ID IN (%1)"),
                                     QStringLiteral("Delete from denpyou1 where FlgT IN (%1)")}) {
        remove.setSql(statement.arg(numbers));
        remove.execSql();
    }
    for (const UnlistedDepartment& department : departments)
        forgetDepartmentSources(aLevel, department.number, department.number);
    transaction.commit();
    return removed;
}

} // namespace marubo
