/*
 * Recomputes the department merge with raw SQLite calls so its results can be measured against the
 * program's. For each listed department, plainMerge reads the B level inside one read snapshot and
 * rebuilds the work folder's tables inside one write transaction. It calls collectVouchers first,
 * then buildAccountTotals, then countNotCarried, whose last count needs collectVouchers' kept
 * total. writeDepartment then replaces the department's A-level rows from those work tables in a
 * separate transaction. Amounts move between steps as 64-bit counts of ten-thousandths and are
 * written back as doubles.
 */
#include "PlainMerge.h"

#include "PlainSqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace bench {

namespace {

// Voucher numbers from this value up never reach the A level and are counted apart by
// countNotCarried. collectVouchers still copies and shares them out, but never marks their common
// lines as kept.
constexpr qint64 kFirstExcludedVoucher = 1000000;

// The voucher line's 17 fields, in their order.
const QString kLineColumns =
    QStringLiteral("SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, "
                   "tekiyou1, tekiyou2, LflgS, RflgS, FlgT, FlgU, FlgV, FlgW");
// Positions within kLineColumns, used as 0-based result columns of a SELECT of kLineColumns or,
// plus one, as bind parameter numbers. Where rowid comes first in a SELECT they shift by one more.
// kLineFields is the field count, not a column.
enum LineColumn {
    kSNo = 0,
    kSubNo = 1,
    kLcode = 3,
    kRcode = 4,
    kDebit = 7,
    kCredit = 8,
    kFlgT = 13,
    kFlgW = 16,
    kLineFields = 17
};

// Builds numbered parameters from ?first upward; placeholders(3) gives "?1, ?2, ?3". Every call
// here starts at ?1.
QString placeholders(int count, int first = 1) {
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?%1").arg(first + i);
    return marks.join(QStringLiteral(", "));
}

// Double-quotes each name so the non-ASCII column names go into SQL as identifiers.
QString quoted(const QStringList& names) {
    QStringList list;
    for (const QString& name : names)
        list << QLatin1Char('"') + name + QLatin1Char('"');
    return list.join(QStringLiteral(", "));
}

qint64 tenThousandths(double amount) {
    return qint64(std::nearbyint(amount * 10000.0)); // a half to the even neighbour
}

// Used only when folding lines in copyVouchers: 2.5 gives 2 and 3.5 gives 4.
double wholeUnits(double amount) {
    return std::nearbyint(amount);
}

// The share of ratio column n (from 1) of `base` by an allocation row: each
// column ratio × base / 1000 truncated to whole units, the remainder to the
// first column with the largest positive ratio.
qint64 shareOf(qint64 base, const std::vector<qint64>& ratios, qint64 n) {
    // The product ratio × base can exceed 64 bits for large amounts; only then is it redone in 128
    // bits with the same truncating division.
    __extension__ typedef __int128 Wide;
    qint64 sum = 0, largest = 0, own = 0;
    qint64 receiver = 0;
    for (qint64 u = 1; u <= qint64(ratios.size()); ++u) {
        const qint64 ratio = ratios[size_t(u - 1)];
        qint64 product;
        // Example: base 1001 units (10010000) with ratios {300, 700}. 300 × 10010000 / 10000000 =
        // 300, so 300 units; 700 gives 700 units. The sum is 1000 units, so the one-unit remainder
        // goes to column 2 and n = 2 gets 701. Integer division truncates toward zero, so negative
        // bases also lose their fraction toward zero.
        const qint64 share = __builtin_mul_overflow(ratio, base, &product)
                                 ? qint64(Wide(ratio) * base / 10000000 * 10000)
                                 : product / 10000000 * 10000;
        sum += share;
        if (u == n)
            own = share;
        // Strict > keeps the first of equal largest ratios. With no positive ratio, receiver stays
        // 0 and the remainder goes to no one.
        if (ratio > largest) {
            largest = ratio;
            receiver = u;
        }
    }
    // When n is past the last ratio column, own stays 0, so that sub-department gets nothing.
    if (receiver != 0 && receiver == n)
        own += base - sum;
    return own;
}

// Copies the 17 line fields, starting at firstSourceColumn of a result row, into parameters ?1 to
// ?17, keeping each value's SQLite type. Callers override single parameters afterwards, so this
// must run first.
void bindLineColumns(sqlite3_stmt* target, sqlite3_stmt* source, int firstSourceColumn) {
    for (int i = 0; i < kLineFields; ++i)
        sqlite3_bind_value(target, i + 1, sqlite3_column_value(source, firstSourceColumn + i));
}

// ---- the department's vouchers into the work denpyou1 ----

struct ControlRow {
    // Sums in ten-thousandths over every sub-department that received this common line with a
    // nonzero amount.
    qint64 debit = 0, credit = 0;
    sqlite3_int64 bLine = 0;               // the B line whose fields it takes
    std::optional<sqlite3_int64> workLine; // a line tagged 0 that was there before it
    bool kept = false;                     // received by a sub-department other than 0
};

// Returns the number of common lines kept for a sub-department other than 0.
qint64 collectVouchers(sqlite3* b, sqlite3* work, const QList<qint64>& subDepartments) {
    // The work denpyou1 is rebuilt from empty for each department, inside the work transaction
    // that plainMerge opens.
    exec(work, "DELETE FROM denpyou1");
    // The allocation rows by account code: the ratio columns follow the first six.
    QHash<QByteArray, std::vector<qint64>> allocations;
    {
        // The allocation table's key column is looked up by name; pk = 1 is the first primary-key
        // column.
        QString key;
        Statement info(b, QStringLiteral("SELECT name FROM pragma_table_info('anbunwari') "
                                         "WHERE pk = 1"));
        if (info.step())
            key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
        // The key comes first, then every table column, so result column c is table column c − 1.
        // The first six table columns are not ratios.
        Statement rows(
            b, QStringLiteral("SELECT \"%1\", * FROM anbunwari ORDER BY \"%1\", rowid").arg(key));
        while (rows.step()) {
            const QByteArray code(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)),
                                  sqlite3_column_bytes(rows, 0));
            // Rows are ordered by rowid within a code, so among duplicate codes only the earliest
            // row is used.
            if (allocations.contains(code))
                continue;
            std::vector<qint64> ratios;
            for (int c = 1 + 6; c < sqlite3_column_count(rows); ++c)
                ratios.push_back(qint64(std::nearbyint(sqlite3_column_double(rows, c))));
            allocations.insert(code, ratios);
        }
    }
    // Looks up the allocation row for a line's account code, compared as raw bytes. fromRawData
    // avoids a copy; the pointer is used before the line statement steps again.
    const auto ratiosOf = [&](sqlite3_stmt* line, int column) -> const std::vector<qint64>* {
        const QByteArray code = QByteArray::fromRawData(
            reinterpret_cast<const char*>(sqlite3_column_text(line, column)),
            sqlite3_column_bytes(line, column));
        const auto found = allocations.constFind(code);
        return found == allocations.cend() ? nullptr : &*found;
    };

    // ofOne gives a sub-department its own lines (FlgT = n) plus every common line (FlgT = 0).
    // every gives sub-department 0 all lines whatever their FlgT. Both return rowid first, then
    // the 17 fields in SNo, Sub_No order.
    Statement ofOne(b, QStringLiteral("SELECT rowid, %1 FROM denpyou1 WHERE FlgT = 0 OR FlgT = ?1 "
                                      "ORDER BY SNo, Sub_No, rowid")
                           .arg(kLineColumns));
    Statement every(b, QStringLiteral("SELECT rowid, %1 FROM denpyou1 ORDER BY SNo, Sub_No, rowid")
                           .arg(kLineColumns));
    Statement insert(work, QStringLiteral("INSERT INTO denpyou1 (%1) VALUES (%2)")
                               .arg(kLineColumns, placeholders(kLineFields)));
    // Finds a line already written by sub-department 0's pass under the same voucher and line
    // number.
    Statement taggedZero(work, QStringLiteral("SELECT rowid, Lkingaku, Rkingaku FROM denpyou1 "
                                              "WHERE SNo = ?1 AND Sub_No = ?2 AND FlgT = 0"));
    const bool zeroSelected = subDepartments.contains(0);
    // Keyed and ordered by (SNo, Sub_No), so one control row exists per distinct pair, however
    // many B lines or sub-departments contribute to it.
    std::map<std::pair<qint64, qint64>, ControlRow> controls;

    // selectedSubDepartments returns codes ascending, so when 0 is selected its pass runs first
    // and its lines are already in the work table when taggedZero looks for them.
    for (const qint64 n : subDepartments) {
        Statement& lines = n == 0 ? every : ofOne;
        lines.reset();
        sqlite3_bind_int64(lines, 1, n);
        while (lines.step()) {
            qint64 debit = tenThousandths(sqlite3_column_double(lines, 1 + kDebit));
            qint64 credit = tenThousandths(sqlite3_column_double(lines, 1 + kCredit));
            const qint64 tag = sqlite3_column_int64(lines, 1 + kFlgT);
            // All fields are bound first; the amounts, FlgW and FlgT bound below override them.
            bindLineColumns(insert, lines, 1);
            // Only a common line read for a real sub-department is shared out; under
            // sub-department 0 it keeps its full amounts.
            if (n != 0 && tag == 0) {
                bool shared = false;
                // Each account whose ratios are found sets both amounts to this sub-department's
                // share. When both accounts have ratios, the credit account's step runs last and
                // decides them.
                if (const auto* ratios = ratiosOf(lines, 1 + kLcode)) {
                    debit = credit = shareOf(debit, *ratios, n);
                    shared = true;
                }
                if (const auto* ratios = ratiosOf(lines, 1 + kRcode)) {
                    debit = credit = shareOf(credit, *ratios, n);
                    shared = true;
                }
                // A shared line gets FlgW 0. A common line with neither account in the allocation
                // table keeps its B amounts and FlgW.
                if (shared) {
                    sqlite3_bind_double(insert, 1 + kDebit, double(debit) / 10000.0);
                    sqlite3_bind_double(insert, 1 + kCredit, double(credit) / 10000.0);
                    sqlite3_bind_int64(insert, 1 + kFlgW, 0);
                }
            }
            // Every line written is tagged with the sub-department that received it.
            sqlite3_bind_int64(insert, 1 + kFlgT, n);
            // A common line whose share came to zero, or which had no amounts, is not written and
            // leaves no control row.
            if (tag != 0 || debit != 0 || credit != 0) {
                insert.step();
                insert.reset();
            }
            if (tag == 0 && (debit != 0 || credit != 0)) {
                const qint64 number = sqlite3_column_int64(lines, 1 + kSNo);
                const qint64 lineNo = sqlite3_column_int64(lines, 1 + kSubNo);
                const auto [control, first] = controls.try_emplace({number, lineNo});
                // On the first contribution, if 0 is selected, the copy written by sub-department
                // 0 becomes the control row. Its amounts seed the sums, and its rowid is updated
                // in place instead of a new row being inserted.
                if (first && zeroSelected) {
                    taggedZero.reset();
                    sqlite3_bind_int64(taggedZero, 1, number);
                    sqlite3_bind_int64(taggedZero, 2, lineNo);
                    if (taggedZero.step()) {
                        control->second.workLine = sqlite3_column_int64(taggedZero, 0);
                        control->second.debit =
                            tenThousandths(sqlite3_column_double(taggedZero, 1));
                        control->second.credit =
                            tenThousandths(sqlite3_column_double(taggedZero, 2));
                    }
                }
                control->second.debit += debit;
                control->second.credit += credit;
                // The last contributing B line supplies the control row's other fields.
                control->second.bLine = sqlite3_column_int64(lines, 0);
                // kept marks a common line that a real sub-department received below the excluded
                // numbers; countNotCarried subtracts these.
                if (n != 0 && number < kFirstExcludedVoucher)
                    control->second.kept = true;
            }
        }
        lines.reset();
    }

    // The control rows, each written once with its sums.
    Statement bLine(b,
                    QStringLiteral("SELECT %1 FROM denpyou1 WHERE rowid = ?1").arg(kLineColumns));
    // Builds "SNo = ?1, Sub_No = ?2, ..., FlgW = ?17", so the update uses the same parameter
    // numbers as insert and bindLineColumns serves both. The rowid goes in ?18.
    QStringList assignments;
    for (const QString& column : kLineColumns.split(QStringLiteral(", ")))
        assignments << column + QStringLiteral(" = ?") + QString::number(assignments.size() + 1);
    Statement update(work, QStringLiteral("UPDATE denpyou1 SET %1 WHERE rowid = ?%2")
                               .arg(assignments.join(QStringLiteral(", ")))
                               .arg(kLineFields + 1));
    qint64 kept = 0;
    // Example: a 1001-unit common line shared 300 to sub-department 1 and 701 to sub-department 2
    // leaves one control row of 1001 with FlgT 0. insert still holds old bindings, but
    // bindLineColumns overwrites all 17.
    for (const auto& [key, control] : controls) {
        kept += control.kept ? 1 : 0;
        bLine.reset();
        sqlite3_bind_int64(bLine, 1, control.bLine);
        bLine.step();
        Statement& write = control.workLine ? update : insert;
        bindLineColumns(write, bLine, 0);
        sqlite3_bind_int64(write, 1 + kFlgT, 0);
        sqlite3_bind_double(write, 1 + kDebit, double(control.debit) / 10000.0);
        sqlite3_bind_double(write, 1 + kCredit, double(control.credit) / 10000.0);
        if (control.workLine)
            sqlite3_bind_int64(write, kLineFields + 1, *control.workLine);
        write.step();
        write.reset();
    }
    bLine.reset();
    return kept;
}

