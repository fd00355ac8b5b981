/*
 * Turns a computed Summary into an AmountTable with two text columns and both a total row and a
 * total column. It also runs the batch path, which reads an A level, sums one measure and writes
 * the result as CSV.
 */
#include "SummaryOutput.h"

#include "ALevelBooks.h"

namespace marubo {

exchange::AmountTable summaryTable(const Summary& summary) {
    exchange::AmountTable table;
    table.textColumns = 2;
    table.titles << QStringLiteral("科目コード") << QStringLiteral("科目名");
    for (const SummaryColumn& column : summary.columns)
        table.titles << column.title();
    table.titles << QStringLiteral("合計");
    const qsizetype columns = summary.columns.size();
    for (qsizetype a = 0; a < summary.accounts.size(); ++a) {
        exchange::AmountTable::Row row;
        row.texts << summary.accounts[a].code << summary.accounts[a].name;
        // Cells are stored row by row, one run of `columns` amounts per account: with 3 columns,
        // account 2 takes cells 6 to 8.
        row.amounts.assign(summary.cells.begin() + a * columns,
                           summary.cells.begin() + (a + 1) * columns);
        row.amounts.push_back(summary.rowTotals[size_t(a)]);
        table.rows << row;
    }
    exchange::AmountTable::Row total;
    total.texts << QStringLiteral("合計") << QString();
    total.amounts = summary.columnTotals;
    total.amounts.push_back(summary.total);
    table.rows << total;
    table.totalRow = true;
    table.totalColumn = true;
    table.sheetName = QStringLiteral("集計結果（%1）").arg(measureName(summary.measure));
    return table;
}

qint64 writeSummaryCsv(const QString& aLevel, SummaryMeasure measure, const QString& file,
                       const SummaryProgress& progress) {
    ALevelBooks books(aLevel);
    const exchange::AmountTable table = summaryTable(summarize(books, measure, progress));
    exchange::writeAmountCsv(table, file);
    // Counts the table's rows, the 合計 row included, plus one for the title line.
    return table.rows.size() + 1;
}

} // namespace marubo
