#include "VoucherCollection.h"

#include "SubDepartments.h"
#include "ValueChecks.h"
#include "store/EngineError.h"
#include "store/RowReader.h"
#include "store/Table.h"

namespace marubo {

namespace {

constexpr qint64 kFirstExcludedVoucher = 1000000;

} // namespace

VoucherCollection::VoucherCollection(store::Database& bLevel, store::Database& work)
    : bLevel_(bLevel), work_(work), workLines_(work, QStringLiteral("denpyou1")) {}

void VoucherCollection::emptyWorkLines() {
    store::Table(work_.session(), work_.name(), QStringLiteral("denpyou1")).emptyTable();
    controls_.clear();
    taggedZeroMayExist_ = false;
}

const QHash<QByteArray, QList<qint64>>& VoucherCollection::allocations() {
    if (allocations_)
        return *allocations_;
    using store::EngineError;
    store::RowReader table(bLevel_, QStringLiteral("anbunwari"));
    table.open();
    if (table.layout().primaryKey.isEmpty())
        throw EngineError(EngineError::Kind::NotFound,
                          bLevelPlace(bLevel_, QStringLiteral("anbunwari")) +
                              QStringLiteral(" には科目コードの主キーがありません。"));
    // Read once: looked up twice for every common line. A key that occurs more
    // than once gives its first row in key order.
    const qsizetype key = table.indexOf(table.layout().primaryKey.first());
    QHash<QByteArray, QList<qint64>> rows;
    while (table.next()) {
        const QString code = table.asString(key);
        const QByteArray utf8 = code.toUtf8();
        if (rows.contains(utf8))
            continue;
        // The ratio columns: the fields after the first six.
        QList<qint64> ratios;
        for (qsizetype i = 6; i < table.fieldCount(); ++i)
            ratios << checkedRatio(table.asFloat(i), [&] {
                return bLevelPlace(bLevel_, QStringLiteral("anbunwari")) +
                       QStringLiteral("（科目 %1）の %2").arg(code, table.fieldDef(i).name);
            });
        rows.insert(utf8, ratios);
    }
    allocations_ = std::move(rows);
    return *allocations_;
}

void VoucherCollection::collect(qint64 n) {
    collect(QList<qint64>{n}, {});
}

void VoucherCollection::collect(const QList<qint64>& subDepartments,
                                const std::function<void(qint64)>& afterEach) {
    for (const qint64 n : subDepartments) {
        if (n == 0) {
            // Sub-department 0 writes lines tagged 0, which meet the control
            // rows as the work folder holds them.
            writeControlRows();
            taggedZeroMayExist_ = true;
        }
        collectOne(n);
        if (afterEach)
            afterEach(n);
    }
    writeControlRows();
    if (lastRatios_)
        lastShares_ = *shareOut(lastBase_, *lastRatios_); // it was computed once already
}

void VoucherCollection::collectOne(qint64 n) {
    using store::EngineError;
    const QHash<QByteArray, QList<qint64>>& ratiosByAccount = allocations();
    workLines_.open();
    store::RowReader bLines(bLevel_, QStringLiteral("denpyou1"));
    bLines.setIndexFieldNames(QStringLiteral("SNo;Sub_No"));
    if (n != 0) // sub-department 0 takes every line
        bLines.setFilter(QStringLiteral("FlgT=0 or FlgT=") + QString::number(n));
    bLines.open();

    store::RowWriter& work = workLines_;
    const qsizetype lineFields = bLines.fieldCount();
    const qsizetype workFields = work.fieldCount();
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
    const qsizetype code = work.indexOf(QStringLiteral("SNo"));
    const qsizetype line = work.indexOf(QStringLiteral("Sub_No"));
    const qsizetype debitAccount = work.indexOf(QStringLiteral("Lcode"));
    const qsizetype creditAccount = work.indexOf(QStringLiteral("Rcode"));
    const qsizetype debit = work.indexOf(QStringLiteral("Lkingaku"));
    const qsizetype credit = work.indexOf(QStringLiteral("Rkingaku"));
    const qsizetype department = work.indexOf(QStringLiteral("FlgT"));
    const qsizetype shared = work.indexOf(QStringLiteral("FlgW"));

    const qsizetype bNumber = bLines.indexOf(QStringLiteral("SNo"));
    const qsizetype bLine = bLines.indexOf(QStringLiteral("Sub_No"));
    const qsizetype bDebit = bLines.indexOf(QStringLiteral("Lkingaku"));
    const qsizetype bCredit = bLines.indexOf(QStringLiteral("Rkingaku"));
    // Where a value of the current B line was read, for a message.
    const auto place = [&](const QString& field) {
        return [&, field] {
            return bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                   QStringLiteral(" の伝票番号 %1 の %2 行目の %3")
                       .arg(bLines.asString(bNumber), bLines.asString(bLine), field);
        };
    };
    // The share of sub-department n of a common line by an allocation row.
    const auto shareOfLine = [&](qint64 base, const QList<qint64>& ratios, const QString& field) {
        const std::optional<qint64> share = shareOf(base, ratios, n);
        if (!share)
            stopForOverflow(place(field)());
        lastBase_ = base;
        lastRatios_ = &ratios;
        return *share;
    };
    const auto ratiosOf = [&](qsizetype account) {
        const QByteArrayView text = work.text(account);
        return ratiosByAccount.constFind(QByteArray::fromRawData(text.data(), text.size()));
    };

    while (bLines.next()) {
        // The amounts are checked as read, before anything is computed or copied.
        qint64 amountL =
            tenThousandthsOf(bLines.asFloat(bDebit), place(QStringLiteral("Lkingaku")));
        qint64 amountR =
            tenThousandthsOf(bLines.asFloat(bCredit), place(QStringLiteral("Rkingaku")));
        work.copyFields(bLines, lineFields);
        for (qsizetype i = lineFields; i < workFields; ++i)
            work.setNull(i);
        const qint64 tag = work.asInteger(department);
        if (n != 0 && tag == 0) {
            // A common line: this sub-department's share, by the debit account's
            // ratios, then by the credit account's from that share.
            if (const auto ratios = ratiosOf(debitAccount); ratios != ratiosByAccount.cend()) {
                amountL = amountR = shareOfLine(amountL, *ratios, QStringLiteral("Lkingaku"));
                work.setFloat(debit, fromTenThousandths(amountL));
                work.setFloat(credit, fromTenThousandths(amountR));
                work.setInteger(shared, 0);
            }
            if (const auto ratios = ratiosOf(creditAccount); ratios != ratiosByAccount.cend()) {
                amountL = amountR = shareOfLine(amountR, *ratios, QStringLiteral("Rkingaku"));
                work.setFloat(debit, fromTenThousandths(amountL));
                work.setFloat(credit, fromTenThousandths(amountR));
                work.setInteger(shared, 0);
            }
        }
        work.setInteger(department, n);
        // A common line of which this sub-department gets nothing is not collected.
        if (tag != 0 || amountL != 0 || amountR != 0)
            postWorkLine(n);
        if (tag == 0 && (amountL != 0 || amountR != 0)) {
            // The control row (tagged 0) sums what the sub-departments received;
            // it is written once, after the last sub-department.
            const qint64 voucher = work.asInteger(code);
            const qint64 voucherLine = work.asInteger(line);
            if (n != 0 && voucher < kFirstExcludedVoucher)
                keptCommon_.emplace(voucher, voucherLine);
            const auto [control, first] = controls_.try_emplace({voucher, voucherLine});
            if (first) {
                if (lineFields < workFields) {
                    controls_.erase(control);
                    throw fieldCountsDiffer();
                }
                if (taggedZeroMayExist_) {
                    // A line tagged 0 that is there already takes the sums.
                    store::RowReader existing(work_, QStringLiteral("denpyou1"));
                    existing.setFieldNames(
                        {QStringLiteral("Lkingaku"), QStringLiteral("Rkingaku")});
                    existing.setFilter(QStringLiteral("SNo=%1 and Sub_No=%2 and FlgT=0")
                                           .arg(voucher)
                                           .arg(voucherLine));
                    existing.open();
                    if (existing.next()) {
                        control->second.workLine = existing.rowId();
                        control->second.debit = *toTenThousandths(existing.asFloat(0));
                        control->second.credit = *toTenThousandths(existing.asFloat(1));
                    }
                }
            }
            ControlRow& sums = control->second;
            sums.debit = checkedSum(sums.debit, amountL, place(QStringLiteral("Lkingaku")));
            sums.credit = checkedSum(sums.credit, amountR, place(QStringLiteral("Rkingaku")));
            sums.bLine = bLines.rowId();
            sums.subDepartment = n;
        }
    }
}

void VoucherCollection::postWorkLine(qint64 n) {
    using store::EngineError;
    try {
        workLines_.insert();
    } catch (const EngineError& error) {
        if (error.kind() != EngineError::Kind::KeyViolation)
            throw;
        const qsizetype code = workLines_.indexOf(QStringLiteral("SNo"));
        const qsizetype line = workLines_.indexOf(QStringLiteral("Sub_No"));
        throw EngineError(
            EngineError::Kind::KeyViolation,
            bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                QStringLiteral(
                    "の伝票番号 %1 の %2 行目が、部門 %3 の明細として二つあります"
                    "（同じ伝票番号・行番号の明細が重なっています）。併合処理を中断します。")
                    .arg(workLines_.asString(code), workLines_.asString(line))
                    .arg(n));
    }
}

void VoucherCollection::writeControlRows() {
    using store::EngineError;
    if (controls_.empty())
        return;
    store::RowWriter& work = workLines_;
    store::RowReader bLines(bLevel_, QStringLiteral("denpyou1"));
    bLines.open();
    const qsizetype workFields = work.fieldCount();
    const qsizetype department = work.indexOf(QStringLiteral("FlgT"));
    const qsizetype debit = work.indexOf(QStringLiteral("Lkingaku"));
    const qsizetype credit = work.indexOf(QStringLiteral("Rkingaku"));
    for (const auto& [key, control] : controls_) {
        if (!bLines.readRow(control.bLine))
            throw EngineError(
                EngineError::Kind::NotFound,
                bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                    QStringLiteral(" の伝票番号 %1 の %2 行目が、集計中に消えました。")
                        .arg(key.first)
                        .arg(key.second));
        // The B line, as many fields as the work table has, with the sums.
        work.copyFields(bLines, workFields);
        work.setInteger(department, 0);
        work.setFloat(debit, fromTenThousandths(control.debit));
        work.setFloat(credit, fromTenThousandths(control.credit));
        if (control.workLine)
            work.update(*control.workLine);
        else
            postWorkLine(control.subDepartment);
    }
    controls_.clear();
}

VoucherTally collectVouchers(const DepartmentInput& department,
                             const std::function<void(qint64)>& afterEach) {
    VoucherCollection collection(department.bLevel, department.work);
    collection.emptyWorkLines();
    collection.collect(department.subDepartments, afterEach);
    return {collection.keptCommonLines(), collection.lastShares()};
}

} // namespace marubo
