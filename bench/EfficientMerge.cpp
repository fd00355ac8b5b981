/*
 * Rebuilds each department's part of an A level by SQL over one connection. The work folder's
 * database is main and the A level is attached as a. For each department folder listed in a.BUMON,
 * the B level is attached as b. A first transaction rebuilds the work tables from b: common lines
 * are shared out by allocation ratios, own lines are copied, account totals are summed, and the
 * lines left out are counted. A second transaction, after b is detached, deletes that department's
 * rows in the A level and copies in the work accounts and the renumbered, folded vouchers.
 */
#include "EfficientMerge.h"

#include "PlainSqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

namespace {

// Vouchers numbered at or above this are not written to the A level; linesNotCarried counts them
// in its first figure.
constexpr qint64 kFirstExcludedVoucher = 1000000;

// The field order of every line statement here. Column values are indexes into this list, and a
// field's bind position is its index + 1.
const QStringList kLineFields{"SNo",    "Sub_No",   "hizuke",   "Lcode",    "Rcode",    "LHcode",
                              "RHcode", "Lkingaku", "Rkingaku", "tekiyou1", "tekiyou2", "LflgS",
                              "RflgS",  "FlgT",     "FlgU",     "FlgV",     "FlgW"};
enum Column {
    kSNo = 0,
    kSubNo = 1,
    kLcode = 3,
    kRcode = 4,
    kDebit = 7,
    kCredit = 8,
    kFlgT = 13,
    kFlgW = 16
};

// Account amounts that are summed over the selected sub-departments.
const QStringList kSummed{"当初予算", "補正額１", "補正額２",   "補正額３",   "補正額４",
                          "補正額５", "予算",     "前年度予算", "予算増減額", "期首繰越",
                          "前残高",   "借方",     "貸方",       "残高",       "残高合計",
                          "差異",     "比",       "次年度予算"};
// Fields that copyAccounts writes as NULL in the A level.
const QStringList kCleared{"前残高", "借方", "貸方", "残高", "残高合計", "差異", "比"};
const QStringList kFlagsCopied{"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgG", "FlgH"};

// Quotes and joins names, for example {"code", "FlgA"} gives "code", "FlgA"; a prefix goes before
// each quote.
QString columns(const QStringList& names, const QString& prefix = {}) {
    QStringList list;
    for (const QString& name : names)
        list << prefix + QLatin1Char('"') + name + QLatin1Char('"');
    return list.join(QStringLiteral(", "));
}

// For example, a count of 3 gives "?1, ?2, ?3"; a count of 0 gives an empty string.
QString parameters(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 1; i <= count; ++i)
        marks << QStringLiteral("?%1").arg(i);
    return marks.join(QStringLiteral(", "));
}

// Binds each field read into the same position of the target. Both statements must list their
// fields in kLineFields order.
void bindAll(sqlite3_stmt* target, sqlite3_stmt* source) {
    for (int i = 0; i < int(kLineFields.size()); ++i)
        sqlite3_bind_value(target, i + 1, sqlite3_column_value(source, i));
}

// The reset lets the statement run again. Its bindings survive the reset, so callers rebind only
// the fields that change.
void run(Statement& statement) {
    statement.step();
    statement.reset();
}

// ---- allocation ----

using Ratios = std::vector<qint64>;

// Ratio × base / 1000 in ten-thousandths, truncated toward zero to whole
// units, for every column; the remainder to the first largest positive ratio.
std::vector<qint64> shares(qint64 base, const Ratios& ratios) {
    // The product of a ratio and an amount in ten-thousandths can pass 64 bits.
    __extension__ typedef __int128 Wide;
    // Indexed by sub-department number, so entry 0 stays 0 and ratios[u-1] fills entry u.
    std::vector<qint64> out(ratios.size() + 1, 0);
    qint64 sum = 0, largest = 0;
    size_t receiver = 0;
    for (size_t u = 1; u <= ratios.size(); ++u) {
        // For example, a base of 100 units is 1,000,000. Ratios 333, 333 and 334 each give 33
        // units (330,000), which sums to 990,000. The first largest ratio, 334, then takes the
        // remaining 10,000, so the shares are 33, 33 and 34 units.
        out[u] = qint64(Wide(ratios[u - 1]) * base / 10000000 * 10000);
        sum += out[u];
        if (ratios[u - 1] > largest) {
            largest = ratios[u - 1];
            receiver = u;
        }
    }
    // When no ratio is positive, nobody receives the remainder and the shares may sum to less than
    // the base.
    if (receiver != 0)
        out[receiver] += base - sum;
    return out;
}