// ---- the department's account masters in the work folder ----

const QStringList kFlags{"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgG", "FlgH"}; // not FlgF
const QStringList kSummed{"当初予算", "補正額１", "補正額２",   "補正額３",   "補正額４",
                          "補正額５", "予算",     "前年度予算", "予算増減額", "期首繰越",
                          "前残高",   "借方",     "貸方",       "残高",       "残高合計",
                          "差異",     "比",       "次年度予算"};

// Copies the list rows (`where` chooses them) of a B-level table into a work table.
void copyList(sqlite3* b, sqlite3* work, const QString& from, const QString& where,
              const QStringList& order, const QString& to, const QStringList& fields) {
    // `where` is spliced in as raw SQL and so must begin with a space, as " WHERE B_ID = 0" does.
    // rowid breaks ties, which fixes the copy order.
    Statement read(b, QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4, rowid")
                          .arg(quoted(fields), from, where, quoted(order)));
    Statement insert(work, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(to, quoted(fields), placeholders(int(fields.size()))));
    while (read.step()) {
        for (int i = 0; i < fields.size(); ++i)
            sqlite3_bind_value(insert, i + 1, sqlite3_column_value(read, i));
        insert.step();
        insert.reset();
    }
}

// Adds `fields` of the selected sub-departments' rows of `from` into the rows
// of the work table `to` with the same key; a field stays empty where no row
// was added.
void sumOver(sqlite3* b, sqlite3* work, const QList<qint64>& subDepartments, const QString& from,
             const QString& to, const QStringList& keys, const QStringList& fields) {
    using Sums = std::vector<std::optional<double>>;
    // One entry per work-table key, holding one optional sum per field. Keys are compared as the
    // text bytes of their columns, and duplicate work keys share one entry.
    std::map<QByteArrayList, Sums> sums;
    const auto keyOf = [&](sqlite3_stmt* row) {
        QByteArrayList key;
        for (int k = 0; k < keys.size(); ++k)
            key << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, k)),
                              sqlite3_column_bytes(row, k));
        return key;
    };
    Statement workKeys(work, QStringLiteral("SELECT %1 FROM %2").arg(quoted(keys), to));
    while (workKeys.step())
        sums.emplace(keyOf(workKeys), Sums(size_t(fields.size())));
    // The fixed order makes the floating-point additions run in the same order every time.
    Statement read(b,
                   QStringLiteral("SELECT %1, %2 FROM %3 WHERE B_ID = ?1 ORDER BY B_ID, %1, rowid")
                       .arg(quoted(keys), quoted(fields), from));
    for (const qint64 n : subDepartments) {
        read.reset();
        sqlite3_bind_int64(read, 1, n);
        // B rows whose key is not in the work table are skipped. A NULL field reads as 0.0 but
        // still turns an empty sum into a value; for example, 100 and NULL from two
        // sub-departments give 100.
        while (read.step()) {
            const auto found = sums.find(keyOf(read));
            if (found == sums.end())
                continue;
            for (int f = 0; f < fields.size(); ++f)
                found->second[size_t(f)] = found->second[size_t(f)].value_or(0) +
                                           sqlite3_column_double(read, int(keys.size()) + f);
        }
    }
    read.reset();
    QStringList assignments, conditions;
    for (int f = 0; f < fields.size(); ++f)
        assignments << QStringLiteral("\"%1\" = ?%2").arg(fields[f]).arg(f + 1);
    for (int k = 0; k < keys.size(); ++k)
        conditions << QStringLiteral("\"%1\" = ?%2").arg(keys[k]).arg(fields.size() + k + 1);
    Statement update(work, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                               .arg(to, assignments.join(QStringLiteral(", ")),
                                    conditions.join(QStringLiteral(" AND "))));
    for (const auto& [key, values] : sums) {
        // All fields of an entry get values together, so testing the first is enough.
        if (!values.front())
            continue; // no selected sub-department has the row
        for (int f = 0; f < fields.size(); ++f)
            sqlite3_bind_double(update, f + 1, *values[size_t(f)]);
        // SQLITE_STATIC lets SQLite read the key bytes without copying them; they belong to the
        // map entry, which outlives the step.
        for (int k = 0; k < keys.size(); ++k)
            sqlite3_bind_text(update, int(fields.size()) + k + 1, key[k].constData(),
                              int(key[k].size()), SQLITE_STATIC);
        update.step();
        update.reset();
    }
}

