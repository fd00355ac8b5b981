#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace marubo::exchange {

// The rules of the spreadsheet output: names, addresses, numbers, widths,
// colours.

// The column name: "A" to "Z" for 1 to 26, two letters from 27 ("AA") to 702
// ("ZZ"); larger numbers are out of reach.
QString ColumnLetters(int n);

// The address of the block from (row, column) spanning `rowSpan` more rows and
// `columnSpan` more columns: (1, 1, 10, 2) gives "A1:C11".
QString RangeText(int row, int column, int rowSpan, int columnSpan);

// False when one of the open workbooks has exactly this name.
bool BookNameFree(const QStringList& openBooks, const QString& name);

// The name a sheet asked to be called `wanted` gets when `openBooks` are
// open: `wanted` while that name is free, else with suffixes that accumulate
// (S, S(2), S(2)(3), ...).
QString freeSheetName(const QString& wanted, const QStringList& openBooks);

// A valid sheet name: 1 to 31 characters, none of : \ / ? * [ ], not
// beginning or ending with an apostrophe.
bool isValidSheetName(const QString& name);

// The sheet name a file gives its one sheet: its base name made valid.
QString sheetNameOfFile(const QString& path);

// The file name proposed for the sheet of a table on a day: "BUMON_20240131.xlsx".
QString proposedSheetFileName(const QString& table, const QDate& day);
// The same for any output: "集計報告_20240131.csv" for ("集計報告", day, "csv").
QString proposedFileName(const QString& name, const QDate& day, const QString& suffix);

// A number as a spreadsheet reads it from a cell's text: an optional minus,
// digits (in groups of three with commas, or without), optional decimals;
// with the number format the text was written in ("#,##0", "0.00"; empty for
// plain digits). Codes with leading zeros ("007") stay texts, so that nothing
// of them is lost.
std::optional<std::pair<double, QString>> sheetNumber(const QString& text);

// The width of a text in characters of the default font: full-width
// characters count double.
double textWidthUnits(const QString& text);

// A colour as the grids hold it (0x00BBGGRR, red in the low byte) as
// 0xRRGGBB; none for values that are no RGB colour (system colours, "no
// colour").
std::optional<quint32> rgbOf(quint32 gridColour);

} // namespace marubo::exchange
