/*
 * Fills a work database's denpyou1 with one department's voucher lines from a B level. For
 * sub-department 0, which stands for the whole data set, it copies every line tagged 0. It shares
 * the common lines (FlgT 0) among the other selected sub-departments by the anbunwari ratios of
 * their accounts. It also copies each sub-department's own lines. A common line that something
 * received also gets a control row tagged 0, summing the amounts handed out. emptyWorkLines must
 * run before collect, because it clears the work table along with the waiting control rows and
 * flags that collect builds up; collectVouchers calls them in that order.
 */
#include "VoucherCollection.h"

#include "SubDepartments.h"
#include "ValueChecks.h"
#include "store/EngineError.h"
#include "store/Table.h"

namespace marubo {

namespace {

// Only common lines of vouchers below this number are counted in keptCommonLines.
constexpr qint64 kFirstExcludedVoucher = 1000000;

// The common lines are many: the window is let repaint after every so many.
constexpr int kLinesBetweenPulses = 1024;

} // namespace

// A B level's denpyou1 read forward in voucher order, with the positions of
// the fields the collection reads.
struct VoucherCollection::BLines {
    store::RowReader reader;
    // These are column positions in the B table, set by open(); they can differ from the work
    // table's positions kept in fields_.
    qsizetype number = 0, line = 0, debit = 0, credit = 0;