// Refills the work account lists from the B level's data-set rows (B_ID = 0; the whole hojokamoku
// table), then overwrites the amount fields with sums over the selected sub-departments. Work
// columns that copyList leaves out get their table defaults.
void buildAccountTotals(sqlite3* b, sqlite3* work, const QList<qint64>& subDepartments) {
    exec(work, "DELETE FROM kamoku");
    exec(work, "DELETE FROM kamoku2");
    exec(work, "DELETE FROM hojokamoku");
    const QStringList notes{"注記", "注記２"};
    copyList(b, work, QStringLiteral("Mkamoku"), QStringLiteral(" WHERE B_ID = 0"),
             {"B_ID", "code"}, QStringLiteral("kamoku"),
             QStringList{"code", "科目名"} + kFlags + notes);
    copyList(b, work, QStringLiteral("Mkamoku2"), QStringLiteral(" WHERE B_ID = 0"),
             {"B_ID", "SNo"}, QStringLiteral("kamoku2"),
             QStringList{"SNo", "科目名"} + kFlags + QStringList{"code"} + notes);
    // Sub-account names come from hojokamoku, while their opening balances are summed from
    // Mhojokamoku.
    copyList(b, work, QStringLiteral("hojokamoku"), QString(), {"kamoku_CD", "hojo_CD"},
             QStringLiteral("hojokamoku"), {"kamoku_CD", "hojo_CD", "補助科目名"});
    sumOver(b, work, subDepartments, QStringLiteral("Mkamoku"), QStringLiteral("kamoku"), {"code"},
            kSummed + QStringList{"前年実績"});
    sumOver(b, work, subDepartments, QStringLiteral("Mkamoku2"), QStringLiteral("kamoku2"), {"SNo"},
            kSummed);
    sumOver(b, work, subDepartments, QStringLiteral("Mhojokamoku"), QStringLiteral("hojokamoku"),
            {"kamoku_CD", "hojo_CD"}, {"期首繰越"});
}