// A sub-department number past the table receives nothing.
qint64 entry(const std::vector<qint64>& table, qint64 n) {
    return n < qint64(table.size()) ? table[size_t(n)] : 0;
}

QHash<QByteArray, Ratios> allocationRows(sqlite3* db) {
    QHash<QByteArray, Ratios> rows;
    // Column 0 repeats the code ahead of the table's own columns.
    Statement read(db, QStringLiteral("SELECT kamoku_CD, * FROM b.anbunwari ORDER BY kamoku_CD"));
    while (read.step()) {
        const QByteArray code(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)),
                              sqlite3_column_bytes(read, 0));
        // Only the first row of each code counts; later duplicates are skipped.
        if (rows.contains(code))
            continue;
        Ratios ratios;
        // Ratios start after the repeated code and the table's first six columns, each rounded to
        // a whole number.
        for (int c = 1 + 6; c < sqlite3_column_count(read); ++c)
            ratios.push_back(qint64(std::nearbyint(sqlite3_column_double(read, c))));
        rows.insert(code, ratios);
    }
    return rows;
}

// ---- the work folder ----

// The common lines, each read once and shared out to every selected
// sub-department; returns how many (numbered below 1000000) someone received.
qint64 shareCommonLines(sqlite3* db, const QList<qint64>& selected) {
    const QHash<QByteArray, Ratios> allocations = allocationRows(db);
    const auto ratiosOf = [&](sqlite3_stmt* line, int column) -> const Ratios* {
        // The lookup wraps the column's bytes without copying them, so it is valid only while the
        // statement stays on that row.
        const auto found = allocations.constFind(QByteArray::fromRawData(
            reinterpret_cast<const char*>(sqlite3_column_text(line, column)),
            sqlite3_column_bytes(line, column)));
        return found == allocations.cend() ? nullptr : &*found;
    };
    Statement common(db, QStringLiteral("SELECT %1 FROM b.denpyou1 WHERE FlgT = 0 "
                                        "ORDER BY SNo, Sub_No")
                             .arg(columns(kLineFields)));
    Statement insert(db, QStringLiteral("INSERT INTO main.denpyou1 (%1) VALUES (%2)")
                             .arg(columns(kLineFields), parameters(kLineFields.size())));
    qint64 kept = 0;
    std::vector<qint64> received(size_t(selected.size()));
    while (common.step()) {
        // Amounts are held as whole ten-thousandths, so the share arithmetic runs in integers.
        const qint64 debit = qint64(std::nearbyint(sqlite3_column_double(common, kDebit) * 1e4));
        const qint64 credit = qint64(std::nearbyint(sqlite3_column_double(common, kCredit) * 1e4));
        const Ratios* byDebit = ratiosOf(common, kLcode);
        const Ratios* byCredit = ratiosOf(common, kRcode);
        const std::vector<qint64> debitShares =
            byDebit ? shares(debit, *byDebit) : std::vector<qint64>();
        // Credit shares are computed once only when the debit account has no ratios; otherwise
        // each sub-department's debit share is reshared below.
        const std::vector<qint64> creditShares =
            byCredit && !byDebit ? shares(credit, *byCredit) : std::vector<qint64>();
        qint64 sumDebit = 0, sumCredit = 0;
        bool any = false;
        bindAll(insert, common);
        for (qsizetype i = 0; i < selected.size(); ++i) {
            const qint64 n = selected[i];
            // When neither account has ratios, every selected sub-department receives the whole
            // line.
            qint64 l = debit, r = credit;
            if (byDebit)
                l = r = entry(debitShares, n);
            if (byCredit)
                l = r = byDebit ? entry(shares(r, *byCredit), n) : entry(creditShares, n);
            // A sub-department whose debit and credit both come to zero gets no line.
            if (l == 0 && r == 0)
                continue;
            // Only shared lines get new amounts and FlgW 0; otherwise the amounts bound from the
            // common line stay.
            if (byDebit || byCredit) {
                sqlite3_bind_double(insert, 1 + kDebit, double(l) / 10000.0);
                sqlite3_bind_double(insert, 1 + kCredit, double(r) / 10000.0);
                sqlite3_bind_int64(insert, 1 + kFlgW, 0);
            }
            sqlite3_bind_int64(insert, 1 + kFlgT, n);
            run(insert);
            sumDebit += l;
            sumCredit += r;
            any = true;
        }
        if (!any)
            continue;
        // The control row: the line tagged 0 with what the sub-departments received.
        bindAll(insert, common);
        sqlite3_bind_int64(insert, 1 + kFlgT, 0);
        sqlite3_bind_double(insert, 1 + kDebit, double(sumDebit) / 10000.0);
        sqlite3_bind_double(insert, 1 + kCredit, double(sumCredit) / 10000.0);
        run(insert);
        // Counts common lines below the excluded numbers that produced a control row;
        // linesNotCarried subtracts this count.
        if (sqlite3_column_int64(common, kSNo) < kFirstExcludedVoucher)
            ++kept;
    }
    return kept;
}

