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

constexpr qint64 kProgressEvery = 1 << 16;

// The accounts one side of a pass meets, by the bytes of their code. Slot 0
// is for rows without a code (NULL or empty). Codes of up to 7 bytes (all
// the package's) are found by a number made of their bytes, without hashing
// text; longer ones by their text.
class AccountSlots {
public:
    AccountSlots() { codes_.emplace_back(); }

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
    static quint64 shortKey(const char* text, size_t bytes) {
        quint64 key = quint64(bytes) << 56;
        memcpy(&key, text, bytes);
        return key;
    }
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

    // False when the sum would leave the range of amounts.
    bool add(int column, int account, qint64 amount) {
        if (size_t(column) >= sums_.size())
            sums_.resize(size_t(column) + 1);
        std::vector<qint64>& sums = sums_[size_t(column)];
        if (size_t(account) >= sums.size())
            sums.resize(size_t(accounts.count()), 0);
        return !__builtin_add_overflow(sums[size_t(account)], amount, &sums[size_t(account)]);
    }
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

[[noreturn]] void overflow(SummaryMeasure measure, const QString& account, const QString& where) {
    throw UserError(sumOutOfRangeText(measure, QStringLiteral("%1、%2").arg(account, where)));
}

QString accountText(const std::string& code) {
    return code.empty() ? QStringLiteral("科目コードなし")
                        : QStringLiteral("科目 %1").arg(QString::fromUtf8(code));
}

// Adds with the overflow check, naming the cell in the message.
qint64 checkedAdd(qint64 sum, qint64 amount, bool subtracted, SummaryMeasure measure,
                  const std::string& code, const QString& where) {
    qint64 result;
    if (subtracted ? __builtin_sub_overflow(sum, amount, &result)
                   : __builtin_add_overflow(sum, amount, &result))
        overflow(measure, accountText(code), where);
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
    for (auto name = books.accountNames().cbegin(); name != books.accountNames().cend(); ++name)
        codes.emplace(name.key().toStdString(), true);
    for (const SideTerm& side : sides)
        for (int slot = 1; slot < side.sums->accounts.count(); ++slot)
            codes.emplace(side.sums->accounts.code(slot), false);
    for (const AccountSlots* named : lineCodes)
        for (int slot = 1; slot < named->count(); ++slot)
            codes.emplace(named->code(slot), false);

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
        summary.cells.insert(summary.cells.end(), row.begin(), row.end());
        return true;
    };
    addRow({}, false);
    for (const auto& [code, named] : codes)
        addRow(code, true);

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

void reportProgress(const SummaryProgress& progress, qint64 done, qint64 estimate) {
    if (progress && !progress(done, estimate))
        throw SummaryCancelled();
}

qint64 largestRowid(store::SqliteDb& db, const QString& table) {
    store::SqliteStatement last(db, QStringLiteral("SELECT max(rowid) FROM %1").arg(table));
    return last.step() ? last.columnInt64(0) : 0;
}

// The pass over the voucher lines: the debit side (Lcode, Lkingaku) and the
// credit side (Rcode, Rkingaku). The codes of both sides are always gathered
// (every measure lists them); the amounts of a side only when asked for.
struct LinePass {
    NumberSlots numbers;
    SideSums debit;
    SideSums credit;
    qint64 rows = 0;

    void run(ALevelBooks& books, bool withDebit, bool withCredit, const SummaryProgress& progress) {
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
        const bool summing = withDebit || withCredit;
        const int creditAmountAt = withDebit ? 5 : 4;
        while (lines.step()) {
            const int debitAccount =
                debit.accounts.slotOf(sqlite3_column_text(row, 2), sqlite3_column_bytes(row, 2));
            const int creditAccount =
                credit.accounts.slotOf(sqlite3_column_text(row, 3), sqlite3_column_bytes(row, 3));
            if (summing) {
                qint64 number;
                if (!storedNumber(row, 1, number))
                    books.badLineValue(sqlite3_column_int64(row, 0), QStringLiteral("FlgT"),
                                       kNumberKind);
                const int column = numbers.slotOf(number);
                if (withDebit)
                    addSide(books, debit, row, debitAccount, 4, column, QStringLiteral("Lkingaku"),
                            SummaryMeasure::Debit);
                if (withCredit)
                    addSide(books, credit, row, creditAccount, creditAmountAt, column,
                            QStringLiteral("Rkingaku"), SummaryMeasure::Credit);
            }
            if (++rows % kProgressEvery == 0)
                reportProgress(progress, rows, estimate);
        }
    }

private:
    void addSide(ALevelBooks& books, SideSums& side, sqlite3_stmt* row, int account, int amountAt,
                 int column, const QString& amountField, SummaryMeasure measure) {
        qint64 amount;
        if (!storedAmount(row, amountAt, amount))
            books.badLineValue(sqlite3_column_int64(row, 0), amountField, kAmountKind);
        if (!side.add(column, account, amount))
            overflow(measure, accountText(side.accounts.code(account)),
                     books.department(numbers.numbers()[size_t(column)]).name);
    }
};

// The pass over Mkamoku for the master measures asked for.
struct MasterPass {
    NumberSlots numbers;
    std::map<SummaryMeasure, SideSums> sums;
    qint64 rows = 0;