// The five conditions exclude one another, and a NULL SNo counts as 0. total() returns a float,
// which is read back as an integer.
std::array<qint64, 5> countNotCarried(sqlite3* b, const QList<qint64>& subDepartments,
                                      qint64 keptCommonLines) {
    QStringList carrying;
    for (const qint64 code : subDepartments)
        if (code != 0)
            carrying << QString::number(code);
    // When no nonzero sub-department is selected, every positive tag counts as not selected.
    const QString notSelected =
        carrying.isEmpty()
            ? QStringLiteral("FlgT > 0")
            : QStringLiteral("FlgT > 0 AND FlgT NOT IN (%1)").arg(carrying.join(u','));
    Statement count(b, QStringLiteral("SELECT"
                                      " total(coalesce(SNo, 0) >= 1000000),"
                                      " total(coalesce(SNo, 0) < 1000000 AND FlgT IS NULL),"
                                      " total(coalesce(SNo, 0) < 1000000 AND FlgT < 0),"
                                      " total(coalesce(SNo, 0) < 1000000 AND %1),"
                                      " total(coalesce(SNo, 0) < 1000000 AND FlgT = 0)"
                                      " FROM denpyou1")
                           .arg(notSelected));
    count.step();
    std::array<qint64, 5> counts{};
    for (int i = 0; i < 5; ++i)
        counts[size_t(i)] = sqlite3_column_int64(count, i);
    // Example: 12 common lines below 1000000 and 9 kept control rows leave 3. kept counts distinct
    // (SNo, Sub_No) pairs, while the query counts each line.
    counts[4] -= keptCommonLines;
    return counts;
}

