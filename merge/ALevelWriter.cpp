#include "ALevelWriter.h"

#include "DepartmentSources.h"
#include "FieldGroups.h"
#include "MergeStop.h"
#include "ValueChecks.h"
#include "store/EngineError.h"
#include "store/Query.h"
#include "store/RowReader.h"
#include "store/RowWriter.h"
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
    store::RowReader work;
    store::RowWriter aLevel;

    AccountCopy(store::Database& workFolder, store::Database& aLevelFolder, const QString& workName,
                const QString& aLevelName, const QStringList& fields)
        : work(workFolder, workName), aLevel(aLevelFolder, aLevelName) {
        work.setFieldNames(fields);
        aLevel.setFieldNames(QStringList{QStringLiteral("B_ID")} + fields);
    }
};

void copyAccounts(AccountCopy& copy, qint64 department, Reconciliation::Master* master) {
    store::RowReader& work = copy.work;
    store::RowWriter& aLevel = copy.aLevel;
    aLevel.open();
    work.open(); // in primary-key order
    // A-level field of each work field, by name; the cleared ones stay empty.
    std::vector<qsizetype> targets;
    for (qsizetype i = 0; i < work.fieldCount(); ++i)
        targets.push_back(aLevel.indexOf(work.fieldDef(i).name));
    std::vector<qsizetype> cleared;
    for (const QString& name : clearedBalanceFields())
        cleared.push_back(aLevel.indexOf(name));
    const qsizetype departmentNumber = aLevel.indexOf(QStringLiteral("B_ID"));
    // The report's sums of the fields it reconciles, as written.
    std::vector<qsizetype> reconciled;
    std::vector<ReportSum> sums;
    if (master)
        for (const Reconciliation::Amount& amount : master->amounts)
            reconciled.push_back(aLevel.indexOf(amount.field));
    sums.resize(reconciled.size());
    qint64 rows = 0;
    while (work.next()) {
        aLevel.setInteger(departmentNumber, department);
        for (qsizetype i = 0; i < work.fieldCount(); ++i)
            aLevel.copy(targets[size_t(i)], work, i);
        for (const qsizetype field : cleared)
            aLevel.setNull(field);
        aLevel.insert();
        ++rows;
        for (size_t f = 0; f < reconciled.size(); ++f)
            sums[f].add(aLevel.asFloat(reconciled[f]));
    }
    if (master) {
        master->rows = rows;
        for (size_t f = 0; f < sums.size(); ++f)
            master->amounts[qsizetype(f)].written = sums[f].units();
    }
}

