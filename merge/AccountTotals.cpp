#include "AccountTotals.h"

#include "FieldGroups.h"
#include "SubDepartments.h"
#include "ValueChecks.h"
#include "store/Table.h"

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
    store::Table accounts, accountsByNumber, subAccountAmounts, subAccounts;

    explicit BLevelAccounts(store::Database& bLevel)
        : accounts(bLevel.session(), bLevel.name(), QStringLiteral("Mkamoku")),
          accountsByNumber(bLevel.session(), bLevel.name(), QStringLiteral("Mkamoku2")),
          subAccountAmounts(bLevel.session(), bLevel.name(), QStringLiteral("Mhojokamoku")),
          subAccounts(bLevel.session(), bLevel.name(), QStringLiteral("hojokamoku")) {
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

// The work tables the totals are written to.
struct WorkAccounts {
    store::Table accounts, accountsByNumber, subAccounts;

    explicit WorkAccounts(store::Database& work)
        : accounts(work.session(), work.name(), QStringLiteral("kamoku")),
          accountsByNumber(work.session(), work.name(), QStringLiteral("kamoku2")),
          subAccounts(work.session(), work.name(), QStringLiteral("hojokamoku")) {
        const QStringList flags =
            names({"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"});
        accounts.setFieldNames(names({"code", "科目名"}) + flags + workAmountFields() +
                               names({"注記", "注記２", "前年実績", "差異２", "実績比"}));
        accountsByNumber.setFieldNames(names({"SNo", "科目名"}) + flags + workAmountFields() +
                                       names({"注記", "注記２", "code"}));
        subAccounts.setFieldNames(names({"kamoku_CD", "hojo_CD"}) + subAccountBodyFields());
        accounts.setIndexFieldNames(QStringLiteral("Code"));
        accountsByNumber.setIndexFieldNames(QStringLiteral("SNo"));
        subAccounts.setIndexFieldNames(QStringLiteral("kamoku_CD;hojo_CD"));
    }
};

void copyList(store::Table& from, store::Table& to, const QStringList& fields) {
    const store::ClosedAtEnd closeBoth({&to, &from});
    to.open();
    from.open();
    std::vector<std::pair<store::Field*, store::Field*>> pairs;
    for (const QString& name : fields)
        pairs.emplace_back(&from.fieldByName(name), &to.fieldByName(name));
    const qsizetype count = from.recordCount();
    from.first();
    for (qsizetype i = 0; i < count; ++i) {
        to.append();
        for (const auto& [source, target] : pairs)
            target->setValue(source->value());
        to.post();
        from.next();
    }
}

// Adds every row of `from` tagged with a selected sub-department into the row
// of `to` (open) with the same key.
void sumOver(const DepartmentInput& department, store::Table& from, store::Table& to,
             const QStringList& keys, const QStringList& fields) {
    for (const qint64 subDepartment : department.subDepartments) {
        from.setFilter(QStringLiteral("B_ID = ") + QString::number(subDepartment));
        from.setFiltered(true);
        from.open();
        std::vector<std::pair<store::Field*, store::Field*>> pairs;
        for (const QString& name : fields)
            pairs.emplace_back(&from.fieldByName(name), &to.fieldByName(name));
        std::vector<store::Field*> keyFields;
        for (const QString& key : keys)
            keyFields.push_back(&from.fieldByName(key));
        const auto place = [&](const store::Field& field) {
            return [&] {
                QStringList key;
                for (store::Field* part : keyFields)
                    key << part->asString();
                return bLevelPlace(department.bLevel, from.tableName()) +
                       QStringLiteral("（B_ID %1、%2 %3）の %4")
                           .arg(QString::number(subDepartment), keys.join(QLatin1Char('/')),
                                key.join(QLatin1Char('/')), field.fieldName());
            };
        };
        for (from.first(); !from.eof(); from.next()) {
            QVariantList key;
            for (store::Field* field : keyFields)
                key << field->value();
            if (!to.findKey(key))
                continue; // an account the data set itself does not list
            to.edit();
            for (const auto& [source, target] : pairs) {
                const double amount = checkedAmount(source->asFloat(), place(*source));
                // NULL counts as 0.
                target->setAsFloat(checkedSum(target->asFloat(), amount, place(*source)));
            }
            to.post();
        }
    }
}

} // namespace

void buildAccountTotals(const DepartmentInput& department) {
    BLevelAccounts b(department.bLevel);
    WorkAccounts work(department.work);
    work.accounts.emptyTable();
    work.accountsByNumber.emptyTable();
    work.subAccounts.emptyTable();

    // The data set's own lists of accounts and sub-accounts.
    b.accounts.setFilter(QStringLiteral("B_ID=0"));
    b.accounts.setFiltered(true);
    b.accountsByNumber.setFilter(QStringLiteral("B_ID=0"));
    b.accountsByNumber.setFiltered(true);
    copyList(b.accounts, work.accounts,
             names({"code", "科目名"}) + copiedFlags() + names({"注記", "注記２"}));
    copyList(b.accountsByNumber, work.accountsByNumber,
             names({"SNo", "科目名"}) + copiedFlags() + names({"code", "注記", "注記２"}));
    copyList(b.subAccounts, work.subAccounts, names({"kamoku_CD", "hojo_CD", "補助科目名"}));

    // The amounts, summed over the selected sub-departments.
    const store::ClosedAtEnd closeAll({&work.accounts, &work.accountsByNumber, &work.subAccounts,
                                       &b.accounts, &b.accountsByNumber, &b.subAccountAmounts});
    work.accounts.open();
    sumOver(department, b.accounts, work.accounts, {QStringLiteral("code")},
            summedAccountFields() << QStringLiteral("前年実績"));
    work.accounts.close();
    work.accountsByNumber.open();
    sumOver(department, b.accountsByNumber, work.accountsByNumber, {QStringLiteral("SNo")},
            summedAccountFields());
    work.accountsByNumber.close();
    work.subAccounts.open();
    sumOver(department, b.subAccountAmounts, work.subAccounts,
            {QStringLiteral("kamoku_CD"), QStringLiteral("hojo_CD")}, {QStringLiteral("期首繰越")});
}

} // namespace marubo
