#include "AccountTotals.h"

#include "FieldGroups.h"
#include "SubDepartments.h"
#include "ValueChecks.h"
#include "store/RowReader.h"
#include "store/RowWriter.h"
#include "store/Table.h"

#include <map>

namespace marubo {

namespace {

QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list)
        result << QString::fromUtf8(name);
    return result;
}

QStringList copiedFlags() {
    return names({"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgG", "FlgH"}); // not FlgF
}

// The work tables' amount fields: from 当初予算 to 予算増減額２.
QStringList workAmountFields() {
    QStringList amounts = summedAccountFields();
    amounts << QStringLiteral("予算増減額２");
    return amounts;
}

// The B level's tables, bound to the fields a B level must have; the flags
// FlgM, FlgN and FlgP are bound although nothing reads them.
struct BLevelAccounts {
    store::RowReader accounts, accountsByNumber, subAccountAmounts, subAccounts;

    explicit BLevelAccounts(store::Database& bLevel)
        : accounts(bLevel, QStringLiteral("Mkamoku")),
          accountsByNumber(bLevel, QStringLiteral("Mkamoku2")),
          subAccountAmounts(bLevel, QStringLiteral("Mhojokamoku")),
          subAccounts(bLevel, QStringLiteral("hojokamoku")) {
        const QStringList unused = names({"FlgM", "FlgN", "FlgP"});
        accounts.setFieldNames(names({"B_ID", "code"}) + accountBodyFields() +
                               names({"前年実績", "差異２", "実績比", "SNo"}) + unused);
        accountsByNumber.setFieldNames(names({"B_ID", "SNo"}) + accountBodyFields() +
                                       names({"code"}) + unused);
        subAccountAmounts.setFieldNames(names({"B_ID", "kamoku_CD", "hojo_CD"}) +
                                        subAccountBodyFields());
        // Of a B level's sub-account list only the key and the name are read.
        subAccounts.setFieldNames(names({"kamoku_CD", "hojo_CD", "補助科目名"}));
    }
};

// A work table the totals are written to: its list rows, then its sums.
struct WorkAccounts {
    QString name;
    QStringList fields; // bound: a work folder without one of them is refused
    QStringList keys;
    QList<store::FieldDef> keyDefs; // as the work table declares them
    store::RowWriter list, sums;

    WorkAccounts(store::Database& work, const QString& table, const QStringList& boundFields,
                 const QStringList& keyFields, const QStringList& summedFields)
        : name(table), fields(boundFields), keys(keyFields), list(work, table), sums(work, table) {
        list.setFieldNames(boundFields);
        sums.setFieldNames(summedFields);
    }
};

// The list rows written, by key: the key fields' texts as the work table holds
// them, joined; and their row ids.
using ListedRows = QHash<QString, qint64>;

QString joinedKey(const QStringList& parts) {
    return parts.join(QChar(0x1f));
}

ListedRows copyList(store::RowReader& from, WorkAccounts& to, const QStringList& fields) {
    to.list.open();
    from.open();
    std::vector<std::pair<qsizetype, qsizetype>> pairs; // source, target
    for (const QString& name : fields)
        pairs.emplace_back(from.indexOf(name), to.list.indexOf(name));
    std::vector<qsizetype> keys;
    to.keyDefs.clear();
    for (const QString& key : to.keys) {
        keys.push_back(to.list.indexOf(key));
        to.keyDefs << to.list.fieldDef(keys.back());
    }
    ListedRows listed;
    while (from.next()) {
        for (const auto& [source, target] : pairs)
            to.list.copy(target, from, source);
        const qint64 rowId = to.list.insert();
        QStringList key;
        for (const qsizetype field : keys)
            key << to.list.asString(field);
        listed.insert(joinedKey(key), rowId);
    }
    from.close();
    to.list.close();
    return listed;
}