void copyOwnLines(sqlite3* db, const QList<qint64>& selected) {
    Statement copy(db, QStringLiteral("INSERT INTO main.denpyou1 (%1) SELECT %1 FROM b.denpyou1 "
                                      "WHERE FlgT = ?1 ORDER BY SNo, Sub_No")
                           .arg(columns(kLineFields)));
    // Lines come grouped by sub-department in the selection's order, and by number and line within
    // each group.
    for (const qint64 n : selected) {
        sqlite3_bind_int64(copy, 1, n);
        run(copy);
    }
}

// A master's list rows (`list` chooses them) copied into a work table, then
// the amounts summed over the selected sub-departments' rows of `amounts`
// with the same key.
struct Master {
    QString list, amounts, to;
    QStringList listed, keys, summed;
};

// The list rows are copied first, ordered by key. Then each summed field is set to total() over
// the rows of the amounts table whose B_ID is selected and whose key matches. total() yields a
// real, so these sums are stored as reals.
void accountTotals(sqlite3* db, const QString& selectedList, const Master& m) {
    exec(db, QStringLiteral("DELETE FROM main.%1").arg(m.to));
    exec(db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM b.%3 ORDER BY %4")
                 .arg(m.to, columns(m.listed), m.list, columns(m.keys)));
    QStringList totals, match;
    for (const QString& field : m.summed)
        totals << QStringLiteral("total(s.\"%1\")").arg(field);
    for (const QString& key : m.keys)
        match << QStringLiteral("s.\"%1\" = main.%2.\"%1\"").arg(key, m.to);
    const QString rows = QStringLiteral("FROM b.%1 AS s WHERE s.B_ID IN (%2) AND %3")
                             .arg(m.amounts, selectedList, match.join(QStringLiteral(" AND ")));
    // The EXISTS test leaves rows without matching amounts out of the update, so their summed
    // fields keep what the insert left.
    exec(db, QStringLiteral("UPDATE main.%1 SET (%2) = (SELECT %3 %4) WHERE EXISTS (SELECT 1 %4)")
                 .arg(m.to, columns(m.summed), totals.join(QStringLiteral(", ")), rows));
}

void buildAccountTotals(sqlite3* db, const QList<qint64>& selected) {
    QStringList codes;
    for (const qint64 code : selected)
        codes << QString::number(code);
    // An empty selection gives IN (NULL), which matches no row, so no totals are written.
    const QString list = codes.isEmpty() ? QStringLiteral("NULL") : codes.join(u',');
    const QStringList notes{"注記", "注記２"};
    accountTotals(db, list,
                  {"Mkamoku WHERE B_ID = 0",
                   "Mkamoku",
                   "kamoku",
                   QStringList{"code", "科目名"} + kFlagsCopied + notes,
                   {"code"},
                   kSummed + QStringList{"前年実績"}});
    accountTotals(db, list,
                  {"Mkamoku2 WHERE B_ID = 0",
                   "Mkamoku2",
                   "kamoku2",
                   QStringList{"SNo", "科目名"} + kFlagsCopied + QStringList{"code"} + notes,
                   {"SNo"},
                   kSummed});
    accountTotals(db, list,
                  {"hojokamoku",
                   "Mhojokamoku",
                   "hojokamoku",
                   {"kamoku_CD", "hojo_CD", "補助科目名"},
                   {"kamoku_CD", "hojo_CD"},
                   {"期首繰越"}});
}

