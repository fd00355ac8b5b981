/*
 * Turns amounts held as signed integer ten-thousandths into text, and writes an AmountTable two
 * ways. As CSV, it writes the titles, then each row's texts and exact amounts. As an xlsx sheet
 * through libxlsxwriter, it makes cell formats lazily in SheetFormats and grows each column's
 * width to its widest text. The sheet goes into a PartFile that is committed only after the
 * workbook closes without error. Every failure is thrown as ExchangeError.
 */
#include "AmountTable.h"

#include "ExchangeError.h"
#include "PartFile.h"
#include "SafeFile.h"
#include "SheetText.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <xlsxwriter.h>

namespace marubo::exchange {

namespace {

// The whole units and the ten-thousandths of an amount's magnitude.
struct Magnitude {
    bool negative;
    quint64 whole;
    quint64 fraction;
};

Magnitude magnitudeOf(qint64 tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating in unsigned arithmetic keeps the lowest qint64 from overflowing; -12345 gives
    // negative, whole 1 and fraction 2345.
    const quint64 magnitude = negative ? 0 - quint64(tenThousandths) : quint64(tenThousandths);
    return {negative, magnitude / 10000, magnitude % 10000};
}

QString fractionText(quint64 fraction) {
    if (fraction == 0)
        return {};
    // The fraction is padded to four digits and then stripped of trailing zeros, so 500 becomes
    // 0500 and then .05.
    QString digits = QString::number(fraction).rightJustified(4, u'0');
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return QLatin1Char('.') + digits;
}

QString csvField(const QString& text) {
    // A field is quoted only when a comma, quote or line break would split it; inner quotes are
    // doubled, so a"b becomes "a""b".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString exactAmountText(qint64 tenThousandths) {
    const Magnitude m = magnitudeOf(tenThousandths);
    return (m.negative ? QStringLiteral("-") : QString()) + QString::number(m.whole) +
           fractionText(m.fraction);
}

QString groupedAmountText(qint64 tenThousandths, const QString& minus) {
    const Magnitude m = magnitudeOf(tenThousandths);
    QString whole = QString::number(m.whole);
    // Commas go in from the right every three digits: 1234567 gets one at position 4, then at 1,
    // giving 1,234,567.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    return (m.negative ? minus : QString()) + whole + fractionText(m.fraction);
}

void writeAmountCsv(const AmountTable& table, const QString& path) {
    // A non-empty refusal from outputRefusal stops the write before any file is opened, with its
    // reason appended to the message.
    if (const QString refusal = outputRefusal(path); !refusal.isEmpty())
        throw ExchangeError(kCannotCreateCsv + u'\n' + refusal);
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExchangeError(kCannotCreateCsv);
    QString text;
    auto endLine = [&](QStringList& fields) {
        text += fields.join(u',') + QStringLiteral("\r\n");
        fields.clear();
    };
    QStringList fields;
    for (const QString& title : table.titles)
        fields << csvField(title);
    endLine(fields);
    for (const AmountTable::Row& row : table.rows) {
        for (const QString& value : row.texts)
            fields << csvField(value);
        for (qint64 amount : row.amounts)
            fields << exactAmountText(amount);
        endLine(fields);
    }
    // The UTF-8 byte order mark goes first; every line ends with CR LF.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ExchangeError(kCsvExportFailed);
}

namespace {

// The cell formats of the sheet.
class SheetFormats {
public:
    explicit SheetFormats(lxw_workbook* book) : book_(book) {}