void copyVouchers(store::Database& aLevelFolder, store::Database& workFolder, qint64 department,
                  WorkLineOrder order, WriteResult& result, Reconciliation& reconciliation) {
    store::RowReader workLines(workFolder, QStringLiteral("denpyou1"));
    store::RowWriter aLines(aLevelFolder, QStringLiteral("denpyou1"));
    workLines.setFieldNames(voucherLineFields());
    aLines.setFieldNames(voucherLineFields());
    // In the order of the index hizuke (date, SNo, Sub_No); the lines of one
    // voucher line by sub-department, as the index gives them when they were
    // written so, else sorted.
    if (order == WorkLineOrder::BySubDepartment)
        workLines.setIndexName(QStringLiteral("hizuke"));
    else
        workLines.setIndexFieldNames(QStringLiteral("hizuke;SNo;Sub_No;FlgT"));
    aLines.open();
    // The A level's lines are kept in the order of its index hizuke.
    if (!aLines.layout().findIndex(QStringLiteral("hizuke")))
        throw store::EngineError(store::EngineError::Kind::NotFound,
                                 QStringLiteral("テーブル「%1」に索引「%2」がありません。")
                                     .arg(aLines.tableName(), QStringLiteral("hizuke")));
    workLines.setFilter(QStringLiteral("FlgT<>0"));
    workLines.open();
    const qsizetype fields = workLines.fieldCount();
    const qsizetype workNumber = workLines.indexOf(QStringLiteral("SNo"));
    const qsizetype workLine = workLines.indexOf(QStringLiteral("Sub_No"));
    const qsizetype workDebit = workLines.indexOf(QStringLiteral("Lkingaku"));
    const qsizetype workCredit = workLines.indexOf(QStringLiteral("Rkingaku"));
    const qsizetype number = aLines.indexOf(QStringLiteral("SNo"));
    const qsizetype tag = aLines.indexOf(QStringLiteral("FlgT"));
    const qsizetype debit = aLines.indexOf(QStringLiteral("Lkingaku"));
    const qsizetype credit = aLines.indexOf(QStringLiteral("Rkingaku"));
    const auto foldPlace = [&](const QString& field) {
        return [&, field] {
            return QStringLiteral("部門 %1 の伝票（元の伝票番号 %2 の %3 行目）の %4")
                .arg(department)
                .arg(workLines.asString(workNumber), workLines.asString(workLine), field);
        };
    };

    // The report's figures: the work lines carried, and the lines as written.
    ReportSum carriedDebit, carriedCredit, writtenDebit, writtenCredit;
    qint64 carried = 0;
    // The line appended last waits in the buffer until the next line shows
    // whether more is folded into it.
    bool waiting = false;
    const auto post = [&] {
        if (waiting) {
            aLines.insert();
            writtenDebit.add(aLines.asFloat(debit));
            writtenCredit.add(aLines.asFloat(credit));
        }
        waiting = false;
    };
    qint64 lastNumber = 0, vouchers = 0;
    qint64 previousNumber = 0, previousLine = 0;
    bool anyAppended = false;
    QSet<qint64> linesOfNumber; // the Sub_No values under the current A-level number
    while (workLines.next()) {
        const qint64 voucher = workLines.asInteger(workNumber);
        if (voucher >= kFirstExcludedVoucher)
            continue;
        const qint64 line = workLines.asInteger(workLine);
        ++carried;
        carriedDebit.add(workLines.asFloat(workDebit));
        carriedCredit.add(workLines.asFloat(workCredit));
        const bool beyondBlock = vouchers > kVouchersPerDepartment;
        if (anyAppended && voucher == previousNumber && line == previousLine) {
            // The same voucher line received by several sub-departments: one
            // A-level line with the amounts added, each rounded to whole units;
            // the sum must stay an amount.
            ++result.folded;
            if (beyondBlock)
                continue; // only counted: the department is not written
            aLines.setFloat(debit, writtenWholeUnits(aLines.asInteger(debit),
                                                     workLines.asInteger(workDebit),
                                                     foldPlace(QStringLiteral("Lkingaku"))));
            aLines.setFloat(credit, writtenWholeUnits(aLines.asInteger(credit),
                                                      workLines.asInteger(workCredit),
                                                      foldPlace(QStringLiteral("Rkingaku"))));
            continue;
        }
        post();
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
        aLines.copyFields(workLines, fields);
        aLines.setInteger(number, department * 10000 + vouchers);
        aLines.setInteger(tag, department);
        waiting = true;
    }
    post();
    reconciliation.carriedLines = carried;
    reconciliation.debitSource = carriedDebit.units();
    reconciliation.creditSource = carriedCredit.units();
    reconciliation.debitWritten = writtenDebit.units();
    reconciliation.creditWritten = writtenCredit.units();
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

WriteResult writeDepartment(store::Database& aLevel, store::Database& work, qint64 department,
                            const QString& folder, const QString& name,
                            Reconciliation& reconciliation, WorkLineOrder order) {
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
    for (AccountCopy* copy : {&accounts, &accountsByNumber, &subAccounts}) {
        Reconciliation::Master* master = nullptr;
        for (Reconciliation::Master& candidate : reconciliation.masters)
            if (candidate.table == copy->aLevel.tableName())
                master = &candidate;
        copyAccounts(*copy, department, master);
    }
    copyVouchers(aLevel, work, department, order, result, reconciliation);
    recordDepartmentSource(aLevel, department, folder, name);
    transaction.commit();
    return result;
}

} // namespace marubo
