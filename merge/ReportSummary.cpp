/*
 * Condenses a run's report table into one summary row per department, a total row and a verdict
 * text, and formats values for display. Columns are looked up by name, so a column missing from
 * the report gives empty cells instead of an error. Amounts are summed as whole ten-thousandths in
 * checked 64-bit integers, and an overflow turns that total into no value instead of a wrong
 * number. reportText is the shared formatter, used for the verdict's amounts and by the workbook
 * writer.
 */
#include "ReportSummary.h"

#include "store/FieldDef.h"

#include <QHash>
#include <cmath>
#include <optional>

namespace marubo {

namespace {

const QString kNumber = QStringLiteral("部門番号");
const QString kName = QStringLiteral("部門名");
const QString kOutcome = QStringLiteral("結果");
const QString kMerged = QStringLiteral("併合");
const QStringList kAmounts{QStringLiteral("借方元金額"), QStringLiteral("借方書込金額"),
                           QStringLiteral("貸方元金額"), QStringLiteral("貸方書込金額")};
const QString kDebitDifference = QStringLiteral("借方端数差");
const QString kCreditDifference = QStringLiteral("貸方端数差");
const QString kSource = QStringLiteral(" 元");
const QString kWritten = QStringLiteral(" 書込");
const QString kRemovedLines = QStringLiteral("削除 明細行数");
const QString kRemovedDebit = QStringLiteral("削除 借方金額");
const QString kRemovedCredit = QStringLiteral("削除 貸方金額");

// Amounts are kept in whole ten-thousandths, so that sums are exact; none for
// a value that many ten-thousandths do not fit in 64 bits (a damaged record's).
using Units = std::optional<qint64>;

Units units(const QVariant& value) {
    // Rounds to the nearest ten-thousandth: 12.34567 × 10000 = 123456.7, which becomes 123457
    // units. An empty QVariant converts to 0.0 and so gives 0 units.
    return store::wholeNumber(std::round(value.toDouble() * 10000.0));
}

Units plus(Units total, Units amount) {
    qint64 sum;
    // Once any term is missing the sum stays missing, so one damaged row empties its column's
    // total.
    if (!total || !amount || __builtin_add_overflow(*total, *amount, &sum))
        return std::nullopt;
    return sum;
}

double fromUnits(qint64 amount) {
    return double(amount) / 10000.0;
}

// Digits of a whole number, thousands separated by commas.
template <typename Whole> QString grouped(Whole whole) {
    QString digits = QString::number(whole);
    const qsizetype first = digits.startsWith(u'-') ? 1 : 0;
    // Inserts a comma every three digits from the right, never before the sign: 1234567 becomes
    // 1,234,567 and -123456 becomes -123,456.
    for (qsizetype at = digits.size() - 3; at > first; at -= 3)
        digits.insert(at, u',');
    return digits;
}

QString yen(Units amount) {
    if (!amount)
        return QStringLiteral("扱える範囲を超える額");
    QString text = reportText(fromUnits(*amount));
    // Positive amounts get an explicit plus sign; zero and negative amounts keep reportText's
    // form.
    if (*amount > 0)
        text.prepend(u'+');
    return text + QStringLiteral(" 円");
}

bool isNumber(const QVariant& value) {
    // Strings and nulls are not summed; every other valid type is, integers included.
    return value.isValid() && !value.isNull() && value.typeId() != QMetaType::QString;
}

// A department as the verdict names it.
QString named(const QVariantList& row) {
    // Expects the number and the name in the first two cells, as the rows built in of() have them.
    return QStringLiteral("%1 %2").arg(row[0].toString(), row[1].toString());
}

} // namespace

QString reportText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // Integers and other types that are not double are shown as whole numbers with separators.
    if (value.typeId() != QMetaType::Double)
        return grouped(value.toLongLong());
    // Doubles are shown through the same ten-thousandths as the sums, so at most four decimals
    // appear. For example, 1234567.5 is 12345675000 units: whole part 1,234,567, fraction 5000
    // trimmed to 5, giving 1,234,567.5.
    const Units amount = units(value);
    if (!amount)
        return store::floatText(value.toDouble()); // as stored
    // Unsigned, so that -2^63 has a magnitude too.
    const quint64 magnitude = *amount < 0 ? 0 - quint64(*amount) : quint64(*amount);
    QString text = grouped(magnitude / 10000);
    if (const quint64 fraction = magnitude % 10000; fraction != 0) {
        // The padding keeps leading zeros: 0.05 has fraction 500, which is padded to 0500 and
        // trimmed to 05, giving .05 rather than .5.
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += u'.' + decimals;
    }
    return *amount < 0 ? u'-' + text : text;
}

