#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace marubo::exchange {

// The text rules of the grids' CSV files.
//
// A file written by an export: one line per row, each value in double quotes
// with a double quote inside doubled, the separator (TAB by default) in front
// of every column whose place in the grid is above 0, CR LF after every line.
// Values are written exactly as the grid shows them; a TAB or a line break
// inside a value stays inside its quotes.
//
// Reading: commas and TABs outside quotes both separate values. A value in
// double quotes runs to the next double quote that is not doubled, over line
// breaks if need be (the breaks are part of the value); what follows its
// closing quote without a separator starts the next value. Any other value
// runs up to a separator, a control character or the end of the line, spaces
// included. A double quote may only open or close a value, or stand doubled
// inside a quoted one: one inside a value without quotes (a stray quote, or
// the inner quote of a value written without doubling it) leaves the values
// after it in doubt, and makes the record unbalanced. Control characters (codes 1 to 31 other than
// TAB) are skipped at the start of a line and around separators; a separator at the very end of a
// line adds one more, empty, value; an empty line has no values; a NUL ends the line's text.

// `text` without the characters of code 32 and below at either end.
QString trimControl(const QString& text);

// One exported value: enclosed in double quotes, a double quote inside doubled.
QString quoteCsvValue(const QString& value);

// One exported line. Each item is a grid column that is exported: its position
// in the grid's column list and its value (none for a column without a field,
// which contributes its separator only). The separator goes in front of every
// column whose position is above 0.
struct CsvColumnValue {
    qsizetype position = 0;
    std::optional<QString> value;
};
QString csvLine(const QList<CsvColumnValue>& columns, const QString& separator);

// Splits a file's text into records, one physical line after another.
class CsvRecordParser {
public:
    // Adds the next line, without its line break; `lineBreak` is the break that
    // ended it (empty for a last line without one). True when the record is
    // complete: values() then holds it until the next line is added. False
    // while a quoted value goes on past this line; the break then belongs to
    // the value.
    bool addLine(QStringView line, QStringView lineBreak);
    // A quoted value is open: the record goes on in the next line.
    bool inQuotes() const { return inQuotes_; }
    // The record completed last has a double quote inside a value without
    // quotes: its values cannot be trusted.
    bool strayQuote() const { return strayQuote_; }
    // The record completed last has text between a closing quote and the next
    // separator: which column each value after it belongs to is in doubt.
    bool textAfterQuote() const { return textAfterQuote_; }
    const QStringList& values() const { return values_; }
    // Characters of the unfinished record held so far.
    qsizetype heldLength() const { return held_; }

private:
    QStringList values_;
    QString current_; // the quoted value being read
    bool inQuotes_ = false;
    bool strayQuote_ = false;
    bool textAfterQuote_ = false;
    qsizetype held_ = 0;
};

// The records of a whole text, as a file holding it would be read. Throws
// ExchangeError when a quote is left open at the end or a record has a stray
// quote or text after a closing quote.
QList<QStringList> parseCsvText(const QString& text);

// A number as a display format writes it, in plain digits: thousands
// separators dropped, full-width digits, signs, separators and points made
// half-width, blanks around it dropped ("1,000" gives "1000", "－２，５００．５"
// gives "-2500.5"). None when the text is no such number, or already plain.
std::optional<QString> plainNumber(const QString& text);

// Full-width digits, "／" and "－" made half-width: dates typed in full width.
QString halfWidthDigits(const QString& text);

} // namespace marubo::exchange
