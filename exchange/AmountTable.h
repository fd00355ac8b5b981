#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace marubo::exchange {

// A table of exact amounts for output: a few text columns (codes, names)
// followed by amount columns, each amount an integer of ten-thousandths (the
// MONEY type), so that nothing is rounded on the way to the file.
struct AmountTable {
    QStringList titles; // of every column, the text columns first
    int textColumns = 0;
    struct Row {
        QStringList texts;           // textColumns of them
        std::vector<qint64> amounts; // titles.size() - textColumns of them
    };
    QList<Row> rows;
    bool totalRow = false;    // the last row is a total
    bool totalColumn = false; // the last column is a total
    QString sheetName;        // for the spreadsheet; empty: "Sheet1"
};

// An amount in ten-thousandths as plain text, exact and without separators:
// "1234", "-1234.5", "0.0001".
QString exactAmountText(qint64 tenThousandths);
// The same with thousands separators, `minus` in front of a negative amount:
// "1,234", "△1,234.5".
QString groupedAmountText(qint64 tenThousandths, const QString& minus = QStringLiteral("-"));

// Writes the table as CSV: UTF-8 with a byte-order mark, comma-separated, CR
// LF after each line, the titles first, amounts as exactAmountText; a text
// with a comma, a double quote or a line break is quoted, quotes doubled. The
// file is replaced whole or not at all. Throws ExchangeError
// (kCannotCreateCsv, kCsvExportFailed); where nothing may be written (see
// outputRefusal), kCannotCreateCsv followed by the reason that names the file.
void writeAmountCsv(const AmountTable& table, const QString& path);

// Writes the table as a formatted spreadsheet: the title row and the text
// columns frozen, amounts as numbers with thousands separators and negatives
// marked in red with △, the total row and column in bold, borders, widths
// fitted to the texts. Replaced whole or not at all. Throws
// ExchangeError(kSheetFailed), followed by the reason where nothing may be
// written (see outputRefusal).
void writeAmountSheet(const AmountTable& table, const QString& path);

} // namespace marubo::exchange