// ---- the department's contribution to the A level ----

const QStringList kCleared{"前残高", "借方", "貸方", "残高", "残高合計", "差異", "比"};

// The account body without its two notes at the end.
QStringList accountBodyBeforeNotes() {
    // Unlike kFlags, this includes FlgF and FlgI to FlgAN, read from the work tables as they
    // stand.
    return QStringList{"科目名", "FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF",
                       "FlgG",   "FlgH", "FlgI", "FlgJ", "FlgK", "FlgL", "FlgAN"} +
           kSummed + QStringList{"予算増減額２"};
}

// Copies a work table to the A level in key order, with department in ?1 and field i in ?(i + 2).
// The seven kCleared fields are written NULL whatever the work row holds.
void copyAccounts(sqlite3* work, sqlite3* a, const QString& from, const QStringList& order,
                  const QString& to, const QStringList& fields, qint64 department) {
    Statement read(work, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, rowid")
                             .arg(quoted(fields), from, quoted(order)));
    Statement insert(a, QStringLiteral("INSERT INTO %1 (B_ID, %2) VALUES (%3)")
                            .arg(to, quoted(fields), placeholders(int(fields.size()) + 1)));
    // Bound once: reset keeps bindings, so ?1 stays for every row.
    sqlite3_bind_int64(insert, 1, department);
    while (read.step()) {
        for (int i = 0; i < fields.size(); ++i) {
            if (kCleared.contains(fields[i]))
                sqlite3_bind_null(insert, i + 2);
            else
                sqlite3_bind_value(insert, i + 2, sqlite3_column_value(read, i));
        }
        insert.step();
        insert.reset();
    }
}

