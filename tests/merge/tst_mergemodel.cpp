// Random scenarios merged by the program and by a plain model of the merge
// rules written here from scratch: both must give the same A level, row for
// row, and the same count of lines left out.

#include "RunHarness.h"

#include "store/DataSetFile.h"
#include "store/Sqlite.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>

using namespace marubo;
using namespace marubo::test;

namespace {

// Account codes the random lines draw from; only 4110, 5110 and 5120 can get allocation rows.
const QStringList kAccounts{"1110", "4110", "5110", "5120"};
// Ratio columns in each allocation row, matching the four 比率 columns written by writeBLevel.
constexpr int kRatioColumns = 4;

// One denpyou1 row as written to the B level; debit and credit go into Lkingaku and Rkingaku.
struct Line {
    qint64 number = 0, lineNo = 0;
    std::optional<qint64> tag; // FlgT; empty for NULL
    QString date, debitAccount, creditAccount, text;
    double debit = 0, credit = 0;
};

// One row of Mkamoku, Mkamoku2 or Mhojokamoku; only the amounts that table has are set, and the
// rest stay empty.
struct AccountRow {
    qint64 department = 0;                      // B_ID
    QString key;                                // code, SNo or kamoku_CD/hojo_CD
    std::optional<double> first, second, third; // three summed amounts
};

// One B level as the test writes it.
struct BLevelData {
    // Sub-department codes run from 1 to subDepartments; selected holds those written with F12 set
    // to 1.
    int subDepartments = 0;
    std::set<qint64> selected;
    std::map<QString, QList<qint64>> ratios; // allocation rows by account
    QList<Line> lines;
    QList<AccountRow> accounts, accountsByNumber, subAccounts; // Mkamoku, Mkamoku2, Mhojokamoku
};

using Rng = std::mt19937;

// Inclusive at both ends.
int pick(Rng& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}
bool chance(Rng& rng, int percent) {
    return pick(rng, 1, 100) <= percent;
}
double amount(Rng& rng) {
    if (chance(rng, 10))
        return 0;
    const double whole = pick(rng, -300, 1500);
    return chance(rng, 25) ? whole + 0.5 : whole;
}
// 20% of draws are empty; the rest are whole amounts in -50..900.
std::optional<double> maybeAmount(Rng& rng) {
    return chance(rng, 20) ? std::nullopt : std::optional<double>(pick(rng, -50, 900));
}

// Draws one B level: 1 to 4 sub-departments, each selected with 70% chance, allocation rows for
// about half of three accounts, up to 24 voucher lines, and master rows.
BLevelData randomBLevel(Rng& rng) {
    BLevelData b;
    b.subDepartments = pick(rng, 1, 4);
    for (int k = 1; k <= b.subDepartments; ++k)
        if (chance(rng, 70))
            b.selected.insert(k);
    // Zero is listed twice, so it is drawn more often; -100 gives a negative ratio, and 333 and
    // 334 give uneven shares.
    const QList<qint64> ratioChoices{0, 0, 100, 200, 250, 333, 334, 400, 500, 600, 1000, -100};
    for (const QString& account :
         {QStringLiteral("4110"), QStringLiteral("5110"), QStringLiteral("5120")})
        if (chance(rng, 50)) {
            QList<qint64> ratios;
            for (int c = 0; c < kRatioColumns; ++c)
                ratios << ratioChoices[pick(rng, 0, int(ratioChoices.size()) - 1)];
            b.ratios[account] = ratios;
        }
    // Voucher lines: a voucher line is either common or tagged, never both,
    // as the collection requires.
    std::map<std::pair<qint64, qint64>, bool> commonByKey;
    std::set<std::tuple<qint64, qint64, qint64>> keys;
    // Skipped draws below make the line count at most this number.
    const int count = pick(rng, 0, 24);
    for (int i = 0; i < count; ++i) {
        Line line;
        // About 5% of the lines get a number of 1000000 or more, which the merge leaves out.
        line.number = chance(rng, 5) ? 1000000 + pick(rng, 0, 3) : pick(rng, 1, 6);
        line.lineNo = pick(rng, 1, 3);
        // Of the tags, 35% are common (0), 3% are NULL and 3% are negative; the rest are a
        // sub-department code up to one past the last.
        const int kind = pick(rng, 1, 100);
        if (kind <= 35)
            line.tag = 0;
        else if (kind <= 38)
            line.tag = std::nullopt;
        else if (kind <= 41)
            line.tag = -1;
        else
            line.tag = pick(rng, 1, b.subDepartments + 1); // one past the last: no such one
        const bool common = line.tag == 0;
        const auto voucherLine = std::make_pair(line.number, line.lineNo);
        // A voucher line drawn once as common is never drawn again as tagged, nor the other way
        // round; such a draw is skipped.
        if (const auto seen = commonByKey.find(voucherLine);
            seen != commonByKey.end() && seen->second != common)
            continue;
        // A NULL tag is keyed as -99, which no drawn tag takes, so two NULL-tagged copies of one
        // voucher line are caught as duplicates too.
        const qint64 tagKey = line.tag.value_or(-99);
        if (!keys.insert({line.number, line.lineNo, tagKey}).second)
            continue;
        commonByKey[voucherLine] = common;
        line.date = QStringLiteral("2017-04-0%1").arg(pick(rng, 1, 3));
        line.debitAccount = kAccounts[pick(rng, 0, 3)];
        line.creditAccount = kAccounts[pick(rng, 0, 3)];
        line.debit = amount(rng);
        // 60% of lines balance; the rest may have different debit and credit amounts.
        line.credit = chance(rng, 60) ? line.debit : amount(rng);
        line.text = QStringLiteral("摘要%1").arg(i);
        b.lines << line;
    }
    // Account masters: the data set's own lists (B_ID 0) and sub-department rows.
    for (const QString& code : {QStringLiteral("1110"), QStringLiteral("5110")})
        b.accounts << AccountRow{0, code, maybeAmount(rng), {}, {}};
    for (const QString& number : {QStringLiteral("1"), QStringLiteral("2")})
        b.accountsByNumber << AccountRow{0, number, {}, {}, {}};
    // Rows are also made for one past the last sub-department, which is never selected, so its
    // amounts must never be summed.
    for (int k = 1; k <= b.subDepartments + 1; ++k) {
        for (const QString& code :
             {QStringLiteral("1110"), QStringLiteral("5110"), QStringLiteral("9990")})
            if (chance(rng, 60))
                b.accounts << AccountRow{k, code, maybeAmount(rng), maybeAmount(rng),
                                         maybeAmount(rng)};
        for (const QString& number : {QStringLiteral("1"), QStringLiteral("3")})
            if (chance(rng, 60))
                b.accountsByNumber << AccountRow{k, number, maybeAmount(rng), {}, {}};
        for (const QString& hojo :
             {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")})
            if (chance(rng, 60))
                b.subAccounts << AccountRow{k, hojo, maybeAmount(rng), {}, {}};
    }
    return b;
}

QVariant orNull(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}

// Writes a B level with plain SQL.
QString writeBLevel(TestFolder& folder, const QString& name, const BLevelData& b) {
    // makeBLevel gives a B level with kRatioColumns ratio columns; every row below is written
    // inside one transaction.
    const QString dir = makeBLevel(folder, name, kPassWord, kRatioColumns);
    store::SqliteDb db(store::tablesFilePath(dir), false, 1000);
    db.exec(QStringLiteral("BEGIN"));
    // Code 0 is the data set itself, with F4 0 and no selection mark.
    db.exec(QStringLiteral(
        "INSERT INTO Bumon (code, Bumonmei, F4) VALUES (0, '全体', 0)")); // the data set itself
    // Each sub-department gets F1 and F4 set to 1; F12 is 1 when it is selected and NULL
    // otherwise.
    for (int k = 1; k <= b.subDepartments; ++k)
        db.exec(QStringLiteral("INSERT INTO Bumon (code, Bumonmei, F1, F4, F12) "
                               "VALUES (%1, '課%1', 1, 1, %2)")
                    .arg(k)
                    .arg(b.selected.count(k) ? QStringLiteral("1") : QStringLiteral("NULL")));
    // One anbunwari row per account that has ratios, each ratio bound as an integer.
    for (const auto& [account, ratios] : b.ratios) {
        store::SqliteStatement insert(
            db, QStringLiteral("INSERT INTO anbunwari (kamoku_CD, 比率1, 比率2, 比率3, 比率4) "
                               "VALUES (?, ?, ?, ?, ?)"));
        insert.bind(1, account);
        for (int c = 0; c < kRatioColumns; ++c)
            insert.bindInt64(c + 2, ratios[c]);
        insert.step();
    }
    // Every line is written with FlgW 1, and FlgT is NULL when the tag is empty.
    for (const Line& line : b.lines) {
        store::SqliteStatement insert(
            db, QStringLiteral("INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, "
                               "Lkingaku, Rkingaku, tekiyou1, FlgT, FlgW) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"));
        insert.bindInt64(1, line.number);
        insert.bindInt64(2, line.lineNo);
        insert.bind(3, line.date);
        insert.bind(4, line.debitAccount);
        insert.bind(5, line.creditAccount);
        insert.bind(6, line.debit);
        insert.bind(7, line.credit);
        insert.bind(8, line.text);
        insert.bind(9, line.tag ? QVariant(*line.tag) : QVariant());
        insert.step();
    }
    // Mkamoku rows put first, second and third into 当初予算, 予算 and 前年実績, and 5 into 借方.
    for (const AccountRow& row : b.accounts) {
        store::SqliteStatement insert(
            db, QStringLiteral(
                    "INSERT INTO Mkamoku (B_ID, code, 科目名, 当初予算, 予算, 前年実績, 借方) "
                    "VALUES (?, ?, ?, ?, ?, ?, 5)"));
        insert.bindInt64(1, row.department);
        insert.bind(2, row.key);
        insert.bind(3, QStringLiteral("科目%1").arg(row.key));
        insert.bind(4, orNull(row.first));
        insert.bind(5, orNull(row.second));
        insert.bind(6, orNull(row.third));
        insert.step();
    }
    // Mkamoku2 rows are keyed by number, with code set to C followed by the key.
    for (const AccountRow& row : b.accountsByNumber) {
        store::SqliteStatement insert(
            db,
            QStringLiteral("INSERT INTO Mkamoku2 (B_ID, SNo, code, 当初予算) VALUES (?, ?, ?, ?)"));
        insert.bindInt64(1, row.department);
        insert.bindInt64(2, row.key.toLongLong());
        insert.bind(3, QStringLiteral("C") + row.key);
        insert.bind(4, orNull(row.first));
        insert.step();
    }
    // hojokamoku lists only sub-accounts 001 and 002 of 1110, while Mhojokamoku rows may also use
    // 003.
    db.exec(QStringLiteral("INSERT INTO hojokamoku (kamoku_CD, hojo_CD, 補助科目名) VALUES "
                           "('1110', '001', '普通'), ('1110', '002', '当座')"));
    for (const AccountRow& row : b.subAccounts) {
        store::SqliteStatement insert(
            db, QStringLiteral("INSERT INTO Mhojokamoku (B_ID, kamoku_CD, hojo_CD, 期首繰越) "
                               "VALUES (?, '1110', ?, ?)"));
        insert.bindInt64(1, row.department);
        insert.bind(2, row.key);
        insert.bind(3, orNull(row.first));
        insert.step();
    }
    db.exec(QStringLiteral("COMMIT"));
    return dir;
}

// ---- The model ----

__extension__ typedef __int128 Wide; // ratio × amount can exceed 64 bits

// Converts to whole ten-thousandths; for example, 10.5 becomes 105000.
qint64 fixed(double value) {
    return std::llrint(value * 10000.0); // ties to even under the default rounding mode
}

// Shares `base` by the ratios: truncated whole units, the rest to the first largest ratio.
qint64 share(qint64 base, const QList<qint64>& ratios, qint64 subDepartment) {
    // shares[0] is unused, so shares[u] is sub-department u's. Each ratio is per mille of base:
    // ratio × base / 10^7 gives whole units, truncated toward zero, and × 10000 returns to
    // ten-thousandths. Example: base 105000 (10.5) with ratios 500/500 gives each 5 units, or
    // 50000, for a sum of 100000; the rest of 5000 goes to sub-department 1, making 55000.
    std::vector<qint64> shares(ratios.size() + 1, 0);
    qint64 largest = 0;
    int receiver = 0;
    qint64 sum = 0;
    for (int u = 1; u <= ratios.size(); ++u) {
        shares[u] = qint64(Wide(ratios[u - 1]) * base / 10000000) * 10000;
        sum += shares[u];
        // The strict > keeps the first of equal largest ratios. With no positive ratio, receiver
        // stays 0 and the rest goes to no one.
        if (ratios[u - 1] > largest) {
            largest = ratios[u - 1];
            receiver = u;
        }
    }
    if (receiver != 0)
        shares[receiver] += base - sum;
    // A sub-department past the last ratio column receives nothing.
    return subDepartment <= ratios.size() ? shares[subDepartment] : 0;
}

// For example, 2.5 gives 2 and 3.5 gives 4.
double wholeUnits(double value) {
    return std::nearbyint(value); // halves to the even neighbour
}

// Renders a value the way the compared strings hold it: null as empty, doubles with 17 significant
// digits, and other types by toString.
QString number(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble() + 0.0, 'g', 17); // no "-0"
    return value.toString();
}

// The same rendering for an optional amount.
QString number(const std::optional<double>& value) {
    return value ? QString::number(*value + 0.0, 'g', 17) : QString();
}

// The work lines of one department that reach the A level, in the order the
// writer reads them, and how many B lines are left out, by reason.
struct ModelDepartment {
    QStringList voucherLines; // SNo|Sub_No|FlgT|hizuke|Lcode|Rcode|L|R|tekiyou1
    QStringList accounts, accountsByNumber, subAccounts;
    LinesNotCarried notCarried;
};

// Builds department d's expected A-level content from b alone, in three steps: collect work lines
// per selected sub-department, number and fold them as the writer does, and total the masters.
ModelDepartment model(const BLevelData& b, qint64 d) {
    ModelDepartment result;
    struct WorkLine {
        QString date;
        qint64 number, lineNo, order;
        double debit, credit;
        const Line* from;
    };
    QList<WorkLine> work;
    // The voucher lines that at least one selected sub-department received with a nonzero share.
    std::set<std::pair<qint64, qint64>> keptCommon;
    // Lines ordered by (number, lineNo); the stable sort keeps draw order among the tags of one
    // voucher line.
    QList<Line> byKey = b.lines;
    std::stable_sort(byKey.begin(), byKey.end(), [](const Line& x, const Line& y) {
        return std::pair(x.number, x.lineNo) < std::pair(y.number, y.lineNo);
    });
    // Sub-departments are taken in ascending code, since std::set is ordered; WorkLine::order
    // records this collection order.
    for (const qint64 n : b.selected) {
        for (const Line& line : byKey) {
            // A line tagged n is n's own line and is copied as is; NULL, negative and unselected
            // tags never match.
            if (line.tag == n) {
                work << WorkLine{line.date,  line.number, line.lineNo, work.size(),
                                 line.debit, line.credit, &line};
            } else if (line.tag == 0) {
                // A common line is shared in ten-thousandths. A debit allocation sets both sides
                // to the debit share, and a credit allocation then shares that again. For example,
                // 1000 with 500/500 on both accounts gives 500, then 250.
                qint64 l = fixed(line.debit), r = fixed(line.credit);
                if (const auto ratios = b.ratios.find(line.debitAccount); ratios != b.ratios.end())
                    l = r = share(l, ratios->second, n);
                if (const auto ratios = b.ratios.find(line.creditAccount); ratios != b.ratios.end())
                    l = r = share(r, ratios->second, n);
                // A share of zero on both sides is no line for n.
                if (l == 0 && r == 0)
                    continue;
                keptCommon.insert({line.number, line.lineNo});
                work << WorkLine{line.date,         line.number,       line.lineNo, work.size(),
                                 double(l) / 10000, double(r) / 10000, &line};
            }
        }
    }
    // Orders the work lines by date, number and lineNo, then by collection order.
    std::stable_sort(work.begin(), work.end(), [](const WorkLine& x, const WorkLine& y) {
        return std::tuple(x.date, x.number, x.lineNo, x.order) <
               std::tuple(y.date, y.number, y.lineNo, y.order);
    });
    struct ALine {
        qint64 number, lineNo;
        double debit, credit;
        const WorkLine* from;
    };
    QList<ALine> aLines;
    qint64 count = 0, lastNumber = 0;
    std::set<qint64> linesOfNumber;
    for (const WorkLine& line : work) {
        // Numbers of 1000000 or more never reach the A level.
        if (line.number >= 1000000)
            continue;
        // A work line with the same voucher line as the previous A line folds into it, each side
        // rounded to whole units before adding: 2.5 + 3.5 gives 2 + 4 = 6.
        if (!aLines.isEmpty() && aLines.last().from->number == line.number &&
            aLines.last().from->lineNo == line.lineNo) {
            ALine& folded = aLines.last();
            folded.debit = wholeUnits(folded.debit) + wholeUnits(line.debit);
            folded.credit = wholeUnits(folded.credit) + wholeUnits(line.credit);
            continue;
        }
        // A new A voucher starts when the number changes or a line number repeats within it.
        // A-level numbers are d × 10000 + count, so department 2's first voucher is 20001.
        if (line.number != lastNumber || linesOfNumber.count(line.lineNo)) {
            ++count;
            linesOfNumber.clear();
        }
        linesOfNumber.insert(line.lineNo);
        lastNumber = line.number;
        aLines << ALine{d * 10000 + count, line.lineNo, line.debit, line.credit, &line};
    }
    // Fields are joined in voucherLinesOf's column order, with FlgT set to d.
    for (const ALine& line : aLines)
        result.voucherLines << QStringList{QString::number(line.number),
                                           QString::number(line.lineNo),
                                           QString::number(d),
                                           line.from->date,
                                           line.from->from->debitAccount,
                                           line.from->from->creditAccount,
                                           number(QVariant(line.debit)),
                                           number(QVariant(line.credit)),
                                           line.from->from->text}
                                   .join(u'|');

    // Account totals over the selected sub-departments; null where none has a row.
    const auto sums = [&b](const QList<AccountRow>& rows, const QString& key) {
        // A total stays empty until a selected sub-department has a row with the key, and a NULL
        // amount in such a row still makes it 0. For example, rows of 10 and NULL give 10, and a
        // single NULL row gives 0.
        std::optional<double> first, second, third;
        const auto add = [](std::optional<double>& sum, const std::optional<double>& value) {
            sum = sum.value_or(0) + value.value_or(0);
        };
        for (const AccountRow& row : rows)
            if (row.key == key && b.selected.count(row.department)) {
                add(first, row.first);
                add(second, row.second);
                add(third, row.third);
            }
        return std::tuple(first, second, third);
    };
    // Only keys with an own row (B_ID 0) are written, one row per key with B_ID d; 借方 is expected
    // empty although every B row has 5.
    for (const AccountRow& own : b.accounts) {
        if (own.department != 0)
            continue;
        const auto [first, second, third] = sums(b.accounts, own.key);
        result.accounts << QStringList{QString::number(d), own.key,        "科目" + own.key,
                                       number(first),      number(second), number(third),
                                       QString()}
                               .join(u'|');
    }
    // Mkamoku2 totals cover only the own numbers 1 and 2, so rows under 3 are left out.
    for (const AccountRow& own : b.accountsByNumber) {
        if (own.department != 0)
            continue;
        result.accountsByNumber << QStringList{QString::number(d), own.key, "C" + own.key,
                                               number(
                                                   std::get<0>(sums(b.accountsByNumber, own.key)))}
                                       .join(u'|');
    }
    // Sub-account rows follow hojokamoku's two entries, 001 and 002, whatever Mhojokamoku holds.
    for (const QString& hojo : {QStringLiteral("001"), QStringLiteral("002")})
        result.subAccounts << QStringList{QString::number(d), "1110", hojo,
                                          number(std::get<0>(sums(b.subAccounts, hojo)))}
                                  .join(u'|');

    // The lines left out, each under its first reason.
    for (const Line& line : b.lines) {
        // Each line counts under the first reason that holds, in this order; a selected own line
        // or a kept common line counts under none.
        LinesNotCarried& out = result.notCarried;
        if (line.number >= 1000000)
            ++out.numberTooLarge;
        else if (!line.tag)
            ++out.untagged;
        else if (*line.tag < 0)
            ++out.negativeTag;
        else if (*line.tag > 0 && !b.selected.count(*line.tag))
            ++out.notSelected;
        else if (*line.tag == 0 && !keptCommon.count({line.number, line.lineNo}))
            ++out.commonWithoutShare;
    }
    return result;
}

// ---- Reading the A level ----

QStringList read(const QString& folder, const QString& sql) {
    // Each column passes through number(), so the rows match the model's strings.
    store::SqliteDb db(store::tablesFilePath(folder), false, 1000);
    store::SqliteStatement query(db, sql);
    QStringList rows;
    while (query.step()) {
        QStringList values;
        for (int c = 0; c < query.columnCount(); ++c)
            values << number(query.column(c));
        rows << values.join(u'|');
    }
    return rows;
}

// Department d's lines in the A level are those with FlgT d, read in SNo and Sub_No order.
QStringList voucherLinesOf(const QString& a, qint64 d) {
    return read(a, QStringLiteral("SELECT SNo, Sub_No, FlgT, hizuke, Lcode, Rcode, Lkingaku, "
                                  "Rkingaku, tekiyou1 FROM denpyou1 WHERE FlgT = %1 "
                                  "ORDER BY SNo, Sub_No")
                       .arg(d));
}

// Reads department d's rows of the four tables, each in its key order, into the model's shape.
ModelDepartment departmentOf(const QString& a, qint64 d) {
    ModelDepartment rows;
    rows.voucherLines = voucherLinesOf(a, d);
    rows.accounts =
        read(a, QStringLiteral("SELECT B_ID, code, 科目名, 当初予算, 予算, 前年実績, 借方 "
                               "FROM Mkamoku WHERE B_ID = %1 ORDER BY code")
                    .arg(d));
    rows.accountsByNumber = read(a, QStringLiteral("SELECT B_ID, SNo, code, 当初予算 FROM Mkamoku2 "
                                                   "WHERE B_ID = %1 ORDER BY SNo")
                                        .arg(d));
    rows.subAccounts =
        read(a, QStringLiteral("SELECT B_ID, kamoku_CD, hojo_CD, 期首繰越 FROM Mhojokamoku "
                               "WHERE B_ID = %1 ORDER BY kamoku_CD, hojo_CD")
                    .arg(d));
    return rows;
}

// The report's kind of sum over rows of the A level: whole ten-thousandths.
double reportSum(const QString& a, const QString& table, const QString& field,
                 const QString& where) {
    // Each value is rounded to ten-thousandths before summing, and SQLite's total() gives 0.0 over
    // no rows.
    store::SqliteDb db(store::tablesFilePath(a), false, 1000);
    store::SqliteStatement sum(db, QStringLiteral("SELECT total(round(\"%1\" * 10000)) / 10000 "
                                                  "FROM %2 WHERE %3")
                                       .arg(field, table, where));
    sum.step();
    return sum.column(0).toDouble();
}

// What the report says was carried and written for department `d` is what the
// A level holds for it.
void checkReport(const QString& a, qint64 d, const DepartmentResult& result) {
    // carriedLines counts appended and folded lines alike.
    const Reconciliation& report = result.reconciliation;
    QCOMPARE(report.carriedLines, result.written.appended + result.written.folded);
    const QString lines = QStringLiteral("FlgT = %1").arg(d);
    QCOMPARE(report.debitWritten, reportSum(a, "denpyou1", "Lkingaku", lines));
    QCOMPARE(report.creditWritten, reportSum(a, "denpyou1", "Rkingaku", lines));
    const QString rows = QStringLiteral("B_ID = %1").arg(d);
    // The report covers three master tables; each table's row count and every amount it lists must
    // match the A level's rows with B_ID d.
    QCOMPARE(report.masters.size(), 3);
    for (const Reconciliation::Master& master : report.masters) {
        QCOMPARE(master.rows,
                 qint64(read(a, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(master.table, rows))
                            .size()));
        for (const Reconciliation::Amount& amount : master.amounts)
            QCOMPARE(amount.written, reportSum(a, master.table, amount.field, rows));
    }
}

// Sorts by numeric SNo and Sub_No, the A query's ORDER BY, so both lists compare row for row.
void sortVoucherLines(ModelDepartment& department) {
    std::sort(department.voucherLines.begin(), department.voucherLines.end(),
              [](const QString& x, const QString& y) {
                  const QStringList a = x.split(u'|'), b = y.split(u'|');
                  return std::pair(a[0].toLongLong(), a[1].toLongLong()) <
                         std::pair(b[0].toLongLong(), b[1].toLongLong());
              });
}

} // namespace

class TestMergeModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void randomScenarios_data();
    void randomScenarios();
};

