/*
 * Sums an A level's amounts per account code and department number for several measures at once,
 * in exact integers. summarizeEach makes one LinePass over denpyou1 and, when a measure reads the
 * account masters, one MasterPass over Mkamoku. Each pass gives codes and numbers slots
 * (AccountSlots, NumberSlots) and adds amounts into SideSums. build then turns a measure's sides
 * into a Summary with sorted columns and rows, cells and overflow-checked totals. A problem that
 * spoils one measure is kept as text in SideSums::failure or SummaryOutcome::failure rather than
 * thrown, and summarize throws the first such text.
 */
#include "ConsolidatedSums.h"

#include "ALevelBooks.h"
#include "StoredValues.h"
#include "util/UserError.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace marubo {

QString SummaryColumn::title() const {
    return QStringLiteral("%1:%2").arg(number).arg(name);
}

qsizetype Summary::columnOf(qint64 number) const {
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (columns[c].number == number)
            return c;
    return -1;
}

namespace {

// Progress is reported once every 65536 (2^16) lines, not on each line, and only by LinePass.
constexpr qint64 kProgressEvery = 1 << 16;

// The accounts one side of a pass meets, by the bytes of their code. Slot 0
// is for rows without a code (NULL or empty). Codes of up to 7 bytes (all
// the package's) are found by a number made of their bytes, without hashing
// text; longer ones by their text.
class AccountSlots {
public:
    // Slot 0 is taken at once by an empty code, so every real code gets a slot of 1 or more and
    // code(0) is empty.
    AccountSlots() { codes_.emplace_back(); }

    // Returns the code's slot. A code not met before gets the next index of codes_ and is indexed
    // by its short key when it has 1 to 7 bytes, or by its text when it is longer.
    int slotOf(const unsigned char* text, int bytes) {
        if (!text || bytes == 0)
            return 0;
        const char* chars = reinterpret_cast<const char*>(text);
        const int known = find(chars, size_t(bytes));
        if (known >= 0)
            return known;
        const int slot = int(codes_.size());
        codes_.emplace_back(chars, size_t(bytes));
        if (bytes < 8)
            short_.emplace(shortKey(chars, size_t(bytes)), slot);
        else
            long_.emplace(codes_.back(), slot);
        return slot;
    }
    int count() const { return int(codes_.size()); }
    const std::string& code(int slot) const { return codes_[size_t(slot)]; }
    // The slot of a code, or -1 when the side never met it.
    int find(const std::string& code) const {
        return code.empty() ? -1 : find(code.data(), code.size());
    }

private:
    // Puts the byte count into the top byte of the number, then copies the code's bytes over the
    // start of it; the result is the key used in short_.
    static quint64 shortKey(const char* text, size_t bytes) {
        quint64 key = quint64(bytes) << 56;
        memcpy(&key, text, bytes);
        return key;
    }
    // Finds a code without building a std::string: a short code through its packed number, a long
    // one through a string_view, which the transparent Hash with std::equal_to<> lets long_
    // accept.
    int find(const char* text, size_t bytes) const {
        if (bytes < 8) {
            const auto found = short_.find(shortKey(text, bytes));
            return found == short_.end() ? -1 : found->second;
        }
        const auto found = long_.find(std::string_view(text, bytes));
        return found == long_.end() ? -1 : found->second;
    }
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<quint64, int> short_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> long_;
    std::vector<std::string> codes_;
};

// The department numbers a pass meets, in the order met.
class NumberSlots {
public:
    // Checks the slot returned last before the map, so a run of rows with the same number needs no
    // lookup; a new number gets the next slot, so slots follow the order in which numbers are
    // first met.
    int slotOf(qint64 number) {
        if (lastSlot_ >= 0 && number == numbers_[size_t(lastSlot_)])
            return lastSlot_;
        auto found = slots_.find(number);
        if (found == slots_.end()) {
            found = slots_.emplace(number, int(numbers_.size())).first;
            numbers_.push_back(number);
        }
        lastSlot_ = found->second;
        return lastSlot_;
    }
    const std::vector<qint64>& numbers() const { return numbers_; }

private:
    std::unordered_map<qint64, int> slots_;
    std::vector<qint64> numbers_;
    int lastSlot_ = -1;
};

// One summed field of a pass: per department slot, per account slot.
class SideSums {
public:
    AccountSlots accounts;
    // Why the field cannot be summed (a value that is not an amount, a sum
    // out of range); empty while it can. Spoils only the measures reading it.
    QString failure;