ReportSummary ReportSummary::of(const RunReport& report) {
    ReportSummary summary;
    summary.columns = QStringList{kNumber, kName, kOutcome} + kAmounts +
                      QStringList{kDebitDifference, kCreditDifference};
    // Maps each column name to its index; for a duplicate name, the last index wins.
    QHash<QString, qsizetype> at;
    for (qsizetype c = 0; c < report.columns.size(); ++c)
        at.insert(report.columns[c], c);
    // The account masters' pairs of sums: "<master> <field> 元" and "... 書込".
    QList<std::pair<qsizetype, qsizetype>> masterPairs;
    // A column ending in " 元" is paired with the same name ending in " 書込" only when that column
    // exists; unpaired columns are ignored.
    for (qsizetype c = 0; c < report.columns.size(); ++c)
        if (report.columns[c].endsWith(kSource)) {
            const QString written = report.columns[c].chopped(kSource.size()) + kWritten;
            if (at.contains(written))
                masterPairs << std::pair{c, at.value(written)};
        }

    // One total per summary column after the first three: four amounts, then the two rounding
    // differences at indices 4 and 5.
    QList<Units> totals(summary.columns.size() - 3, qint64(0));
    QStringList notMerged, differing, mastersDiffer, removed;
    qsizetype merged = 0;
    for (const QVariantList& source : report.rows) {
        auto value = [&](const QString& column) {
            // A column absent from the report gives an invalid QVariant, which the summary shows
            // as an empty cell.
            return at.contains(column) ? source.value(at.value(column)) : QVariant();
        };
        QVariantList row{value(kNumber), value(kName), value(kOutcome)};
        for (const QString& column : kAmounts + QStringList{kDebitDifference, kCreditDifference})
            row << value(column);
        for (qsizetype c = 3; c < row.size(); ++c)
            if (isNumber(row[c]))
                totals[c - 3] = plus(totals[c - 3], units(row[c]));
        summary.rows << row;

        // Removed departments are listed with the removed counts and amounts from the report, and
        // skip both the merged and the not-merged checks.
        if (isRemovedOutcome(row[2].toString())) {
            removed << QStringLiteral("%1（明細 %2 行、借方 %3、貸方 %4）")
                           .arg(row[0].toString(), reportText(value(kRemovedLines)),
                                reportText(value(kRemovedDebit)),
                                reportText(value(kRemovedCredit)));
            continue;
        }
        // Any outcome other than the merged one counts as not merged and is listed with its
        // outcome text.
        if (row[2].toString() != kMerged) {
            notMerged << QStringLiteral("%1（%2）").arg(named(row), row[2].toString());
            continue;
        }
        ++merged;
        // row[7] and row[8] are the debit and credit rounding differences. An empty cell gives 0
        // units. A value out of range gives no value, which compares unequal to 0, so the
        // department is listed as differing and yen shows the amount as out of range.
        const Units debit = units(row[7]), credit = units(row[8]);
        if (debit != 0 || credit != 0)
            differing << QStringLiteral("%1（借方 %2、貸方 %3）")
                             .arg(named(row), yen(debit), yen(credit));
        for (const auto& [sourceColumn, writtenColumn] : masterPairs)
            if (units(source.value(sourceColumn)) != units(source.value(writtenColumn))) {
                mastersDiffer << named(row);
                break;
            }
    }

    // The total row leaves the number cell empty and puts the merged count where the outcome goes.
    summary.total = QVariantList{QVariant(), QStringLiteral("合計"),
                                 QStringLiteral("併合 %1 部門").arg(merged)};
    for (const Units total : totals)
        summary.total << (total ? QVariant(fromUnits(*total)) : QVariant());

    QStringList verdict;
    const Units debitTotal = totals[4], creditTotal = totals[5];
    // The difference lists are only filled for merged departments, so with nothing merged they are
    // empty.
    if (merged == 0) {
        verdict << QStringLiteral("併合した部門はありません");
    } else if (differing.isEmpty() && mastersDiffer.isEmpty()) {
        // 全部門 is used only when no department is listed as not merged; removed departments do not
        // prevent it.
        verdict << QStringLiteral("%1で元と書込が一致（端数差 合計 0 円）")
                       .arg(notMerged.isEmpty() ? QStringLiteral("全部門")
                                                : QStringLiteral("併合した %1 部門").arg(merged));
    } else {
        if (!differing.isEmpty())
            verdict << QStringLiteral("元と書込に端数差のある部門: %1。端数差 合計 借方 %2、貸方 %3"
                                      "（合算した明細の金額を円未満で丸めた差）")
                           .arg(differing.join(QStringLiteral("、")), yen(debitTotal),
                                yen(creditTotal));
        if (!mastersDiffer.isEmpty())
            verdict << QStringLiteral(
                           "科目の合計が元と書込で一致しない部門: %1（明細で確認してください）")
                           .arg(mastersDiffer.join(QStringLiteral("、")));
    }
    if (!notMerged.isEmpty())
        verdict
            << QStringLiteral("併合していない部門: %1").arg(notMerged.join(QStringLiteral("、")));
    if (!removed.isEmpty())
        verdict << QStringLiteral("部門の一覧と合わないため、A階層から行を削除した部門番号: %1")
                       .arg(removed.join(QStringLiteral("、")));
    summary.verdict = verdict.join(QStringLiteral("。")) + QStringLiteral("。");
    // agrees needs at least one merged department, so an empty report does not agree. mastersAgree
    // holds whenever no pair differed, even with nothing merged.
    summary.agrees = merged > 0 && differing.isEmpty() && mastersDiffer.isEmpty();
    summary.mastersAgree = mastersDiffer.isEmpty();
    return summary;
}

RunReport ReportSummary::asReport() const {
    RunReport table;
    table.columns = columns;
    table.rows = rows;
    table.rows << total;
    return table;
}

} // namespace marubo