// 150 fixed seeds, so a failing scenario repeats from its seed.
void TestMergeModel::randomScenarios_data() {
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 150; ++seed)
        QTest::addRow("seed %d", seed) << seed;
}

// Each scenario merges a few departments, then merges again after some of
// them changed and with some selections cancelled: every department holds
// what its last merged state gives, the A level's own rows stay.
void TestMergeModel::randomScenarios() {
    QFETCH(int, seed);
    // Every random choice of the scenario comes from this one generator, so the draw order decides
    // the scenario.
    Rng rng(seed);
    RunHarness h;
    const int departments = pick(rng, 1, 3);
    QList<BLevelData> data;
    QList<std::pair<QString, QString>> list;
    for (int d = 1; d <= departments; ++d) {
        data << randomBLevel(rng);
        list << std::pair(QStringLiteral("部門%1").arg(d),
                          writeBLevel(h.folder, QStringLiteral("B%1").arg(d), data.last()));
    }
    const QString a = makeALevel(h.folder, "A", kPassWord, list);
    // A line the A level holds of its own, tagged 0, must survive both rounds.
    putRows(a, "denpyou1", {line(77, 1, 0, 123)}); // the A level's own line
    h.open(a);

    // The B-level state each department last merged, which is what the A level must hold for it.
    QList<BLevelData> merged(departments);
    for (int round = 0; round < 2; ++round) {
        h.selectionAnswers.clear();
        for (int d = 1; d <= departments; ++d) {
            // Only the second round may cancel a selection; in round 0 the && stops before
            // chance(), so no draw is made.
            const bool cancel = round == 1 && chance(rng, 25);
            h.selectionAnswers << !cancel;
            // Changed data is written even for a cancelled department, whose A rows must then stay
            // at the earlier state.
            if (round == 1 && chance(rng, 60)) { // the department's data changed
                data[d - 1] = randomBLevel(rng);
                // The old folder is removed so that the new B level is written under the same
                // name.
                QDir(list[d - 1].second).removeRecursively();
                writeBLevel(h.folder, QStringLiteral("B%1").arg(d), data[d - 1]);
            }
            if (!cancel)
                merged[d - 1] = data[d - 1];
        }
        QCOMPARE(h.merge(), MergeRun::Outcome::Completed);
        qint64 total = 0;
        for (int d = 1; d <= departments; ++d) {
            // Every department is checked against the model, cancelled ones included, whose
            // expected rows come from their last merged state.
            ModelDepartment expected = model(merged[d - 1], d);
            ModelDepartment actual = departmentOf(a, d);
            sortVoucherLines(expected);
            QCOMPARE(actual.voucherLines, expected.voucherLines);
            QCOMPARE(actual.accounts, expected.accounts);
            QCOMPARE(actual.accountsByNumber, expected.accountsByNumber);
            QCOMPARE(actual.subAccounts, expected.subAccounts);
            const DepartmentResult& result = h.run->results()[d - 1];
            // Counts and the report are checked only for departments merged in this round.
            if (result.outcome == DepartmentResult::Outcome::Merged) {
                QCOMPARE(result.notCarried, expected.notCarried);
                QCOMPARE(result.written.appended, qint64(expected.voucherLines.size()));
                checkReport(a, d, result);
                total += result.written.appended;
            } else {
                QCOMPARE(result.outcome, DepartmentResult::Outcome::Cancelled);
            }
        }
        // The run's total counts the appended lines of merged departments only.
        QCOMPARE(h.run->total(), total);
        // Exactly one FlgT 0 line, the A level's own, remains after each round.
        QCOMPARE(voucherLinesOf(a, 0).size(), 1);
    }
}

QTEST_GUILESS_MAIN(TestMergeModel)
#include "tst_mergemodel.moc"
