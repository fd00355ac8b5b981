/*
 * Turns the exporter's texts into what a spreadsheet expects: column letters and range addresses,
 * sheet names that are valid and not taken, proposed output file names, numbers recognised in a
 * cell's text along with the format they were written in, widths in character units, and colours
 * in a different byte order. The functions do not depend on each other, and they share no state
 * except one compiled pattern.
 */
#include "SheetText.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace marubo::exchange {

namespace {

// Characters that take two columns: the East Asian wide and full-width ranges.
bool isFullWidth(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Built once and shared, so isValidSheetName refuses exactly the characters that sheetNameOfFile
// replaces.
const QRegularExpression& forbiddenInSheetNames() {
    static const QRegularExpression forbidden(QStringLiteral("[:\\\\/?*\\[\\]]"));
    return forbidden;
}

} // namespace

QString ColumnLetters(int n) {
    if (n <= 26)
        return QString(QChar(64 + n));
    // Two letters: the first counts the whole 26s before n, and the second cycles through A to Z.
    // For 53, 64+52/26 gives 'B' and 64+((2+53)%27) gives 'A', so the result is "BA".
    const int first = 64 + (n - 1) / 26;
    const int second = 64 + (((n - 1) / 26 + n) % 27);
    return QString(QChar(first)) + QChar(second);
}

QString RangeText(int row, int column, int rowSpan, int columnSpan) {
    return QStringLiteral("%1%2:%3%4")
        .arg(ColumnLetters(column))
        .arg(row)
        .arg(ColumnLetters(column + columnSpan))
        .arg(row + rowSpan);
}

bool BookNameFree(const QStringList& openBooks, const QString& name) {
    for (const QString& book : openBooks) {
        if (book == name)
            return false;
    }
    return true;
}

// k is raised before each test, so the first suffix is (2). With "S" and "S(2)" taken, "S" becomes
// "S(2)" and then "S(2)(3)". A free `wanted` comes back unchanged.
QString freeSheetName(const QString& wanted, const QStringList& openBooks) {
    QString candidate = wanted;
    int k = 1;
    do {
        ++k;
        if (!BookNameFree(openBooks, candidate))
            candidate += QStringLiteral("(%1)").arg(k);
    } while (!BookNameFree(openBooks, candidate));
    return candidate;
}

bool isValidSheetName(const QString& name) {
    return !name.isEmpty() && name.size() <= 31 && !name.contains(forbiddenInSheetNames()) &&
           !name.startsWith(QLatin1Char('\'')) && !name.endsWith(QLatin1Char('\''));
}

// completeBaseName drops only the last suffix. The cut to 31 comes before the apostrophes are
// stripped, so the limit holds: "'Q1:Sales'.xlsx" gives "Q1_Sales".
QString sheetNameOfFile(const QString& path) {
    QString name = QFileInfo(path).completeBaseName();
    name.replace(forbiddenInSheetNames(), QStringLiteral("_"));
    name = name.left(31);
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

QString proposedSheetFileName(const QString& table, const QDate& day) {
    return proposedFileName(table, day, QStringLiteral("xlsx"));
}

// The name is trimmed first, so a name of blanks only also falls back to the fixed default.
// Characters that no file name may hold, and control characters, become underscores.
QString proposedFileName(const QString& name, const QDate& day, const QString& suffix) {
    QString base = name.trimmed();
    static const QRegularExpression unfit(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1F]"));
    base.replace(unfit, QStringLiteral("_"));
    if (base.isEmpty())
        base = QStringLiteral("データ");
    return base + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('.') +
           suffix;
}

// Traced: "-1,234.50" passes the minus, reads "1", then the group ",234", then two decimals, and
// gives -1234.5 with "#,##0.00". "12" gives 12 with an empty format. "1,23", "1.", "-" and "" give
// none.
std::optional<std::pair<double, QString>> sheetNumber(const QString& text) {
    // By hand rather than by a pattern: every cell of a large sheet goes through it.
    const qsizetype n = text.size();
    auto digit = [&](qsizetype i) { return i < n && text[i] >= u'0' && text[i] <= u'9'; };
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype integerStart = i;
    bool grouped = false;
    if (!digit(i))
        return std::nullopt;
    if (text[i] == u'0') {
        ++i; // a lone 0: codes with leading zeros stay texts
    } else {
        while (digit(i))
            ++i;
        // Commas are taken only after a first run of at most three digits, and each comma must be
        // followed by three digits.
        if (i < n && text[i] == u',' && i - integerStart <= 3) {
            while (i < n && text[i] == u',') {
                if (!(digit(i + 1) && digit(i + 2) && digit(i + 3)))
                    return std::nullopt;
                i += 4;
            }
            grouped = true;
        }
    }
    // A digit right after a lone 0 ("007") or after the last group ("1,2345") ends the match. The
    // integer part, commas included, may run to 15 characters.
    if (digit(i) || i - integerStart > 15)
        return std::nullopt;
    qsizetype decimals = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        while (digit(i)) {
            ++i;
            ++decimals;
        }
        if (decimals == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value =
        grouped ? QString(text).remove(QLatin1Char(',')).toDouble(&ok) : text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    QString format;
    // Plain digits get an empty format. Otherwise the format repeats the grouping and the count of
    // decimals, so "0.5" gives "0.0".
    if (grouped || decimals > 0) {
        format = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
        if (decimals > 0)
            format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    }
    return std::pair{value, format};
}

double textWidthUnits(const QString& text) {
    double units = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is read as one character, so a wide character beyond the basic plane
        // still counts once, as two units. A lone surrogate counts one. "A漢" gives 3.
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        units += isFullWidth(c) ? 2 : 1;
    }
    return units;
}

std::optional<quint32> rgbOf(quint32 gridColour) {
    if (gridColour > 0xFFFFFF)
        return std::nullopt;
    // Swaps the low and high bytes: 0x0000FF, red as the grids hold it, gives 0xFF0000. Anything
    // above 0xFFFFFF gets none.
    return ((gridColour & 0xFF) << 16) | (gridColour & 0xFF00) | ((gridColour >> 16) & 0xFF);
}

} // namespace marubo::exchange
