#include "XlsxWriter.h"

#include "ExchangeError.h"
#include "PartFile.h"
#include "SheetText.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <tuple>
#include <xlsxwriter.h>

namespace marubo::exchange {

namespace {

constexpr qsizetype kMaxCellText = 32767; // the most a cell holds
constexpr qint64 kMaxRows = 1048576;      // the most a sheet holds
constexpr int kNumberFormat64 = 64;

std::optional<uint8_t> borderStyleOf(int weight) {
    switch (weight) {
    case 1:
        return LXW_BORDER_HAIR;
    case 2:
        return LXW_BORDER_THIN;
    case -4138:
        return LXW_BORDER_MEDIUM;
    case 4:
        return LXW_BORDER_THICK;
    default:
        return std::nullopt;
    }
}

// libxlsxwriter takes 0 for "not set"; black has a value of its own.
lxw_color_t lxwColour(quint32 rgb) {
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

} // namespace

// What decides a cell's format besides the sheet's font.
struct XlsxWriter::Look {
    bool inRange = false;   // borders and the cell fill
    bool titleFill = false; // the title row's fill
    bool bold = false;      // a total
    int numberIndex = -1;   // a built-in number format, or -1
    QString numberText;     // the format of a number's text, or empty
};

struct XlsxWriter::Book {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* fontOnly = nullptr;
    std::map<std::tuple<bool, bool, bool, int, QString>, lxw_format*> formats;

    ~Book() {
        if (workbook)
            lxw_workbook_free(workbook);
    }