// Returns five counts from b.denpyou1: lines numbered 1000000 or above, then lines below that
// whose FlgT is NULL, negative, positive but not selected, and common (FlgT 0). A NULL number
// counts as below.
std::array<qint64, 5> linesNotCarried(sqlite3* db, const QList<qint64>& selected, qint64 kept) {
    QStringList codes;
    for (const qint64 code : selected)
        codes << QString::number(code);
    Statement count(
        db, QStringLiteral("SELECT total(SNo >= 1000000), "
                           "total(coalesce(SNo, 0) < 1000000 AND FlgT IS NULL), "
                           "total(coalesce(SNo, 0) < 1000000 AND FlgT < 0), "
                           "total(coalesce(SNo, 0) < 1000000 AND FlgT > 0 AND FlgT NOT IN (%1)), "
                           "total(coalesce(SNo, 0) < 1000000 AND FlgT = 0) FROM b.denpyou1")
                .arg(codes.isEmpty() ? QStringLiteral("NULL") : codes.join(u',')));
    count.step();
    std::array<qint64, 5> counts{};
    for (int i = 0; i < 5; ++i)
        counts[size_t(i)] = sqlite3_column_int64(count, i);
    // Common lines that produced a control row were carried, so they leave the last count.
    counts[4] -= kept;
    return counts;
}

// ---- the A level ----

QStringList accountFields() {
    QStringList body{"科目名", "FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF",
                     "FlgG",   "FlgH", "FlgI", "FlgJ", "FlgK", "FlgL", "FlgAN"};
    return body + kSummed + QStringList{"予算増減額２"};
}

// Inserts into a.<to> with B_ID set to d, writing the kCleared fields as NULL and copying the
// others in key order.
void copyAccounts(sqlite3* db, qint64 d, const QString& from, const QString& to,
                  const QStringList& fields, const QStringList& keys) {
    QStringList values;
    for (const QString& field : fields)
        values << (kCleared.contains(field) ? QStringLiteral("NULL")
                                            : QLatin1Char('"') + field + QLatin1Char('"'));
    exec(db, QStringLiteral("INSERT INTO a.%1 (B_ID, %2) SELECT %3, %4 FROM main.%5 ORDER BY %6")
                 .arg(to, columns(fields))
                 .arg(d)
                 .arg(values.join(QStringLiteral(", ")), from, columns(keys)));
}

qint64 copyVouchers(sqlite3* db, qint64 d) {
    // Control rows (FlgT 0) are left out. Ordering by date first means a number can come back
    // after other numbers.
    Statement read(db, QStringLiteral("SELECT %1 FROM main.denpyou1 WHERE FlgT <> 0 AND "
                                      "SNo < 1000000 ORDER BY hizuke, SNo, Sub_No, FlgT")
                           .arg(columns(kLineFields)));
    Statement insert(db, QStringLiteral("INSERT INTO a.denpyou1 (%1) VALUES (%2)")
                             .arg(columns(kLineFields), parameters(kLineFields.size())));
    const auto whole = [](double amount) { return qint64(std::nearbyint(amount)); };
    qint64 appended = 0, vouchers = 0, lastNumber = 0, lastLine = 0;
    std::vector<qint64> linesOfNumber;
    // The line appended last waits in the statement's bindings until the next
    // line shows whether more is folded into it.
    bool waiting = false, folded = false;
    double debit = 0, credit = 0;
    qint64 wholeDebit = 0, wholeCredit = 0;
    // Writes the waiting line. When lines were folded into it, its debit and credit are replaced
    // by the whole-unit sums.
    const auto flush = [&] {
        if (!waiting)
            return;
        if (folded) {
            sqlite3_bind_double(insert, 1 + kDebit, double(wholeDebit));
            sqlite3_bind_double(insert, 1 + kCredit, double(wholeCredit));
        }
        run(insert);
        waiting = false;
    };
    while (read.step()) {
        const qint64 number = sqlite3_column_int64(read, kSNo);
        const qint64 line = sqlite3_column_int64(read, kSubNo);
        // Consecutive lines with the same number and line (the same line from several
        // sub-departments) fold into the waiting one.
        if (waiting && number == lastNumber && line == lastLine) {
            if (!folded) {
                // On the first fold, the waiting line's own amounts are also rounded to whole
                // units. For example, 10.4 and 20.6 fold to 10 + 21 = 31.
                wholeDebit = whole(debit);
                wholeCredit = whole(credit);
                folded = true;
            }
            wholeDebit += whole(sqlite3_column_double(read, kDebit));
            wholeCredit += whole(sqlite3_column_double(read, kCredit));
            continue;
        }
        flush();
        // A new voucher starts when the number changes, or when a line already seen under this
        // number comes back, as after a different date.
        if (number != lastNumber ||
            std::find(linesOfNumber.begin(), linesOfNumber.end(), line) != linesOfNumber.end()) {
            ++vouchers;
            linesOfNumber.clear();
        }
        linesOfNumber.push_back(line);
        lastNumber = number;
        lastLine = line;
        ++appended;
        bindAll(insert, read);
        // For example, department 3's second voucher becomes number 30002, and FlgT marks the
        // department.
        sqlite3_bind_int64(insert, 1 + kSNo, d * 10000 + vouchers);
        sqlite3_bind_int64(insert, 1 + kFlgT, d);
        debit = sqlite3_column_double(read, kDebit);
        credit = sqlite3_column_double(read, kCredit);
        waiting = true;
        folded = false;
    }
    flush();
    // Counts the rows inserted; folded lines add nothing.
    return appended;
}

} // namespace