    lxw_format* title() {
        if (!title_) {
            title_ = bordered(true);
            format_set_bg_color(title_, 0xE8E8E8);
            format_set_align(title_, LXW_ALIGN_CENTER);
        }
        return title_;
    }
    lxw_format* text(bool total) {
        // Each format is made once and reused; the index is the total flag, which makes the text
        // bold.
        lxw_format*& made = text_[total];
        if (!made)
            made = bordered(total);
        return made;
    }
    lxw_format* amount(qint64 tenThousandths, bool total) {
        // Whole amounts get a format without decimals; an amount with a fraction shows one to four
        // decimal places.
        const bool fraction = tenThousandths % 10000 != 0;
        lxw_format*& made = amount_[fraction][total];
        if (!made) {
            made = bordered(total);
            // Negative amounts marked as accounts are: red, with △.
            format_set_num_format(made, fraction ? "#,##0.0###;[Red]\"△\"#,##0.0###"
                                                 : "#,##0;[Red]\"△\"#,##0");
        }
        return made;
    }

private:
    lxw_format* bordered(bool bold) {
        lxw_format* format = workbook_add_format(book_);
        format_set_font_name(format, "Noto Sans CJK JP");
        format_set_font_size(format, 10);
        format_set_border(format, LXW_BORDER_THIN);
        if (bold)
            format_set_bold(format);
        return format;
    }

    lxw_workbook* book_;
    lxw_format* title_ = nullptr;
    lxw_format* text_[2] = {};
    lxw_format* amount_[2][2] = {};
};

void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw ExchangeError(kSheetFailed);
}

} // namespace

void writeAmountSheet(const AmountTable& table, const QString& path) {
    PartFile part(path, kSheetFailed);
    // The workbook is written to the part file's path, not to path itself.
    lxw_workbook* book = workbook_new(QFile::encodeName(part.path()).constData());
    if (!book)
        throw ExchangeError(kSheetFailed);
    bool closed = false;
    // Frees the workbook on any throw that comes before workbook_close; once closed is set,
    // workbook_close does the freeing.
    struct Closer {
        lxw_workbook* book;
        bool& closed;
        ~Closer() {
            if (!closed)
                lxw_workbook_free(book);
        }
    } closer{book, closed};

    const QString name =
        isValidSheetName(table.sheetName) ? table.sheetName : QStringLiteral("Sheet1");
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.toUtf8().constData());
    if (!sheet)
        throw ExchangeError(kSheetFailed);
    SheetFormats formats(book);
    const int columns = int(table.titles.size());
    std::vector<double> widths(size_t(columns), 0.0);
    auto fit = [&](int column, const QString& text) {
        widths[size_t(column)] = std::max(widths[size_t(column)], textWidthUnits(text));
    };

    for (int c = 0; c < columns; ++c) {
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), table.titles[c].toUtf8().constData(),
                                     formats.title()));
        fit(c, table.titles[c]);
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const AmountTable::Row& row = table.rows[r];
        const auto sheetRow = lxw_row_t(r + 1);
        // Sheet row r+1 holds table row r, under the title row; with totalRow set, the last row is
        // bold.
        const bool totalRow = table.totalRow && r + 1 == table.rows.size();
        for (int c = 0; c < table.textColumns; ++c) {
            // A row with fewer texts than textColumns gets empty cells.
            const QString text = row.texts.value(c);
            check(worksheet_write_string(sheet, sheetRow, lxw_col_t(c), text.toUtf8().constData(),
                                         formats.text(totalRow)));
            fit(c, text);
        }
        for (size_t a = 0; a < row.amounts.size(); ++a) {
            const int c = table.textColumns + int(a);
            // With totalColumn set, the last column is bold too.
            const bool total = totalRow || (table.totalColumn && c + 1 == columns);
            // The amount 12345 is written as the number 1.2345.
            check(worksheet_write_number(sheet, sheetRow, lxw_col_t(c),
                                         double(row.amounts[a]) / 10000.0,
                                         formats.amount(row.amounts[a], total)));
            // The width is measured on the grouped text with the △ sign, as the number format
            // shows it.
            fit(c, groupedAmountText(row.amounts[a], QStringLiteral("△")));
        }
    }
    // Each width gets two units of margin and is capped at 255.
    for (int c = 0; c < columns; ++c)
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                   std::min(255.0, widths[size_t(c)] + 2.0), nullptr));
    // The title row and the text columns stay in view while scrolling.
    worksheet_freeze_panes(sheet, 1, lxw_col_t(table.textColumns));
    worksheet_set_landscape(sheet);
    check(worksheet_set_header(sheet, "&C&A"));
    closed = true;
    check(workbook_close(book)); // frees the workbook whatever happens
    part.commit();
}

} // namespace marubo::exchange
