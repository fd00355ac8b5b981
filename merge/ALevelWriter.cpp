#include "ALevelWriter.h"

#include "FieldGroups.h"
#include "MergeStop.h"
#include "ValueChecks.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QSet>

namespace marubo {

namespace {

// Voucher numbers of 1000000 and above are the package's own control numbers.
constexpr qint64 kFirstExcludedVoucher = 1000000;

QStringList kamokuFields() {
    // The work kamoku as the run reads it: 注記 and 注記２ at the end, in that
    // reverse order, and the previous year's figures after the amounts.
    QStringList body = accountBodyFields();
    body.removeAll(QStringLiteral("注記"));
    body.removeAll(QStringLiteral("注記２"));
    return QStringList{QStringLiteral("code")} + body +
           QStringList{QStringLiteral("前年実績"), QStringLiteral("差異２"),
                       QStringLiteral("実績比"), QStringLiteral("注記２"), QStringLiteral("注記")};
}

QStringList kamoku2Fields() {
    return QStringList{QStringLiteral("SNo")} + accountBodyFields() +
           QStringList{QStringLiteral("code")};
}

QStringList hojokamokuFields() {
    return QStringList{QStringLiteral("kamoku_CD"), QStringLiteral("hojo_CD")} +
           subAccountBodyFields();
}

// A work table and the A-level table it is copied into; the A level's has
// B_ID in front of the same fields.
struct AccountCopy {
    store::Table work, aLevel;