// Returns the number of A-level lines written; a folded run counts once.
qint64 copyVouchers(sqlite3* work, sqlite3* a, qint64 department) {
    // Only lines tagged with a real sub-department are read; control rows and sub-department 0's
    // lines (FlgT 0) stay behind.
    Statement read(work, QStringLiteral("SELECT %1 FROM denpyou1 WHERE FlgT <> 0 "
                                        "ORDER BY hizuke, SNo, Sub_No, rowid")
                             .arg(kLineColumns));
    Statement insert(a, QStringLiteral("INSERT INTO denpyou1 (%1) VALUES (%2)")
                            .arg(kLineColumns, placeholders(kLineFields)));
    // The line appended last waits in the statement's bindings until the next
    // line shows it is complete; folded amounts wait beside it.
    bool waiting = false, folded = false;
    double debit = 0, credit = 0;
    // post must run before the next line's bindings overwrite the pending ones; only then do
    // folded amounts replace the bound ones.
    const auto post = [&] {
        if (!waiting)
            return;
        if (folded) {
            sqlite3_bind_double(insert, 1 + kDebit, debit);
            sqlite3_bind_double(insert, 1 + kCredit, credit);
        }
        insert.step();
        insert.reset();
        waiting = false;
    };
    qint64 appended = 0, vouchers = 0, lastNumber = 0, previousNumber = 0, previousLine = 0;
    std::vector<qint64> linesOfNumber;
    while (read.step()) {
        const qint64 number = sqlite3_column_int64(read, kSNo);
        // An excluded line is skipped without breaking a fold: the next line still compares with
        // the last line kept.
        if (number >= kFirstExcludedVoucher)
            continue;
        const qint64 line = sqlite3_column_int64(read, kSubNo);
        // The appended > 0 test stops the initial zeros from matching the first line. Example:
        // three consecutive lines of SNo 7, Sub_No 2 with debits 10.4, 5.6 and 2.5 give 10 + 6 =
        // 16, then 16 + 2 = 18, written once. A lone line keeps its unrounded amounts.
        if (appended > 0 && number == previousNumber && line == previousLine) {
            debit = double(qint64(wholeUnits(debit)) +
                           qint64(wholeUnits(sqlite3_column_double(read, kDebit))));
            credit = double(qint64(wholeUnits(credit)) +
                            qint64(wholeUnits(sqlite3_column_double(read, kCredit))));
            folded = true;
            continue;
        }
        post();
        if (number != lastNumber ||
            std::find(linesOfNumber.begin(), linesOfNumber.end(), line) != linesOfNumber.end()) {
            ++vouchers;
            linesOfNumber.clear();
        }
        linesOfNumber.push_back(line);
        lastNumber = previousNumber = number;
        previousLine = line;
        ++appended;
        bindLineColumns(insert, read, 0);
        // Department 3's first voucher becomes 30001 and its second 30002.
        sqlite3_bind_int64(insert, 1 + kSNo, department * 10000 + vouchers);
        // In the A level, FlgT holds the department number d, which is what writeDepartment
        // deletes by.
        sqlite3_bind_int64(insert, 1 + kFlgT, department);
        debit = sqlite3_column_double(read, kDebit);
        credit = sqlite3_column_double(read, kCredit);
        waiting = true;
        folded = false;
    }
    // Writes the line still pending after the loop.
    post();
    return appended;
}