    void run(ALevelBooks& books, const QList<SummaryMeasure>& measures) {
        QStringList fields{QStringLiteral("rowid"), QStringLiteral("B_ID"), QStringLiteral("code")};
        for (SummaryMeasure measure : measures) {
            if (!books.accountFieldExists(masterField(measure)))
                throw UserError(QStringLiteral("A階層の科目（Mkamoku）に「%1」の項目がありません"
                                               "（古い版のデータです）。")
                                    .arg(masterField(measure)));
            fields << QStringLiteral("\"%1\"").arg(masterField(measure));
            sums[measure];
        }
        store::SqliteStatement accounts(
            books.db(), QStringLiteral("SELECT %1 FROM Mkamoku").arg(fields.join(u',')),
            QStringLiteral("A階層の科目（Mkamoku）を読めません。"));
        sqlite3_stmt* row = accounts.handle();
        while (accounts.step()) {
            ++rows;
            qint64 number;
            if (!storedNumber(row, 1, number))
                books.badAccountValue(sqlite3_column_int64(row, 0), QStringLiteral("B_ID"),
                                      kNumberKind);
            const int column = numbers.slotOf(number);
            for (qsizetype m = 0; m < measures.size(); ++m) {
                SideSums& side = sums[measures[m]];
                qint64 amount;
                if (!storedAmount(row, int(3 + m), amount))
                    books.badAccountValue(sqlite3_column_int64(row, 0), masterField(measures[m]),
                                          kAmountKind);
                const int account =
                    side.accounts.slotOf(sqlite3_column_text(row, 2), sqlite3_column_bytes(row, 2));
                if (!side.add(column, account, amount))
                    overflow(measures[m], accountText(side.accounts.code(account)),
                             books.department(number).name);
            }
        }
    }
};

} // namespace

QList<Summary> summarize(ALevelBooks& books, const QList<SummaryMeasure>& measures,
                         const SummaryProgress& progress) {
    const ALevelBooks::Snapshot snapshot(books);
    bool debit = false, credit = false;
    QList<SummaryMeasure> masters;
    for (SummaryMeasure measure : measures) {
        debit = debit || measure == SummaryMeasure::Debit || measure == SummaryMeasure::Difference;
        credit =
            credit || measure == SummaryMeasure::Credit || measure == SummaryMeasure::Difference;
        if (!readsLines(measure) && !masters.contains(measure))
            masters << measure;
    }
    books.accountNames();
    books.department(0);
    // The lines are read even for the master measures alone: the accounts
    // that only lines name are listed under every measure.
    LinePass lines;
    lines.run(books, debit, credit, progress);
    MasterPass master;
    if (!masters.isEmpty())
        master.run(books, masters);

    const QList<const AccountSlots*> lineCodes{&lines.debit.accounts, &lines.credit.accounts};
    QList<Summary> result;
    for (SummaryMeasure measure : measures) {
        switch (measure) {
        case SummaryMeasure::Debit:
            result << build(books, measure, lines.numbers, {{&lines.debit, false}}, lineCodes,
                            lines.rows);
            break;
        case SummaryMeasure::Credit:
            result << build(books, measure, lines.numbers, {{&lines.credit, false}}, lineCodes,
                            lines.rows);
            break;
        case SummaryMeasure::Difference:
            result << build(books, measure, lines.numbers,
                            {{&lines.debit, false}, {&lines.credit, true}}, lineCodes, lines.rows);
            break;
        default:
            result << build(books, measure, master.numbers, {{&master.sums[measure], false}},
                            lineCodes, master.rows);
            break;
        }
    }
    return result;
}

Summary summarize(ALevelBooks& books, SummaryMeasure measure, const SummaryProgress& progress) {
    return summarize(books, QList<SummaryMeasure>{measure}, progress).first();
}

} // namespace marubo