    lxw_format* format(const Look& look, const SheetStyle& style) {
        lxw_format*& made =
            formats[{look.inRange, look.titleFill, look.bold, look.numberIndex, look.numberText}];
        if (made)
            return made;
        made = workbook_add_format(workbook);
        const SheetFont& font = style.font;
        format_set_font_name(made, font.name.toUtf8().constData());
        format_set_font_size(made, font.size);
        if (font.rgb)
            format_set_font_color(made, lxwColour(*font.rgb));
        if (font.bold || look.bold)
            format_set_bold(made);
        if (font.italic)
            format_set_italic(made);
        if (font.strikeOut)
            format_set_font_strikeout(made);
        if (look.inRange) {
            if (const auto border = borderStyleOf(style.borderWeight)) {
                format_set_border(made, *border);
                format_set_border_color(made, lxwColour(style.borderRgb));
            }
        }
        const std::optional<quint32> fill = look.titleFill ? style.titleFill
                                            : look.inRange ? style.cellFill
                                                           : std::nullopt;
        if (fill) {
            format_set_pattern(made, LXW_PATTERN_SOLID);
            format_set_bg_color(made, lxwColour(*fill));
        }
        if (look.numberIndex >= 0)
            format_set_num_format_index(made, uint8_t(look.numberIndex));
        else if (!look.numberText.isEmpty())
            format_set_num_format(made, look.numberText.toUtf8().constData());
        return made;
    }
};

XlsxWriter::XlsxWriter(const QString& path, const SheetStyle& style)
    : path_(path), style_(style), book_(std::make_unique<Book>()) {
    style_.columns = std::max(style_.columns, 0);
    const QFileInfo target(path);
    // libxlsxwriter writes to a name of our own beside the target first; made
    // here, so that a folder that takes no file is known before any row.
    part_ = std::make_unique<PartFile>(path, kSheetFailed);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book_->workbook = workbook_new_opt(QFile::encodeName(part_->path()).constData(), &options);
    if (!book_->workbook)
        throw ExchangeError(kSheetFailed);
    book_->fontOnly = book_->format(Look{}, style_);
    startSheet(style_, {target.fileName()});
}

void XlsxWriter::startSheet(const SheetStyle& style, const QStringList& takenNames) {
    // The look of the cells comes from the first sheet's style.
    style_.columns = std::max(style.columns, 0);
    style_.titleRow = style.titleRow;
    style_.autoFit = style.autoFit;
    style_.sheetName = style.sheetName;
    style_.landscape = style.landscape;
    style_.frozenRows = style.frozenRows;
    style_.frozenColumns = style.frozenColumns;
    QString name = sheetNameOfFile(path_);
    if (!style_.sheetName.isEmpty()) {
        const QString wanted = freeSheetName(style_.sheetName, takenNames);
        if (isValidSheetName(wanted))
            name = wanted;
    }
    if (sheetNames_.contains(name,
                             Qt::CaseInsensitive)) // two sheets of one name: the second gets (2)
        name = freeSheetName(name, sheetNames_);
    sheetNames_ << name;
    book_->sheet = workbook_add_worksheet(book_->workbook, name.toUtf8().constData());
    if (!book_->sheet)
        throw ExchangeError(kSheetFailed);
    if (style_.frozenRows > 0 || style_.frozenColumns > 0)
        worksheet_freeze_panes(book_->sheet, lxw_row_t(std::max(style_.frozenRows, 0)),
                               lxw_col_t(std::max(style_.frozenColumns, 0)));
    rows_ = 0;
    formatted_.assign(std::size_t(style_.columns), false);
    widest_.clear();
    lastUsedColumn_ = 0;
}

void XlsxWriter::nextSheet(const SheetStyle& style) {
    finishSheet();
    startSheet(style, sheetNames_ + QStringList{QFileInfo(path_).fileName()});
}

XlsxWriter::~XlsxWriter() {
    book_.reset(); // frees an unfinished workbook without writing it; then the part goes
}

void XlsxWriter::check(int error) {
    if (error != LXW_NO_ERROR)
        throw ExchangeError(kSheetFailed);
}

void XlsxWriter::writeCell(int column, const QString& text, const Look& look) {
    const auto row = lxw_row_t(rows_);
    const auto col = lxw_col_t(column - 1);
    if (text.isEmpty()) {
        check(worksheet_write_blank(book_->sheet, row, col, book_->format(look, style_)));
    } else if (const auto number = sheetNumber(text)) {
        Look numberLook = look;
        numberLook.numberText = number->second;
        check(worksheet_write_number(book_->sheet, row, col, number->first,
                                     book_->format(numberLook, style_)));
    } else {
        check(worksheet_write_string(book_->sheet, row, col,
                                     text.left(kMaxCellText).toUtf8().constData(),
                                     book_->format(look, style_)));
    }
    lastUsedColumn_ = std::max(lastUsedColumn_, column);
}

void XlsxWriter::addRow(const QStringList& texts, RowLook rowLook) {
    if (rows_ + 1 >= kMaxRows) // the row below the last is formatted too
        throw ExchangeError(kSheetFailed +
                            QStringLiteral("\nＥｘｃｅｌのシートに入る行数を超えています。"));
    const bool first = rows_ == 0 && rowLook == RowLook::Data;
    const int width = rowLook == RowLook::Note ? int(texts.size())
                                               : std::max<int>(int(texts.size()), style_.columns);
    if (widest_.size() < std::size_t(width))
        widest_.resize(std::size_t(width), 0.0);
    const bool anyRangeLook = style_.borderWeight != 0 || style_.cellFill.has_value();
    for (int column = 1; column <= width; ++column) {
        const QString text = column <= texts.size() ? texts[column - 1] : QString();
        Look look;
        look.inRange = column <= style_.columns && rowLook != RowLook::Note;
        look.titleFill = look.inRange && first && style_.titleRow && style_.titleFill.has_value();
        look.bold = rowLook == RowLook::Total;
        if (look.inRange && !first && formatted_[std::size_t(column - 1)])
            look.numberIndex = kNumberFormat64;
        if (rowLook == RowLook::Note) {
            if (!text.isEmpty()) // a note runs over the cells to its right: no width of its own
                writeCell(column, text, look);
            continue;
        }
        if (!text.isEmpty()) {
            widest_[std::size_t(column - 1)] =
                std::max(widest_[std::size_t(column - 1)], textWidthUnits(text));
        } else if (!(look.inRange && anyRangeLook) && !look.titleFill && look.numberIndex < 0) {
            continue; // nothing to show there
        }
        writeCell(column, text, look);
    }
    if (first) {
        for (int column = 1; column <= style_.columns; ++column)
            formatted_[std::size_t(column - 1)] =
                column <= texts.size() && texts[column - 1].endsWith(QLatin1Char('.'));
    }
    ++rows_;
}

void XlsxWriter::finish() {
    finishSheet();
    lxw_workbook* workbook = std::exchange(book_->workbook, nullptr);
    if (workbook_close(workbook) != LXW_NO_ERROR) // frees the workbook whatever happens
        throw ExchangeError(kSheetFailed);
    part_->commit();
}

void XlsxWriter::finishSheet() {
    // Number format 64 reaches one row below the last.
    if (rows_ > 0) {
        Look look;
        look.numberIndex = kNumberFormat64;
        for (int column = 1; column <= style_.columns; ++column) {
            if (formatted_[std::size_t(column - 1)])
                writeCell(column, QString(), look);
        }
    }
    // Widths fitted to the texts, with a little room on either side; the
    // font of every cell also for the blank cells of the columns in use.
    for (int column = 1; column <= lastUsedColumn_; ++column) {
        const double widest = widest_[std::size_t(column - 1)];
        const bool fitted = style_.autoFit && widest > 0;
        const double width =
            fitted ? std::min(255.0, widest * style_.font.size / 11.0 + 1.0) : LXW_DEF_COL_WIDTH;
        check(worksheet_set_column(book_->sheet, lxw_col_t(column - 1), lxw_col_t(column - 1),
                                   width, book_->fontOnly));
    }
    if (!style_.sheetName.isEmpty())
        check(worksheet_set_header(book_->sheet, "&C&A"));
    if (style_.landscape)
        worksheet_set_landscape(book_->sheet);
    if (style_.frozenRows == 0 && style_.frozenColumns == 0) // a frozen sheet keeps its panes' own
        worksheet_set_selection(book_->sheet, 0, 0, 0, 0);
}

} // namespace marubo::exchange