    // False when the sum would leave the range of amounts.
    bool add(int column, int account, qint64 amount) {
        if (size_t(column) >= sums_.size())
            sums_.resize(size_t(column) + 1);
        std::vector<qint64>& sums = sums_[size_t(column)];
        if (size_t(account) >= sums.size())
            sums.resize(size_t(accounts.count()), 0);
        return !__builtin_add_overflow(sums[size_t(account)], amount, &sums[size_t(account)]);
    }
    // An account of -1 (never met by this side), a column never added to, or an account past a
    // column's vector each read as 0.
    qint64 sum(int column, int account) const {
        if (account < 0 || size_t(column) >= sums_.size())
            return 0;
        const std::vector<qint64>& sums = sums_[size_t(column)];
        return size_t(account) < sums.size() ? sums[size_t(account)] : 0;
    }

private:
    std::vector<std::vector<qint64>> sums_;
};

// A side taken into a measure: added, or subtracted (the credit of 差引).
struct SideTerm {
    const SideSums* sums;
    bool subtracted;
};

QString overflowText(SummaryMeasure measure, const QString& account, const QString& where) {
    return sumOutOfRangeText(measure, QStringLiteral("%1、%2").arg(account, where));
}

QString accountText(const std::string& code) {
    return code.empty() ? QStringLiteral("科目コードなし")
                        : QStringLiteral("科目 %1").arg(QString::fromUtf8(code));
}

// The message of the UserError `report` throws, to keep instead of throwing.
template <class Report> QString failureOf(Report&& report) {
    // Only a UserError is turned into text; any other exception, SummaryCancelled among them, goes
    // on to the caller.
    try {
        report();
    } catch (const UserError& error) {
        return error.message();
    }
    return {};
}

// Adds with the overflow check, naming the cell in the message.
qint64 checkedAdd(qint64 sum, qint64 amount, bool subtracted, SummaryMeasure measure,
                  const std::string& code, const QString& where) {
    qint64 result;
    // A subtracted term takes the amount away from the sum, as the credit side does in the
    // difference measure; either kind of overflow throws a UserError naming the measure, the
    // account and the cell.
    if (subtracted ? __builtin_sub_overflow(sum, amount, &result)
                   : __builtin_add_overflow(sum, amount, &result))
        throw UserError(overflowText(measure, accountText(code), where));
    return result;
}

// `lineCodes`: the accounts the voucher lines name, so that every measure lists
// the same accounts, whether or not it has a figure for them.
Summary build(ALevelBooks& books, SummaryMeasure measure, const NumberSlots& numbers,
              const QList<SideTerm>& sides, const QList<const AccountSlots*>& lineCodes,
              qint64 rowsRead) {
    Summary summary;
    summary.measure = measure;
    summary.folder = books.folder();
    summary.rowsRead = rowsRead;

    // Columns by number; each keeps the pass's slot of its number.
    std::map<qint64, int> slotOfNumber;
    // std::map orders numbers ascending, so columns come out by number, and columnSlots[c] keeps
    // the pass's slot for column c. For example, numbers met as 3, 0, 1 (slots 0, 1, 2) give
    // columns 0, 1, 3 with slots 1, 2, 0.
    for (size_t slot = 0; slot < numbers.numbers().size(); ++slot)
        slotOfNumber.emplace(numbers.numbers()[slot], int(slot));
    std::vector<int> columnSlots;
    for (const auto& [number, slot] : slotOfNumber) {
        const NamedDepartment named = books.department(number);
        summary.columns << SummaryColumn{number, named.name, named.folder, named.listed};
        columnSlots.push_back(slot);
    }
    const qsizetype columnCount = summary.columns.size();

    // Accounts by the bytes of their code, as SQLite orders text.
    std::map<std::string, bool> codes; // code → has a name in the masters
    // A master row without a code adds to the row without a code (slot 0).
    for (auto name = books.accountNames().cbegin(); name != books.accountNames().cend(); ++name)
        if (!name.key().isEmpty())
            codes.emplace(name.key().toStdString(), true);
    // Codes that any side met, or that either side of the lines named, come after the master
    // codes; emplace keeps the first entry, so a master code stays marked true.
    for (const SideTerm& side : sides)
        for (int slot = 1; slot < side.sums->accounts.count(); ++slot)
            codes.emplace(side.sums->accounts.code(slot), false);
    for (const AccountSlots* named : lineCodes)
        for (int slot = 1; slot < named->count(); ++slot)
            codes.emplace(named->code(slot), false);

    // A side that never met the code (find gives -1) adds nothing, and the row without a code
    // reads slot 0 of each side. Only the row without a code is dropped when all its cells are 0;
    // a coded row is kept even when it is empty.
    auto addRow = [&](const std::string& code, bool hasCode) -> bool {
        std::vector<qint64> row(size_t(columnCount), 0);
        bool anyNonZero = false;
        for (const SideTerm& side : sides) {
            const int account = hasCode ? side.sums->accounts.find(code) : 0;
            if (account < 0)
                continue;
            for (qsizetype c = 0; c < columnCount; ++c) {
                const qint64 amount = side.sums->sum(columnSlots[size_t(c)], account);
                row[size_t(c)] = checkedAdd(row[size_t(c)], amount, side.subtracted, measure, code,
                                            summary.columns[c].title());
            }
        }
        for (qint64 value : row)
            anyNonZero = anyNonZero || value != 0;
        if (!hasCode && !anyNonZero)
            return false;
        const QByteArray bytes = QByteArray::fromStdString(code);
        summary.accounts << SummaryAccount{hasCode, QString::fromUtf8(bytes),
                                           hasCode ? books.accountNames().value(bytes)
                                                   : QStringLiteral("（科目コードなし）")};
        // Cells go in row by row, in the order rows are added, which matches Summary::cell's index
        // of account × columns + column.
        summary.cells.insert(summary.cells.end(), row.begin(), row.end());
        return true;
    };
    addRow({}, false);
    for (const auto& [code, named] : codes)
        addRow(code, true);

    // Totals use the same overflow check. A total out of range throws a UserError naming 合計, which
    // fails only this measure because summarizeEach runs build inside failureOf.
    summary.rowTotals.assign(size_t(summary.accounts.size()), 0);
    summary.columnTotals.assign(size_t(columnCount), 0);
    for (qsizetype a = 0; a < summary.accounts.size(); ++a) {
        const std::string code = summary.accounts[a].code.toStdString();
        for (qsizetype c = 0; c < columnCount; ++c) {
            const qint64 value = summary.cell(a, c);
            summary.rowTotals[size_t(a)] = checkedAdd(summary.rowTotals[size_t(a)], value, false,
                                                      measure, code, QStringLiteral("合計"));
            summary.columnTotals[size_t(c)] =
                checkedAdd(summary.columnTotals[size_t(c)], value, false, measure,
                           QStringLiteral("合計").toStdString(), summary.columns[c].title());
        }
        summary.total = checkedAdd(summary.total, summary.rowTotals[size_t(a)], false, measure,
                                   QStringLiteral("合計").toStdString(), QStringLiteral("合計"));
    }
    return summary;
}

// A false return throws SummaryCancelled, which no failureOf catches, so it ends summarizeEach;
// when there is no callback, nothing is checked.
void reportProgress(const SummaryProgress& progress, qint64 done, qint64 estimate) {
    if (progress && !progress(done, estimate))
        throw SummaryCancelled();
}

// The largest rowid stands in for the line count in the progress estimate; a query that yields no
// row gives 0.
qint64 largestRowid(store::SqliteDb& db, const QString& table) {
    store::SqliteStatement last(db, QStringLiteral("SELECT max(rowid) FROM %1").arg(table));
    return last.step() ? last.columnInt64(0) : 0;
}

// The pass over the voucher lines: the debit side (Lcode, Lkingaku) and the
// credit side (Rcode, Rkingaku). The codes of both sides are always gathered
// (every measure lists them); the amounts of a side only when asked for, and
// only until the side fails.
struct LinePass {
    NumberSlots numbers;
    SideSums debit;
    SideSums credit;
    qint64 rows = 0;