// IMMEDIATE takes the A level's write lock before the deletes, so the deletes and all copies
// commit together.
qint64 writeDepartment(sqlite3* a, sqlite3* work, qint64 department) {
    exec(a, "BEGIN IMMEDIATE");
    for (const char* table : {"Mkamoku", "Mkamoku2", "Mhojokamoku"})
        exec(a, QStringLiteral("DELETE FROM %1 WHERE B_ID = %2")
                    .arg(QLatin1String(table))
                    .arg(department));
    exec(a, QStringLiteral("DELETE FROM denpyou1 WHERE FlgT = %1").arg(department));
    copyAccounts(work, a, QStringLiteral("kamoku"), {"code"}, QStringLiteral("Mkamoku"),
                 QStringList{"code"} + accountBodyBeforeNotes() +
                     QStringList{"前年実績", "差異２", "実績比", "注記２", "注記"},
                 department);
    copyAccounts(work, a, QStringLiteral("kamoku2"), {"SNo"}, QStringLiteral("Mkamoku2"),
                 QStringList{"SNo"} + accountBodyBeforeNotes() +
                     QStringList{"注記", "注記２", "code"},
                 department);
    copyAccounts(work, a, QStringLiteral("hojokamoku"), {"kamoku_CD", "hojo_CD"},
                 QStringLiteral("Mhojokamoku"),
                 {"kamoku_CD", "hojo_CD", "補助科目名", "予算", "期首繰越", "前残高", "借方",
                  "貸方", "残高", "残高合計", "差異", "比"},
                 department);
    const qint64 appended = copyVouchers(work, a, department);
    exec(a, "COMMIT");
    return appended;
}