// Adds every row of `from` tagged with a selected sub-department into the list
// row of `to` with the same key, and writes each such row once.
void sumOver(const DepartmentInput& department, store::RowReader& from, WorkAccounts& to,
             const ListedRows& listed) {
    std::map<qint64, std::vector<double>> sums; // by row id: the rows some sub-department has
    const QList<store::FieldDef>& keyDefs = to.keyDefs;
    to.sums.open();
    for (const qint64 subDepartment : department.subDepartments) {
        from.setFilter(QStringLiteral("B_ID = ") + QString::number(subDepartment));
        from.rewind();
        std::vector<qsizetype> amounts, keys;
        for (qsizetype i = 0; i < to.sums.fieldCount(); ++i)
            amounts.push_back(from.indexOf(to.sums.fieldDef(i).name));
        for (const QString& key : to.keys)
            keys.push_back(from.indexOf(key));
        const auto place = [&](qsizetype field) {
            return [&, field] {
                QStringList key;
                for (const qsizetype part : keys)
                    key << from.asString(part);
                return bLevelPlace(department.bLevel, from.tableName()) +
                       QStringLiteral("（B_ID %1、%2 %3）の %4")
                           .arg(QString::number(subDepartment), to.keys.join(QLatin1Char('/')),
                                key.join(QLatin1Char('/')), from.fieldDef(field).name);
            };
        };
        while (from.next()) {
            // The work row with this key, as looking it up in the work table finds it.
            QStringList key;
            bool empty = false;
            for (qsizetype k = 0; k < qsizetype(keys.size()); ++k) {
                const QVariant value =
                    store::coerceValue(keyDefs[k], from.value(keys[size_t(k)]), to.name);
                empty = empty || !value.isValid();
                key << store::valueAsString(keyDefs[k], value);
            }
            const auto row = empty ? listed.cend() : listed.constFind(joinedKey(key));
            if (row == listed.cend())
                continue; // an account the data set itself does not list
            std::vector<double>& total = sums[*row];
            total.resize(amounts.size()); // a row's first sub-department adds to 0
            for (size_t f = 0; f < amounts.size(); ++f) {
                const double amount = checkedAmount(from.asFloat(amounts[f]), place(amounts[f]));
                total[f] = checkedSum(total[f], amount, place(amounts[f]));
            }
        }
    }
    for (const auto& [rowId, total] : sums) {
        for (size_t f = 0; f < total.size(); ++f)
            to.sums.setFloat(qsizetype(f), total[f]);
        to.sums.update(rowId);
    }
    to.sums.close();
}

} // namespace

void buildAccountTotals(const DepartmentInput& department) {
    BLevelAccounts b(department.bLevel);
    const QStringList flags =
        names({"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"});
    WorkAccounts accounts(department.work, QStringLiteral("kamoku"),
                          names({"code", "科目名"}) + flags + workAmountFields() +
                              names({"注記", "注記２", "前年実績", "差異２", "実績比"}),
                          {QStringLiteral("code")},
                          summedAccountFields() << QStringLiteral("前年実績"));
    WorkAccounts accountsByNumber(department.work, QStringLiteral("kamoku2"),
                                  names({"SNo", "科目名"}) + flags + workAmountFields() +
                                      names({"注記", "注記２", "code"}),
                                  {QStringLiteral("SNo")}, summedAccountFields());
    WorkAccounts subAccounts(department.work, QStringLiteral("hojokamoku"),
                             names({"kamoku_CD", "hojo_CD"}) + subAccountBodyFields(),
                             {QStringLiteral("kamoku_CD"), QStringLiteral("hojo_CD")},
                             {QStringLiteral("期首繰越")});
    for (const WorkAccounts* table : {&accounts, &accountsByNumber, &subAccounts})
        store::Table(department.work.session(), department.work.name(), table->name).emptyTable();

    // The data set's own lists of accounts and sub-accounts.
    b.accounts.setFilter(QStringLiteral("B_ID=0"));
    b.accountsByNumber.setFilter(QStringLiteral("B_ID=0"));
    const ListedRows accountList =
        copyList(b.accounts, accounts,
                 names({"code", "科目名"}) + copiedFlags() + names({"注記", "注記２"}));
    const ListedRows accountByNumberList =
        copyList(b.accountsByNumber, accountsByNumber,
                 names({"SNo", "科目名"}) + copiedFlags() + names({"code", "注記", "注記２"}));
    const ListedRows subAccountList =
        copyList(b.subAccounts, subAccounts, names({"kamoku_CD", "hojo_CD", "補助科目名"}));

    // The amounts, summed over the selected sub-departments.
    sumOver(department, b.accounts, accounts, accountList);
    sumOver(department, b.accountsByNumber, accountsByNumber, accountByNumberList);
    sumOver(department, b.subAccountAmounts, subAccounts, subAccountList);
}

} // namespace marubo