    AccountCopy(store::Database& workFolder, store::Database& aLevelFolder, const QString& workName,
                const QString& aLevelName, const QStringList& fields)
        : work(workFolder.session(), workFolder.name(), workName),
          aLevel(aLevelFolder.session(), aLevelFolder.name(), aLevelName) {
        work.setFieldNames(fields);
        aLevel.setFieldNames(QStringList{QStringLiteral("B_ID")} + fields);
    }
};

qint64 copyAccounts(AccountCopy& copy, qint64 department) {
    store::Table& work = copy.work;
    store::Table& aLevel = copy.aLevel;
    const store::ClosedAtEnd closeBoth({&work, &aLevel});
    aLevel.open();
    work.open();
    std::vector<std::pair<store::Field*, store::Field*>> pairs;
    for (qsizetype i = 0; i < work.fieldCount(); ++i)
        pairs.emplace_back(&work.field(i), &aLevel.fieldByName(work.field(i).fieldName()));
    std::vector<store::Field*> cleared;
    for (const QString& name : clearedBalanceFields())
        cleared.push_back(&aLevel.fieldByName(name));
    store::Field& departmentNumber = aLevel.fieldByName(QStringLiteral("B_ID"));
    qint64 written = 0;
    for (work.first(); !work.eof(); work.next()) {
        aLevel.append();
        departmentNumber.setAsInteger(department);
        for (const auto& [source, target] : pairs)
            target->setValue(source->value());
        for (store::Field* field : cleared)
            field->clear();
        aLevel.post();
        ++written;
    }
    return written;
}

void copyVouchers(store::Database& aLevelFolder, store::Database& workFolder, qint64 department,
                  WriteResult& result) {
    store::Table workLines(workFolder.session(), workFolder.name(), QStringLiteral("denpyou1"));
    store::Table aLines(aLevelFolder.session(), aLevelFolder.name(), QStringLiteral("denpyou1"));
    workLines.setFieldNames(voucherLineFields());
    aLines.setFieldNames(voucherLineFields());
    workLines.setIndexName(QStringLiteral("hizuke"));
    aLines.setIndexName(QStringLiteral("hizuke"));
    const store::ClosedAtEnd closeBoth({&workLines, &aLines});
    aLines.open();
    workLines.setFilter(QStringLiteral("FlgT<>0"));
    workLines.setFiltered(true);
    workLines.open();
    const qsizetype fields = workLines.fieldCount();
    store::Field& workNumber = workLines.fieldByName(QStringLiteral("SNo"));
    store::Field& workLine = workLines.fieldByName(QStringLiteral("Sub_No"));
    store::Field& workDebit = workLines.fieldByName(QStringLiteral("Lkingaku"));
    store::Field& workCredit = workLines.fieldByName(QStringLiteral("Rkingaku"));
    store::Field& number = aLines.fieldByName(QStringLiteral("SNo"));
    store::Field& tag = aLines.fieldByName(QStringLiteral("FlgT"));
    store::Field& debit = aLines.fieldByName(QStringLiteral("Lkingaku"));
    store::Field& credit = aLines.fieldByName(QStringLiteral("Rkingaku"));
    const auto foldPlace = [&] {
        return QStringLiteral("部門 %1 の伝票（元の伝票番号 %2 の %3 行目）を合算したところ")
            .arg(department)
            .arg(workNumber.asString(), workLine.asString());
    };

    qint64 lastNumber = 0, vouchers = 0;
    qint64 previousNumber = 0, previousLine = 0;
    bool anyAppended = false;
    QSet<qint64> linesOfNumber; // the Sub_No values under the current A-level number
    for (workLines.first(); !workLines.eof(); workLines.next()) {
        const qint64 voucher = workNumber.asInteger();
        if (voucher >= kFirstExcludedVoucher)
            continue;
        const qint64 line = workLine.asInteger();
        const bool beyondBlock = vouchers > kVouchersPerDepartment;
        if (anyAppended && voucher == previousNumber && line == previousLine) {
            // The same voucher line received by several sub-departments: one
            // A-level line with the amounts added, each rounded to whole units.
            ++result.folded;
            if (beyondBlock)
                continue; // only counted: the department is not written
            aLines.edit();
            debit.setAsFloat(
                double(checkedSum(debit.asInteger(), workDebit.asInteger(), foldPlace)));
            credit.setAsFloat(
                double(checkedSum(credit.asInteger(), workCredit.asInteger(), foldPlace)));
            aLines.post();
            continue;
        }
        // A new number for each run of lines with one SNo; also when a line
        // number comes back within the run (the same SNo of another
        // sub-department on another day), which would repeat the A-level key.
        if (voucher != lastNumber || linesOfNumber.contains(line)) {
            ++vouchers;
            linesOfNumber.clear();
        }
        linesOfNumber.insert(line);
        lastNumber = voucher;
        previousNumber = voucher;
        previousLine = line;
        anyAppended = true;
        ++result.appended;
        if (vouchers > kVouchersPerDepartment)
            continue; // counted to the end for the message; nothing more is written
        aLines.append();
        for (qsizetype i = 0; i < fields; ++i)
            aLines.field(i).setValue(workLines.field(i).value());
        number.setAsInteger(department * 10000 + vouchers);
        tag.setAsInteger(department);
        aLines.post();
    }
    result.voucherNumbers = vouchers;
    if (vouchers > kVouchersPerDepartment)
        throw MergeStop(
            QStringLiteral(
                "部門 %1 の伝票は、A階層の伝票番号にすると %2 件になり、"
                "一つの部門に使える %3 件を超えます（番号が次の部門の番号と重なります）。"
                "この部門は書き込まずに、併合処理を中断します。")
                .arg(department)
                .arg(vouchers)
                .arg(kVouchersPerDepartment));
}

} // namespace

WriteResult writeDepartment(store::Database& aLevel, store::Database& work, qint64 department) {
    // Deleting the old rows and writing the new ones is one transaction: a
    // failure anywhere leaves the department's previous contribution whole.
    store::Transaction transaction(aLevel);
    store::Query remove(aLevel.session(), aLevel.name());
    const QString number = QString::number(department);
    for (const QString& statement : {QStringLiteral("Delete from Mkamoku where B_ID="),
                                     QStringLiteral("Delete from Mkamoku2 where B_ID="),
                                     QStringLiteral("Delete from Mhojokamoku where B_ID="),
                                     QStringLiteral("Delete from denpyou1 where FlgT=")}) {
        remove.setSql(statement + number);
        remove.execSql();
    }

    WriteResult result;
    AccountCopy accounts(work, aLevel, QStringLiteral("kamoku"), QStringLiteral("Mkamoku"),
                         kamokuFields());
    AccountCopy accountsByNumber(work, aLevel, QStringLiteral("kamoku2"),
                                 QStringLiteral("Mkamoku2"), kamoku2Fields());
    AccountCopy subAccounts(work, aLevel, QStringLiteral("hojokamoku"),
                            QStringLiteral("Mhojokamoku"), hojokamokuFields());
    for (AccountCopy* copy : {&accounts, &accountsByNumber, &subAccounts})
        result.accounts += copyAccounts(*copy, department);
    copyVouchers(aLevel, work, department, result);
    transaction.commit();
    return result;
}

} // namespace marubo
