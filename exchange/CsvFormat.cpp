/*
 * Holds the text rules of the grids' CSV files: quoting and joining exported values, a
 * line-by-line record parser that carries a quoted value over line breaks, a whole-text parser
 * that refuses unbalanced quotes, and the cleaning of full-width numbers and dates before they
 * reach a field. Parsing state lives in CsvRecordParser between addLine calls, so lines must be
 * fed in file order.
 */
#include "CsvFormat.h"

#include "ExchangeError.h"

#include <QRegularExpression>
#include <algorithm>

namespace marubo::exchange {

namespace {

// Skipped at the start of a line and around separators: codes 1 to 31 but TAB
// (a separator); line breaks never reach the parser inside a line.
bool isSkipped(QChar c) {
    // Code 0 is left out because addLine has already cut the line at its first NUL.
    return c.unicode() >= 1 && c.unicode() < 32 && c != u'\t';
}

bool isSeparator(QChar c) {
    return c == u',' || c == u'\t';
}

// Ends a value without quotes: a separator, or any control character.
bool endsBareValue(QChar c) {
    // Unlike isSkipped, TAB and every other code below 32 end a bare value.
    return isSeparator(c) || c.unicode() < 32;
}

// Full-width digits map by their offset from U+FF10, so U+FF15 gives '5'. Any character not listed
// comes back unchanged.
QChar halfWidth(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0xFF10 && u <= 0xFF19)
        return QChar(char16_t(u'0' + (u - 0xFF10)));
    switch (u) {
    case 0xFF0C:
        return u',';
    case 0xFF0E:
        return u'.';
    case 0xFF0D:
    case 0x2212: // minus sign
        return u'-';
    case 0xFF0B:
        return u'+';
    case 0xFF0F:
        return u'/';
    case 0x3000:
        return u' ';
    default:
        return c;
    }
}

} // namespace

QString trimControl(const QString& text) {
    qsizetype begin = 0, end = text.size();
    // Code 32 is the space, so blanks are trimmed too; a text made only of such characters gives
    // an empty string.
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString quoteCsvValue(const QString& value) {
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString csvLine(const QList<CsvColumnValue>& columns, const QString& separator) {
    QString line;
    for (const CsvColumnValue& column : columns) {
        // Only position 0 gets no separator in front. With TAB and positions 0 and 2 the line is
        // "a", TAB, then "b", each quoted. A column without a value still adds its separator.
        if (column.position > 0)
            line += separator;
        if (column.value)
            line += quoteCsvValue(*column.value);
    }
    return line;
}

bool CsvRecordParser::addLine(QStringView line, QStringView lineBreak) {
    if (const qsizetype nul = line.indexOf(QChar(0)); nul >= 0)
        line.truncate(nul);
    const qsizetype n = line.size();
    qsizetype p = 0;
    // When no quoted value is open, this line starts a new record, so the last record's values and
    // flags are dropped. When one is open, reading goes on from the line's first character with
    // nothing skipped.
    if (!inQuotes_) {
        values_.clear();
        strayQuote_ = false;
        textAfterQuote_ = false;
        held_ = 0;
        while (p < n && isSkipped(line[p]))
            ++p;
        // Covers a line of skipped control characters as well as a truly empty one.
        if (p == n)
            return true; // an empty line: no values
    }
    for (;;) {
        bool quoted = false;
        if (inQuotes_) {
            // The quoted value, maybe begun in an earlier line.
            for (;;) {
                const qsizetype quote = line.indexOf(u'"', p);
                if (quote < 0) {
                    current_ += line.sliced(p);
                    current_ += lineBreak;
                    // The line break is kept inside the value and counted as held.
                    held_ += n - p + lineBreak.size();
                    return false;
                }
                current_ += line.sliced(p, quote - p);
                held_ += quote - p;
                // A doubled quote adds one quote to the value and the scan goes on after both.
                if (quote + 1 < n && line[quote + 1] == u'"') {
                    current_ += u'"';
                    p = quote + 2;
                    continue;
                }
                p = quote + 1;
                break;
            }
            inQuotes_ = false;
            quoted = true;
            values_ << current_;
            current_.clear();
        } else if (line[p] == u'"') {
            inQuotes_ = true;
            ++p;
            continue;
        } else {
            const qsizetype start = p;
            while (p < n && !endsBareValue(line[p])) {
                // A quote inside a bare value only sets the flag; the value is still taken as it
                // stands.
                strayQuote_ = strayQuote_ || line[p] == u'"';
                ++p;
            }
            values_ << line.sliced(start, p - start).toString();
            held_ += p - start;
        }
        // After a value.
        while (p < n && isSkipped(line[p]))
            ++p;
        if (p < n && isSeparator(line[p])) {
            ++p;
            if (p == n) {
                // "a," gives the two values "a" and "".
                values_ << QString(); // a separator at the very end
                return true;
            }
            while (p < n && isSkipped(line[p]))
                ++p;
        } else if (p < n) {
            // What follows a closing quote starts the next value: the record
            // is refused, as its later values would land in other columns.
            textAfterQuote_ = textAfterQuote_ || quoted;
        }
        if (p >= n)
            return true;
    }
}

QList<QStringList> parseCsvText(const QString& text) {
    QList<QStringList> records;
    CsvRecordParser parser;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        qsizetype next = end;
        // A CR followed by LF is one break of two characters; a lone CR or LF is one.
        if (next < text.size())
            next +=
                text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n' ? 2 : 1;
        const QStringView view(text);
        if (parser.addLine(view.sliced(start, end - start), view.sliced(end, next - end))) {
            // The flags are checked only once a record is complete, because a record can span
            // several lines.
            if (parser.strayQuote())
                throw ExchangeError(QStringLiteral("引用符「\"」の対応が取れていません。"));
            if (parser.textAfterQuote())
                throw ExchangeError(
                    QStringLiteral("引用符「\"」で囲んだ値の後に、区切りでない文字があります。"));
            records << parser.values();
        }
        start = next;
    }
    // A quote still open at the end of the text means its last record never completed.
    if (parser.inQuotes())
        throw ExchangeError(QStringLiteral("引用符が閉じていません。"));
    return records;
}

std::optional<QString> plainNumber(const QString& text) {
    // Most numbers are plain already: they need no pattern.
    const bool alreadyPlain = std::all_of(text.begin(), text.end(), [](QChar c) {
        // An empty text passes this check as well, so it returns none.
        return (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    });
    if (alreadyPlain)
        return std::nullopt;
    QString half;
    half.reserve(text.size());
    for (const QChar c : text)
        half += halfWidth(c);
    half = half.trimmed();
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)([0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)?(\\.[0-9]+)?$"));
    const QRegularExpressionMatch match = number.match(half);
    // Rejects a sign alone, such as "-", which has neither an integer part nor a fraction.
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        return std::nullopt;
    QString plain = match.captured(1) + match.captured(2).remove(u',') + match.captured(3);
    // "+5" matches but gives "+5" again, so it returns none.
    if (plain == text)
        return std::nullopt;
    return plain;
}

QString halfWidthDigits(const QString& text) {
    QString half = text;
    for (QChar& c : half) {
        const QChar h = halfWidth(c);
        // A full-width comma or space is left as it is; the minus sign U+2212 becomes '-' here
        // too.
        if (h.isDigit() || h == u'/' || h == u'-')
            c = h;
    }
    return half;
}

} // namespace marubo::exchange
