#include "VoucherCollection.h"

#include "SubDepartments.h"
#include "ValueChecks.h"
#include "store/EngineError.h"
#include "store/Table.h"

namespace marubo {

namespace {

constexpr qint64 kFirstExcludedVoucher = 1000000;

// Copies the first `count` fields of the current row of `from` into the row
// being edited in `to`, position by position.
void copyByPosition(store::DataSet& from, store::DataSet& to, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i)
        to.field(i).setValue(from.field(i).value());
}

} // namespace

VoucherCollection::VoucherCollection(store::Database& bLevel, store::Database& work)
    : bLevel_(bLevel), work_(work) {}

void VoucherCollection::emptyWorkLines() {
    store::Table(work_.session(), work_.name(), QStringLiteral("denpyou1")).emptyTable();
}

const QHash<QString, QList<qint64>>& VoucherCollection::allocations() {
    if (allocations_)
        return *allocations_;
    using store::EngineError;
    store::Table table(bLevel_.session(), bLevel_.name(), QStringLiteral("anbunwari"));
    table.open();
    if (table.layout().primaryKey.isEmpty())
        throw EngineError(EngineError::Kind::NotFound,
                          bLevelPlace(bLevel_, QStringLiteral("anbunwari")) +
                              QStringLiteral(" には科目コードの主キーがありません。"));
    // Read once: looked up twice for every common line. A key that occurs more
    // than once gives its first row in key order.
    store::Field& key = table.fieldByName(table.layout().primaryKey.first());
    QHash<QString, QList<qint64>> rows;
    for (table.first(); !table.eof(); table.next()) {
        if (rows.contains(key.asString()))
            continue;
        // The ratio columns: the fields after the first six.
        QList<qint64> ratios;
        for (qsizetype i = 6; i < table.fieldCount(); ++i) {
            store::Field& ratio = table.field(i);
            ratios << checkedRatio(ratio.asFloat(), [&] {
                return bLevelPlace(bLevel_, QStringLiteral("anbunwari")) +
                       QStringLiteral("（科目 %1）の %2").arg(key.asString(), ratio.fieldName());
            });
        }
        rows.insert(key.asString(), ratios);
    }
    allocations_ = std::move(rows);
    return *allocations_;
}

