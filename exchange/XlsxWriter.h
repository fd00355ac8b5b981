#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace marubo::exchange {

class PartFile;

struct SheetFont {
    QString name = QStringLiteral("Noto Sans CJK JP");
    double size = 11; // points
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    std::optional<quint32> rgb; // 0xRRGGBB; none: the default colour
};

// The look of the sheet. The data range is the block from A1 over `columns`
// columns and every row written; the borders and fills cover it, blank
// cells included.
struct SheetStyle {
    int columns = 1;
    bool titleRow = true; // the first row holds titles (it takes the title fill)
    bool autoFit = true;  // widths fitted to the texts
    // The sheet's name, made free of the workbook's own name by suffixes
    // (see freeSheetName); with a name the printed page header shows it.
    // Empty (or a name no sheet can have): named after the file, no header.
    QString sheetName;
    SheetFont font;                   // of every cell
    int borderWeight = 2;             // 0: none; else 1 hairline, 2 thin, -4138 medium, 4 thick
    quint32 borderRgb = 0;            // 0xRRGGBB
    std::optional<quint32> cellFill;  // of the whole data range
    std::optional<quint32> titleFill; // of the title row, over the cell fill
    bool landscape = false;
    // Rows at the top and columns at the left that stay in view when the
    // sheet scrolls (the title row, the columns that name a row).
    int frozenRows = 0;
    int frozenColumns = 0;
};

// How a row stands out from the rows of data.
enum class RowLook {
    Data,  // as the style says
    Total, // a total under the data: bold, in the data range
    Note,  // a line of text below the data range: no borders, no fills
};

// Writes one sheet of rows as an .xlsx file, row after row, with
// libxlsxwriter's constant-memory mode: however many rows, the memory it
// takes stays the same. A cell's text that reads as a number (sheetNumber)
// becomes that number in the format it was written in; the columns of the
// data range whose first-row text ends in "." take number format 64 from the
// second row to one row below the last. The file is written under a
// temporary name beside `path` and put in place by finish(); until then, and
// after any failure, what is at `path` stays as it was.
class XlsxWriter {
public:
    // Throws ExchangeError(kSheetFailed) when the file cannot be started, and,
    // followed by the reason that names it, when nothing may be written at
    // `path` (see outputRefusal: a link, a folder, a device, a database).
    XlsxWriter(const QString& path, const SheetStyle& style);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // The texts of the next row, from column A; empty texts leave the cell
    // blank. Throws ExchangeError(kSheetFailed).
    void addRow(const QStringList& texts, RowLook rowLook = RowLook::Data);
    qint64 rowCount() const { return rows_; }
    // Completes the sheet written so far and begins another, named and
    // styled by `style` (the font and borders stay the first sheet's). Throws
    // ExchangeError(kSheetFailed).
    void nextSheet(const SheetStyle& style);
    // Completes the file and puts it in place. Throws ExchangeError(kSheetFailed).
    void finish();

private:
    struct Look;
    struct Book;
    void startSheet(const SheetStyle& style, const QStringList& takenNames);
    void finishSheet();
    void writeCell(int column, const QString& text, const Look& look);
    void check(int error);

    QString path_;
    std::unique_ptr<PartFile> part_;
    SheetStyle style_; // the current sheet's
    QStringList sheetNames_;
    std::unique_ptr<Book> book_;
    qint64 rows_ = 0;
    std::vector<bool> formatted_; // per column of the range: number format 64
    std::vector<double> widest_;  // per column: the widest text, in width units
    int lastUsedColumn_ = 0;
};

} // namespace marubo::exchange