    void run(ALevelBooks& books, bool withDebit, bool withCredit, const SummaryProgress& progress) {
        // The columns are 0 rowid, 1 FlgT, 2 Lcode, 3 Rcode, then Lkingaku when debit is summed
        // and Rkingaku after it. With credit alone, Rkingaku sits at 4; with both sides, at 5.
        QString fields = QStringLiteral("rowid, FlgT, Lcode, Rcode");
        if (withDebit)
            fields += QStringLiteral(", Lkingaku");
        if (withCredit)
            fields += QStringLiteral(", Rkingaku");
        const qint64 estimate = progress ? largestRowid(books.db(), QStringLiteral("denpyou1")) : 0;
        store::SqliteStatement lines(books.db(),
                                     QStringLiteral("SELECT %1 FROM denpyou1").arg(fields),
                                     QStringLiteral("A階層の伝票明細（denpyou1）を読めません。"));
        sqlite3_stmt* row = lines.handle();
        const int creditAmountAt = withDebit ? 5 : 4;
        while (lines.step()) {
            // Both codes of every row get slots even when neither side is summed, so each side's
            // AccountSlots lists every code the lines name.
            const int debitAccount =
                debit.accounts.slotOf(sqlite3_column_text(row, 2), sqlite3_column_bytes(row, 2));
            const int creditAccount =
                credit.accounts.slotOf(sqlite3_column_text(row, 3), sqlite3_column_bytes(row, 3));
            // A side stops being summed at its first failure, but later rows still gather its
            // codes.
            const bool summingDebit = withDebit && debit.failure.isEmpty();
            const bool summingCredit = withCredit && credit.failure.isEmpty();
            if (summingDebit || summingCredit) {
                qint64 number;
                if (!storedNumber(row, 1, number)) {
                    // Both sides are summed by department.
                    const QString failure = failureOf([&] {
                        books.badLineValue(sqlite3_column_int64(row, 0), QStringLiteral("FlgT"),
                                           kNumberKind);
                    });
                    debit.failure = credit.failure = failure;
                } else {
                    // The department slot comes from a valid FlgT and is shared by both sides, so
                    // debit and credit sums use the same columns.
                    const int column = numbers.slotOf(number);
                    if (summingDebit)
                        addSide(books, debit, row, debitAccount, 4, column,
                                QStringLiteral("Lkingaku"), SummaryMeasure::Debit);
                    if (summingCredit)
                        addSide(books, credit, row, creditAccount, creditAmountAt, column,
                                QStringLiteral("Rkingaku"), SummaryMeasure::Credit);
                }
            }
            if (++rows % kProgressEvery == 0)
                reportProgress(progress, rows, estimate);
        }
    }

private:
    // A bad stored amount or an overflowing sum sets the side's failure; the overflow text names
    // the account code and the department's name.
    void addSide(ALevelBooks& books, SideSums& side, sqlite3_stmt* row, int account, int amountAt,
                 int column, const QString& amountField, SummaryMeasure measure) {
        qint64 amount;
        if (!storedAmount(row, amountAt, amount))
            side.failure = failureOf([&] {
                books.badLineValue(sqlite3_column_int64(row, 0), amountField, kAmountKind);
            });
        else if (!side.add(column, account, amount))
            side.failure = overflowText(measure, accountText(side.accounts.code(account)),
                                        books.department(numbers.numbers()[size_t(column)]).name);
    }
};

// The pass over Mkamoku for the master measures asked for; a measure whose
// field is missing or holds a bad value fails alone.
struct MasterPass {
    NumberSlots numbers;
    std::map<SummaryMeasure, SideSums> sums;
    qint64 rows = 0;