// Ascending order puts 0 first when it is selected, which collectVouchers relies on. NULL and
// negative codes are dropped.
QList<qint64> selectedSubDepartments(sqlite3* b) {
    Statement selected(
        b, QStringLiteral("SELECT code FROM Bumon WHERE F1 = 1 AND F11 = 1 ORDER BY code"));
    QList<qint64> codes;
    while (selected.step())
        if (sqlite3_column_type(selected, 0) != SQLITE_NULL &&
            sqlite3_column_int64(selected, 0) >= 0)
            codes << sqlite3_column_int64(selected, 0);
    return codes;
}

} // namespace

QList<PlainDepartment> plainMerge(const QString& aLevelFolder, const QString& workFolder) {
    const DbHandle a = openTables(QDir(aLevelFolder).filePath(QStringLiteral("tables.sqlite")));
    const DbHandle work = openTables(QDir(workFolder).filePath(QStringLiteral("tables.sqlite")));
    // Department d is the position in this list, counted before folders are checked, so a skipped
    // folder still uses up its number.
    QStringList folders;
    {
        Statement list(a.get(),
                       QStringLiteral("SELECT Path FROM BUMON WHERE code > 0 ORDER BY code"));
        while (list.step())
            folders << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    QList<PlainDepartment> results;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString folder = QDir::fromNativeSeparators(folders[i]);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        // A result entry is made only for departments whose folder exists.
        PlainDepartment& result = results.emplace_back();
        result.number = i + 1;
        const DbHandle b = openTables(QDir(folder).filePath(QStringLiteral("tables.sqlite")));
        // A deferred BEGIN takes no lock until the first read, which the next line forces.
        exec(b.get(), "BEGIN");
        exec(b.get(), "SELECT count(*) FROM sqlite_schema"); // the snapshot starts here
        const QList<qint64> subDepartments = selectedSubDepartments(b.get());
        // IMMEDIATE takes the work file's write lock before its tables are cleared. The three
        // steps must run in this order, because countNotCarried needs collectVouchers' kept count.
        exec(work.get(), "BEGIN IMMEDIATE");
        const qint64 kept = collectVouchers(b.get(), work.get(), subDepartments);
        buildAccountTotals(b.get(), work.get(), subDepartments);
        result.notCarried = countNotCarried(b.get(), subDepartments, kept);
        exec(work.get(), "COMMIT");
        exec(b.get(), "COMMIT");
        // The A level is written after both commits, from the work tables just built.
        result.appended = writeDepartment(a.get(), work.get(), result.number);
    }
    return results;
}

} // namespace bench