    BLines(store::Database& bLevel, const QString& filter)
        : reader(bLevel, QStringLiteral("denpyou1")) {
        reader.setIndexFieldNames(QStringLiteral("SNo;Sub_No"));
        if (!filter.isEmpty())
            reader.setFilter(filter);
    }
};

VoucherCollection::VoucherCollection(store::Database& bLevel, store::Database& work)
    : bLevel_(bLevel), work_(work), workLines_(work, QStringLiteral("denpyou1")) {}

void VoucherCollection::emptyWorkLines() {
    store::Table(work_.session(), work_.name(), QStringLiteral("denpyou1")).emptyTable();
    // Clears everything one collect run builds up, so a second run on the same object starts the
    // way a first one does.
    waiting_.clear();
    shared_.clear();
    ownLinesMeetShares_ = false;
    taggedZeroMayExist_ = false;
}

const QHash<QByteArray, QList<qint64>>& VoucherCollection::allocations() {
    if (allocations_)
        return *allocations_;
    using store::EngineError;
    store::RowReader table(bLevel_, QStringLiteral("anbunwari"));
    table.open();
    // Without a primary key there is no account column to key the ratios by, so the run stops with
    // NotFound.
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
        // The hash is keyed by UTF-8 bytes, so shareCommonLines can look up the raw text of a work
        // row's account field without building a QString.
        const QByteArray utf8 = code.toUtf8();
        if (rows.contains(utf8))
            continue;
        // The ratio columns: the fields after the first six.
        QList<qint64> ratios;
        // Each ratio is range-checked and rounded half to even, so 1500.5 thousandths becomes
        // 1500. A value beyond 32 bits stops the merge, naming the account and the column.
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

store::EngineError VoucherCollection::fieldCountsDiffer() const {
    using store::EngineError;
    return EngineError(EngineError::Kind::NotFound,
                       bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                           QStringLiteral(" の項目数（%1 個）が、作業用の denpyou1（%2 個）と"
                                          "合いません。")
                               .arg(lineFields_)
                               .arg(workLines_.fieldCount()));
}

void VoucherCollection::open(BLines& lines) {
    workLines_.open();
    store::RowWriter& work = workLines_;
    fields_ = {work.indexOf(QStringLiteral("SNo")),      work.indexOf(QStringLiteral("Sub_No")),
               work.indexOf(QStringLiteral("Lcode")),    work.indexOf(QStringLiteral("Rcode")),
               work.indexOf(QStringLiteral("Lkingaku")), work.indexOf(QStringLiteral("Rkingaku")),
               work.indexOf(QStringLiteral("FlgT")),     work.indexOf(QStringLiteral("FlgW"))};
    lines.reader.open();
    lines.number = lines.reader.indexOf(QStringLiteral("SNo"));
    lines.line = lines.reader.indexOf(QStringLiteral("Sub_No"));
    lines.debit = lines.reader.indexOf(QStringLiteral("Lkingaku"));
    lines.credit = lines.reader.indexOf(QStringLiteral("Rkingaku"));
    // A B line is copied position by position: the two tables must have the same fields.
    lineFields_ = lines.reader.fieldCount();
    // A B table with fewer fields is allowed here, because readLine nulls the extra work fields.
    // Control rows, however, copy every work field from the B line, so controlRowFor and
    // collectWholeDataSet refuse that case when they need a control row.
    if (lineFields_ > work.fieldCount())
        throw fieldCountsDiffer();
}

QString VoucherCollection::placeOf(const BLines& lines, const QString& field) const {
    return bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
           QStringLiteral(" の伝票番号 %1 の %2 行目の %3")
               .arg(lines.reader.asString(lines.number), lines.reader.asString(lines.line), field);
}

std::pair<qint64, qint64> VoucherCollection::readLine(const BLines& lines) {
    // The amounts are checked as read, before anything is computed or copied.
    const auto amount = [&](qsizetype index, const QString& field) {
        double value = 0;
        try {
            // asFloat throws on stored text that no number reads from, and this becomes a stop
            // that shows the stored text. A readable value is then range-checked as
            // ten-thousandths.
            value = lines.reader.asFloat(index);
        } catch (const store::EngineError&) {
            stopForUnreadableAmount(placeOf(lines, field), lines.reader.value(index).toString());
        }
        return tenThousandthsOf(value, [&] { return placeOf(lines, field); });
    };
    const qint64 debit = amount(lines.debit, QStringLiteral("Lkingaku"));
    const qint64 credit = amount(lines.credit, QStringLiteral("Rkingaku"));
    // Both amounts are checked before the copy, so a bad line stops before the work row buffer
    // changes. The copy fills the first lineFields_ fields by position.
    workLines_.copyFields(lines.reader, lineFields_);
    for (qsizetype i = lineFields_; i < workLines_.fieldCount(); ++i)
        workLines_.setNull(i);
    return {debit, credit};
}

void VoucherCollection::setAmounts(const BLines& lines, qint64 debit, qint64 credit) {
    workLines_.setFloat(fields_.debit, writtenAmount(debit, [&] {
                            return placeOf(lines, QStringLiteral("Lkingaku"));
                        }));
    workLines_.setFloat(fields_.credit, writtenAmount(credit, [&] {
                            return placeOf(lines, QStringLiteral("Rkingaku"));
                        }));
}

VoucherCollection::ControlRow VoucherCollection::controlRowFor(qint64 voucher, qint64 voucherLine) {
    // A control row copies the B line into every work field, so the B table must not be shorter
    // than the work table.
    if (lineFields_ < workLines_.fieldCount())
        throw fieldCountsDiffer();
    ControlRow control;
    // Only after sub-department 0 was collected can a work line tagged 0 already hold this voucher
    // line. In that case the control row updates that line and starts from its amounts. Otherwise
    // workLine stays empty, and the control row goes in as a new line.
    if (taggedZeroMayExist_) {
        // A line tagged 0 that is there already takes the sums.
        store::RowReader existing(work_, QStringLiteral("denpyou1"));
        existing.setFieldNames({QStringLiteral("Lkingaku"), QStringLiteral("Rkingaku")});
        existing.setFilter(
            QStringLiteral("SNo=%1 and Sub_No=%2 and FlgT=0").arg(voucher).arg(voucherLine));
        existing.open();
        if (existing.next()) {
            control.workLine = existing.rowId();
            control.debit = *toTenThousandths(existing.asFloat(0));
            control.credit = *toTenThousandths(existing.asFloat(1));
        }
    }
    return control;
}

void VoucherCollection::collect(qint64 n) {
    collect(QList<qint64>{n}, {}, {});
}

void VoucherCollection::collect(const QList<qint64>& subDepartments,
                                const std::function<void(qint64)>& afterEach,
                                const std::function<void()>& meanwhile) {
    QList<qint64> receivers; // the sub-departments other than the data set as a whole
    for (const qint64 n : subDepartments)
        if (n != 0)
            receivers << n;
    // Fewer receivers than entries means 0 was among them. However often 0 appears, the whole data
    // set is collected once and afterEach(0) is called once.
    if (receivers.size() < subDepartments.size()) {
        // Sub-department 0 writes every line tagged 0, which the control rows
        // of the common lines then meet.
        taggedZeroMayExist_ = true;
        collectWholeDataSet();
        if (afterEach)
            afterEach(0);
    }
    if (!receivers.isEmpty())
        shareCommonLines(receivers, meanwhile);
    for (const qint64 n : receivers) {
        copyOwnLines(n);
        // For a receiver, afterEach(n) runs only after its own lines are written, when its shares
        // are already in the work table.
        if (afterEach)
            afterEach(n);
    }
    // The rows still waiting belong to common lines collected for sub-department 0 that
    // shareCommonLines did not take out of waiting_, as happens when there are no receivers.
    writeWaitingControlRows();
    // lastShares_ is rebuilt from the last ratioed line's base and ratios, which the share loop
    // kept in place of the table itself.
    if (lastRatios_)
        lastShares_ = *shareOut(lastBase_, *lastRatios_); // it was computed once already
}

void VoucherCollection::collectWholeDataSet() {
    BLines lines(bLevel_, {});
    open(lines);
    while (lines.reader.next()) {
        const auto [debit, credit] = readLine(lines);
        // Each line posted here is tagged 0. `tag` keeps the FlgT the B line had, read back from
        // the work row after the copy.
        const qint64 tag = workLines_.asInteger(fields_.tag);
        workLines_.setInteger(fields_.tag, 0);
        // A common line of nothing is not collected.
        if (tag != 0 || debit != 0 || credit != 0) {
            const qint64 written = postWorkLine(0);
            // Only lines whose FlgT was 0 and that carry an amount are common lines that wait for
            // a control row.
            if (tag != 0 || (debit == 0 && credit == 0))
                continue;
            // A common line: its control row is the line just written, with
            // what the sub-departments receive added to it.
            const std::pair key{workLines_.asInteger(fields_.number),
                                workLines_.asInteger(fields_.line)};
            // Lines with the same voucher and line number share one waiting entry, whose work row
            // is the one written for the first of them.
            const auto [control, first] = waiting_.try_emplace(key);
            if (first) {
                if (lineFields_ < workLines_.fieldCount()) {
                    // The entry is erased before throwing, so no entry without a work row is left
                    // waiting.
                    waiting_.erase(control);
                    throw fieldCountsDiffer();
                }
                control->second.workLine = written;
                control->second.debit = debit;
                control->second.credit = credit;
            }
            ControlRow& sums = control->second;
            sums.debit = checkedSum(sums.debit, debit,
                                    [&] { return placeOf(lines, QStringLiteral("Lkingaku")); });
            sums.credit = checkedSum(sums.credit, credit,
                                     [&] { return placeOf(lines, QStringLiteral("Rkingaku")); });
            sums.bLine = lines.reader.rowId();
            sums.subDepartment = 0;
        }
    }
}

void VoucherCollection::shareCommonLines(const QList<qint64>& receivers,
                                         const std::function<void()>& meanwhile) {
    const QHash<QByteArray, QList<qint64>>& ratiosByAccount = allocations();
    BLines lines(bLevel_, QStringLiteral("FlgT=0"));
    open(lines);
    store::RowWriter& work = workLines_;
    // Looks up the account code in the work row buffer as raw bytes; fromRawData avoids a copy,
    // and an account without ratios gives nullptr.
    const auto ratiosOf = [&](qsizetype account) -> const QList<qint64>* {
        const QByteArrayView text = work.text(account);
        const auto found =
            ratiosByAccount.constFind(QByteArray::fromRawData(text.data(), text.size()));
        return found == ratiosByAccount.cend() ? nullptr : &*found;
    };
    const auto stopAt = [&](const QString& field) { stopForOverflow(placeOf(lines, field)); };
    for (int read = 1; lines.reader.next(); ++read) {
        if (meanwhile && read % kLinesBetweenPulses == 0)
            meanwhile();
        const auto [debit, credit] = readLine(lines);
        // Each sub-department's share by the debit account's ratios, then by
        // the credit account's from that share.
        const QList<qint64>* byDebit = ratiosOf(fields_.debitAccount);
        const QList<qint64>* byCredit = ratiosOf(fields_.creditAccount);
        std::optional<ShareTable> debitShares, creditShares;
        // Debit ratios take precedence: the credit amount is shared out by the credit ratios only
        // when the debit account has none. A share table that cannot be built stops the merge as
        // an overflow.
        if (byDebit && !(debitShares = shareOut(debit, *byDebit)))
            stopAt(QStringLiteral("Lkingaku"));
        if (byCredit && !byDebit && !(creditShares = shareOut(credit, *byCredit)))
            stopAt(QStringLiteral("Rkingaku"));
        const std::pair key{work.asInteger(fields_.number), work.asInteger(fields_.line)};
        std::optional<ControlRow> control;
        // A control row left waiting by the whole data set is taken out here, so
        // writeWaitingControlRows does not write it again.
        if (const auto waiting = waiting_.find(key); waiting != waiting_.end()) {
            control = waiting->second;
            waiting_.erase(waiting);
        }
        bool received = false;
        for (const qint64 n : receivers) {
            // Without ratios, each receiver gets the whole line. With debit ratios, both sides
            // become that receiver's debit share; if the credit account also has ratios, that
            // share is split again by them.
            qint64 l = debit, r = credit;
            if (debitShares)
                l = r = debitShares->shareOf(n);
            if (byCredit) {
                if (creditShares) {
                    l = r = creditShares->shareOf(n);
                } else {
                    const std::optional<qint64> share = shareOf(r, *byCredit, n);
                    if (!share)
                        stopAt(QStringLiteral("Rkingaku"));
                    l = r = *share;
                }
            }
            // A sub-department that gets nothing of the line does not collect it.
            if (l == 0 && r == 0)
                continue;
            work.setInteger(fields_.tag, n);
            // Amounts are rewritten and FlgW set to 0 only for a line that was actually split; an
            // unsplit line keeps the values it was copied with.
            if (byDebit || byCredit) {
                setAmounts(lines, l, r);
                work.setInteger(fields_.shared, 0);
            }
            postWorkLine(n);
            // The control row is fetched only once a receiver gets something, so a line that no
            // receiver takes gets one only if sub-department 0 left one waiting.
            if (!control)
                control = controlRowFor(key.first, key.second);
            control->debit = checkedSum(control->debit, l,
                                        [&] { return placeOf(lines, QStringLiteral("Lkingaku")); });
            control->credit = checkedSum(
                control->credit, r, [&] { return placeOf(lines, QStringLiteral("Rkingaku")); });
            control->subDepartment = n;
            received = true;
        }
        // Keeps the ratios and base of the last ratioed line so collect can rebuild its share
        // table. When both accounts have ratios, the base is the last receiver's debit share.
        if (byCredit) {
            lastRatios_ = byCredit;
            lastBase_ = debitShares ? debitShares->shareOf(receivers.last()) : credit;
        } else if (byDebit) {
            lastRatios_ = byDebit;
            lastBase_ = debit;
        }
        // shared_ records the voucher lines that some receiver got, and copyOwnLines checks its
        // own lines against them.
        if (received) {
            shared_.insert(key);
            if (key.first < kFirstExcludedVoucher)
                ++keptCommon_;
        }
        if (control) {
            writeControlRow(lines, *control);
        }
    }
}

void VoucherCollection::copyOwnLines(qint64 n) {
    BLines lines(bLevel_, QStringLiteral("FlgT=") + QString::number(n));
    open(lines);
    while (lines.reader.next()) {
        readLine(lines);
        workLines_.setInteger(fields_.tag, n);
        postWorkLine(n);
        // Written after the shares: where it meets a share of its voucher
        // line, the work table no longer holds them in sub-department order.
        if (!ownLinesMeetShares_ && !shared_.isEmpty())
            ownLinesMeetShares_ = shared_.contains(
                {workLines_.asInteger(fields_.number), workLines_.asInteger(fields_.line)});
    }
}

qint64 VoucherCollection::postWorkLine(qint64 n) {
    using store::EngineError;
    try {
        // Returns the new work row id, which collectWholeDataSet keeps so that a control row can
        // update that row later.
        return workLines_.insert();
    } catch (const EngineError& error) {
        // Only a key clash is reworded, as two lines with the same voucher and line number for
        // sub-department n; other errors pass through unchanged.
        if (error.kind() != EngineError::Kind::KeyViolation)
            throw;
        throw EngineError(
            EngineError::Kind::KeyViolation,
            bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                QStringLiteral(
                    "の伝票番号 %1 の %2 行目が、部門 %3 の明細として二つあります"
                    "（同じ伝票番号・行番号の明細が重なっています）。併合処理を中断します。")
                    .arg(workLines_.asString(fields_.number), workLines_.asString(fields_.line))
                    .arg(n));
    }
}

void VoucherCollection::writeControlRow(const BLines& lines, const ControlRow& control) {
    // The control row (tagged 0) sums what the sub-departments received: the
    // B line, as many fields as the work table has, with the sums.
    store::RowWriter& work = workLines_;
    work.copyFields(lines.reader, work.fieldCount());
    work.setInteger(fields_.tag, 0);
    setAmounts(lines, control.debit, control.credit);
    // An existing line tagged 0 is updated in place; otherwise a new line goes in, and
    // control.subDepartment only names the sub-department in a key-clash message.
    if (control.workLine)
        work.update(*control.workLine);
    else
        postWorkLine(control.subDepartment);
}

void VoucherCollection::writeWaitingControlRows() {
    using store::EngineError;
    if (waiting_.empty())
        return;
    BLines lines(bLevel_, {});
    open(lines);
    for (const auto& [key, control] : waiting_) {
        // The line is read again by its row id; if it was deleted from the B level since the first
        // pass, the run stops with NotFound.
        if (!lines.reader.readRow(control.bLine))
            throw EngineError(
                EngineError::Kind::NotFound,
                bLevelPlace(bLevel_, QStringLiteral("denpyou1")) +
                    QStringLiteral(" の伝票番号 %1 の %2 行目が、集計中に消えました。")
                        .arg(key.first)
                        .arg(key.second));
        writeControlRow(lines, control);
    }
    waiting_.clear();
}

VoucherTally collectVouchers(const DepartmentInput& department,
                             const std::function<void(qint64)>& afterEach,
                             const std::function<void()>& meanwhile) {
    VoucherCollection collection(department.bLevel, department.work);
    collection.emptyWorkLines();
    collection.collect(department.subDepartments, afterEach, meanwhile);
    return {collection.keptCommonLines(), collection.lastShares(),
            collection.inSubDepartmentOrder()};
}

} // namespace marubo