    // The amount of read[m] is column 3 + m. A measure whose field the A level lacks fails before
    // the query, and when no field is readable, no query runs.
    void run(ALevelBooks& books, const QList<SummaryMeasure>& measures) {
        QStringList fields{QStringLiteral("rowid"), QStringLiteral("B_ID"), QStringLiteral("code")};
        QList<SummaryMeasure> read;
        for (SummaryMeasure measure : measures) {
            if (books.accountFieldExists(masterField(measure))) {
                fields << QStringLiteral("\"%1\"").arg(masterField(measure));
                read << measure;
            } else {
                sums[measure].failure = QStringLiteral("A階層の科目（Mkamoku）に「%1」の項目が"
                                                       "ありません（古い版のデータです）。")
                                            .arg(masterField(measure));
            }
        }
        if (read.isEmpty())
            return;
        store::SqliteStatement accounts(
            books.db(), QStringLiteral("SELECT %1 FROM Mkamoku").arg(fields.join(u',')),
            QStringLiteral("A階層の科目（Mkamoku）を読めません。"));
        sqlite3_stmt* row = accounts.handle();
        while (accounts.step()) {
            ++rows;
            const qint64 rowid = sqlite3_column_int64(row, 0);
            qint64 number = 0;
            // B_ID is read once per row. When it is bad, every measure not yet failed fails on
            // this row, since none of them can place the amount in a column.
            const bool numbered = storedNumber(row, 1, number);
            const int column = numbered ? numbers.slotOf(number) : -1;
            for (qsizetype m = 0; m < read.size(); ++m) {
                SideSums& side = sums[read[m]];
                if (!side.failure.isEmpty())
                    continue;
                qint64 amount;
                if (!numbered) {
                    side.failure = failureOf(
                        [&] { books.badAccountValue(rowid, QStringLiteral("B_ID"), kNumberKind); });
                } else if (!storedAmount(row, int(3 + m), amount)) {
                    side.failure = failureOf(
                        [&] { books.badAccountValue(rowid, masterField(read[m]), kAmountKind); });
                } else {
                    const int account = side.accounts.slotOf(sqlite3_column_text(row, 2),
                                                             sqlite3_column_bytes(row, 2));
                    if (!side.add(column, account, amount))
                        side.failure =
                            overflowText(read[m], accountText(side.accounts.code(account)),
                                         books.department(number).name);
                }
            }
        }
    }
};

} // namespace