QList<ReferenceDepartment> efficientMerge(const QString& aLevelFolder, const QString& workFolder) {
    const DbHandle connection =
        openTables(QDir(workFolder).filePath(QStringLiteral("tables.sqlite")));
    sqlite3* db = connection.get();
    attach(db, QDir(aLevelFolder).filePath(QStringLiteral("tables.sqlite")), "a");
    QStringList folders;
    {
        // Departments are taken in code order, and each one's position in this list becomes its
        // number.
        Statement list(db, QStringLiteral("SELECT Path FROM a.BUMON WHERE code > 0 ORDER BY code"));
        while (list.step())
            folders << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    QList<ReferenceDepartment> results;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString folder = QDir::fromNativeSeparators(folders[i]);
        // A folder that is empty or not a directory is skipped but still uses up its position, so
        // numbers can have gaps.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        ReferenceDepartment& result = results.emplace_back();
        result.number = i + 1;
        attach(db, QDir(folder).filePath(QStringLiteral("tables.sqlite")), "b");
        // One transaction: the work build, and the B level's snapshot.
        exec(db, "BEGIN");
        QList<qint64> selected;
        {
            // The selected sub-departments are the codes flagged by F1 and F11, from 0 up.
            Statement codes(db, QStringLiteral("SELECT code FROM b.Bumon WHERE F1 = 1 AND "
                                               "F11 = 1 AND code >= 0 ORDER BY code"));
            while (codes.step())
                selected << sqlite3_column_int64(codes, 0);
        }
        if (selected.contains(0))
            throw PlainError("the reference does not merge a selected whole data set (code 0)");
        // The work lines are emptied before rebuilding. Both steps that write lines append to
        // main.denpyou1.
        exec(db, "DELETE FROM main.denpyou1");
        const qint64 kept = shareCommonLines(db, selected);
        copyOwnLines(db, selected);
        buildAccountTotals(db, selected);
        result.notCarried = linesNotCarried(db, selected, kept);
        exec(db, "COMMIT");
        exec(db, "DETACH DATABASE b");

        // The second transaction replaces everything tagged with this department's number: account
        // rows by B_ID and voucher lines by FlgT.
        exec(db, "BEGIN");
        for (const char* table : {"Mkamoku", "Mkamoku2", "Mhojokamoku"})
            exec(db, QStringLiteral("DELETE FROM a.%1 WHERE B_ID = %2")
                         .arg(QLatin1String(table))
                         .arg(result.number));
        exec(db, QStringLiteral("DELETE FROM a.denpyou1 WHERE FlgT = %1").arg(result.number));
        copyAccounts(db, result.number, QStringLiteral("kamoku"), QStringLiteral("Mkamoku"),
                     QStringList{"code"} + accountFields() +
                         QStringList{"前年実績", "差異２", "実績比", "注記２", "注記"},
                     {"code"});
        copyAccounts(db, result.number, QStringLiteral("kamoku2"), QStringLiteral("Mkamoku2"),
                     QStringList{"SNo"} + accountFields() + QStringList{"注記", "注記２", "code"},
                     {"SNo"});
        copyAccounts(db, result.number, QStringLiteral("hojokamoku"), QStringLiteral("Mhojokamoku"),
                     {"kamoku_CD", "hojo_CD", "補助科目名", "予算", "期首繰越", "前残高", "借方",
                      "貸方", "残高", "残高合計", "差異", "比"},
                     {"kamoku_CD", "hojo_CD"});
        result.appended = copyVouchers(db, result.number);
        exec(db, "COMMIT");
    }
    return results;
}

} // namespace bench