void VoucherCollection::collect(qint64 n) {
    using store::EngineError;
    const QHash<QString, QList<qint64>>& ratiosByAccount = allocations();
    store::Table workLines(work_.session(), work_.name(), QStringLiteral("denpyou1"));
    store::Table bLines(bLevel_.session(), bLevel_.name(), QStringLiteral("denpyou1"));
    const store::ClosedAtEnd closeBoth({&bLines, &workLines});
    workLines.open();
    bLines.setIndexFieldNames(QStringLiteral("SNo;Sub_No"));
    bLines.setFilter(QStringLiteral("FlgT=0 or FlgT=") + QString::number(n));
    bLines.setFiltered(n != 0); // sub-department 0 takes every line
    bLines.open();

    const qsizetype lineFields = bLines.fieldCount();
    const qsizetype workFields = workLines.fieldCount();
    // A B line is copied position by position: the two tables must have the same fields.
    const auto fieldCountsDiffer = [&] {
        return EngineError(EngineError::Kind::NotFound,
                           bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                               QStringLiteral(" の項目数（%1 個）が、作業用の denpyou1（%2 個）と"
                                              "合いません。")
                                   .arg(lineFields)
                                   .arg(workFields));
    };
    if (lineFields > workFields)
        throw fieldCountsDiffer();
    store::Field& code = workLines.fieldByName(QStringLiteral("SNo"));
    store::Field& line = workLines.fieldByName(QStringLiteral("Sub_No"));
    store::Field& debitAccount = workLines.fieldByName(QStringLiteral("Lcode"));
    store::Field& creditAccount = workLines.fieldByName(QStringLiteral("Rcode"));
    store::Field& debit = workLines.fieldByName(QStringLiteral("Lkingaku"));
    store::Field& credit = workLines.fieldByName(QStringLiteral("Rkingaku"));
    store::Field& department = workLines.fieldByName(QStringLiteral("FlgT"));
    store::Field& shared = workLines.fieldByName(QStringLiteral("FlgW"));

    store::Field& bNumber = bLines.fieldByName(QStringLiteral("SNo"));
    store::Field& bLine = bLines.fieldByName(QStringLiteral("Sub_No"));
    store::Field& bDebit = bLines.fieldByName(QStringLiteral("Lkingaku"));
    store::Field& bCredit = bLines.fieldByName(QStringLiteral("Rkingaku"));
    // Where a value of the current B line was read, for a message.
    const auto place = [&](const QString& field) {
        return [&, field] {
            return bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                   QStringLiteral(" の伝票番号 %1 の %2 行目の %3")
                       .arg(bNumber.asString(), bLine.asString(), field);
        };
    };
    const auto post = [&] {
        try {
            workLines.post();
        } catch (const EngineError& error) {
            if (error.kind() != EngineError::Kind::KeyViolation)
                throw;
            throw EngineError(
                EngineError::Kind::KeyViolation,
                bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                    QStringLiteral(
                        "の伝票番号 %1 の %2 行目が、部門 %3 の明細として二つあります"
                        "（同じ伝票番号・行番号の明細が重なっています）。併合処理を中断します。")
                        .arg(code.asString(), line.asString())
                        .arg(n));
        }
    };
    // The share of sub-department n of a common line by an allocation row.
    const auto shareOf = [&](qint64 base, const QList<qint64>& ratios, const QString& field) {
        const std::optional<ShareTable> shares = shareOut(base, ratios);
        if (!shares)
            stopForOverflow(place(field)());
        lastShares_ = *shares;
        return shares->shareOf(n);
    };

    const qsizetype count = bLines.recordCount();
    bLines.first();
    for (qsizetype i = 0; i < count; ++i) {
        // The amounts are checked as read, before anything is computed or copied.
        qint64 amountL = tenThousandthsOf(bDebit.asFloat(), place(QStringLiteral("Lkingaku")));
        qint64 amountR = tenThousandthsOf(bCredit.asFloat(), place(QStringLiteral("Rkingaku")));
        workLines.append();
        copyByPosition(bLines, workLines, lineFields);
        const qint64 tag = department.asInteger();
        if (n != 0 && tag == 0) {
            // A common line: this sub-department's share, by the debit account's
            // ratios, then by the credit account's from that share.
            if (const auto ratios = ratiosByAccount.constFind(debitAccount.asString());
                ratios != ratiosByAccount.cend()) {
                amountL = amountR = shareOf(amountL, *ratios, QStringLiteral("Lkingaku"));
                debit.setAsFloat(fromTenThousandths(amountL));
                credit.setAsFloat(fromTenThousandths(amountR));
                shared.setAsInteger(0);
            }
            if (const auto ratios = ratiosByAccount.constFind(creditAccount.asString());
                ratios != ratiosByAccount.cend()) {
                amountL = amountR = shareOf(amountR, *ratios, QStringLiteral("Rkingaku"));
                debit.setAsFloat(fromTenThousandths(amountL));
                credit.setAsFloat(fromTenThousandths(amountR));
                shared.setAsInteger(0);
            }
        }
        department.setAsInteger(n);
        if (tag == 0 && amountL == 0 && amountR == 0) {
            workLines.cancel(); // a common line of which this sub-department gets nothing
        } else {
            post();
        }
        if (tag == 0 && (amountL != 0 || amountR != 0)) {
            // The control row (tagged 0) sums what the sub-departments received.
            const qint64 voucher = code.asInteger();
            const qint64 voucherLine = line.asInteger();
            if (n != 0 && voucher < kFirstExcludedVoucher)
                keptCommon_.emplace(voucher, voucherLine);
            qint64 sumL = 0, sumR = 0;
            if (workLines.findKey({voucher, voucherLine, 0})) {
                workLines.edit();
                sumL = *toTenThousandths(debit.asFloat());
                sumR = *toTenThousandths(credit.asFloat());
            } else {
                workLines.append();
            }
            if (lineFields < workFields)
                throw fieldCountsDiffer();
            copyByPosition(bLines, workLines, workFields);
            department.setAsInteger(0);
            debit.setAsFloat(
                fromTenThousandths(checkedSum(sumL, amountL, place(QStringLiteral("Lkingaku")))));
            credit.setAsFloat(
                fromTenThousandths(checkedSum(sumR, amountR, place(QStringLiteral("Rkingaku")))));
            post();
        }
        bLines.next();
    }
}

VoucherTally collectVouchers(const DepartmentInput& department,
                             const std::function<void(qint64)>& afterEach) {
    VoucherCollection collection(department.bLevel, department.work);
    collection.emptyWorkLines();
    for (const qint64 subDepartment : department.subDepartments) {
        collection.collect(subDepartment);
        if (afterEach)
            afterEach(subDepartment);
    }
    return {collection.keptCommonLines(), collection.lastShares()};
}

} // namespace marubo