QList<SummaryOutcome> summarizeEach(ALevelBooks& books, const QList<SummaryMeasure>& measures,
                                    const SummaryProgress& progress) {
    const ALevelBooks::Snapshot snapshot(books);
    bool debit = false, credit = false;
    QList<SummaryMeasure> masters;
    for (SummaryMeasure measure : measures) {
        // Difference needs both line sides. masters takes each measure that reads no lines only
        // once, even when measures repeats it.
        debit = debit || measure == SummaryMeasure::Debit || measure == SummaryMeasure::Difference;
        credit =
            credit || measure == SummaryMeasure::Credit || measure == SummaryMeasure::Difference;
        if (!readsLines(measure) && !masters.contains(measure))
            masters << measure;
    }
    books.accountNames();
    books.department(0);
    // One pass over the lines for every measure: the accounts that only lines
    // name are listed under the master measures too.
    LinePass lines;
    // The line pass runs even when no line measure is asked for, because every measure lists the
    // codes the lines name; a UserError or SummaryCancelled from it leaves summarizeEach.
    lines.run(books, debit, credit, progress);
    MasterPass master;
    if (!masters.isEmpty()) {
        // A UserError from reading Mkamoku gives every master measure the same failure text, while
        // the line measures go on.
        const QString unread = failureOf([&] { master.run(books, masters); });
        if (!unread.isEmpty())
            for (SummaryMeasure measure : masters)
                master.sums[measure].failure = unread;
    }

    const QList<const AccountSlots*> lineCodes{&lines.debit.accounts, &lines.credit.accounts};
    QList<SummaryOutcome> result;
    for (SummaryMeasure measure : measures) {
        QList<SideTerm> sides;
        switch (measure) {
        case SummaryMeasure::Debit:
            sides = {{&lines.debit, false}};
            break;
        case SummaryMeasure::Credit:
            sides = {{&lines.credit, false}};
            break;
        case SummaryMeasure::Difference:
            sides = {{&lines.debit, false}, {&lines.credit, true}};
            break;
        default:
            // operator[] yields an empty SideSums when the master pass never touched the measure,
            // for example when Mkamoku has no row; build then gives a summary without columns.
            sides = {{&master.sums[measure], false}};
            break;
        }
        SummaryOutcome outcome{measure, {}, {}};
        // The first failing side gives the text; for Difference, the debit side is checked before
        // the credit side.
        for (const SideTerm& side : sides)
            if (outcome.failure.isEmpty())
                outcome.failure = side.sums->failure;
        if (outcome.failure.isEmpty())
            outcome.failure = failureOf([&] {
                outcome.summary =
                    build(books, measure, readsLines(measure) ? lines.numbers : master.numbers,
                          sides, lineCodes, readsLines(measure) ? lines.rows : master.rows);
            });
        result << outcome;
    }
    return result;
}

QList<Summary> summarize(ALevelBooks& books, const QList<SummaryMeasure>& measures,
                         const SummaryProgress& progress) {
    QList<Summary> result;
    // Outcomes come in the order of measures, so the UserError carries the failure of the earliest
    // measure without a summary.
    for (const SummaryOutcome& outcome : summarizeEach(books, measures, progress)) {
        if (!outcome.summary)
            throw UserError(outcome.failure);
        result << *outcome.summary;
    }
    return result;
}

Summary summarize(ALevelBooks& books, SummaryMeasure measure, const SummaryProgress& progress) {
    return summarize(books, QList<SummaryMeasure>{measure}, progress).first();
}

} // namespace marubo
