/*
 * Maps declared SQL column types to field types and converts values along three paths. coerceValue
 * normalises a value being assigned: it turns empty into NULL, truncates text and range-checks
 * integers. valueFromStorage turns what SQLite returns back into typed variants. The valueAs
 * functions read a value as one type, with NULL giving zero, empty or false. Each failure throws a
 * Conversion EngineError naming the table, the field and its declared type. Shared helpers handle
 * whole-number checks, half-even rounding, date parsing and float text.
 */
#include "FieldDef.h"

#include "EngineError.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace marubo::store {

namespace {

// Takes the first digits after an opening parenthesis: "VARCHAR(40)" gives 40 and "NUMERIC(10,2)"
// gives 10. With none it gives 0, which size checks treat as no limit.
int sizeInParentheses(const QString& declared) {
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    const auto match = re.match(declared);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Falls back to "?" so the parenthesised part of a message is never empty.
QString typeLabel(const FieldDef& field) {
    return field.declaredType.isEmpty() ? QStringLiteral("?") : field.declaredType;
}

[[noreturn]] void conversionError(const FieldDef& field, const QString& table,
                                  const QString& what) {
    throw EngineError(EngineError::Kind::Conversion,
                      QStringLiteral("テーブル「%1」の項目「%2」（%3）：%4")
                          .arg(table, field.name, typeLabel(field), what));
}

// Every integer type is limited to 32 bits except SmallInt, which is limited to 16 bits. For
// example, 40000 fits an Integer field but is refused for a SmallInt field.
void checkIntegerRange(const FieldDef& field, qint64 value, const QString& table) {
    qint64 low = std::numeric_limits<qint32>::min();
    qint64 high = std::numeric_limits<qint32>::max();
    if (field.type == FieldType::SmallInt) {
        low = std::numeric_limits<qint16>::min();
        high = std::numeric_limits<qint16>::max();
    }
    if (value < low || value > high)
        conversionError(
            field, table,
            QStringLiteral("値 %1 は範囲（%2～%3）を超えています。").arg(value).arg(low).arg(high));
}

bool isIntegerVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isFloatVariant(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool parseInteger(const QString& text, qint64& out) {
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    return ok;
}

// A result that is not finite is refused even when the text parsed.
bool parseFloat(const QString& text, double& out) {
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(out);
}

// Rounds half to even first, so 2.5 becomes 2 and 3.5 becomes 4. A value beyond 64 bits, such as
// 1e20, is refused.
qint64 floatToInteger(const FieldDef& field, double value, const QString& table) {
    const std::optional<qint64> number = wholeNumber(roundHalfEven(value));
    if (!number)
        conversionError(field, table,
                        QStringLiteral("値 %1 は整数にできません。").arg(floatText(value)));
    return *number;
}

// The text is trimmed and compared case-insensitively, so "Yes" gives true. Unrecognised text such
// as "2" returns false and leaves `out` untouched.
bool parseBoolean(const QString& text, bool& out) {
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"1") {
        out = true;
        return true;
    }
    if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"0") {
        out = false;
        return true;
    }
    return false;
}

} // namespace

FieldDef fieldDefFromDeclaration(const QString& name, const QString& declaredType) {
    FieldDef field;
    field.name = name;
    field.declaredType = declaredType;
    const QString upper = declaredType.trimmed().toUpper();
    // The part before any parenthesis: "VARCHAR(40)" gives "VARCHAR".
    const QString base = upper.section(QLatin1Char('('), 0, 0).trimmed();
    if (base == u"VARCHAR") {
        field.type = FieldType::String;
        field.size = sizeInParentheses(upper);
    } else if (base == u"CHAR" || base == u"CHARACTER") {
        field.type = FieldType::FixedChar;
        field.size = sizeInParentheses(upper);
    } else if (base == u"SMALLINT") {
        field.type = FieldType::SmallInt;
    } else if (base == u"AUTOINC") {
        field.type = FieldType::AutoInc;
    } else if (base == u"INTEGER" || base == u"INT" || base == u"WORD" || base == u"BYTE") {
        field.type = FieldType::Integer;
    } else if (base == u"MONEY") {
        field.type = FieldType::Money;
    } else if (base == u"FLOAT" || base == u"DOUBLE" || base == u"REAL" || base == u"NUMERIC" ||
               base == u"DECIMAL" || base == u"BCD") {
        field.type = FieldType::Float;
    } else if (base == u"DATE") {
        field.type = FieldType::Date;
    } else if (base == u"BOOLEAN" || base == u"BOOL") {
        field.type = FieldType::Boolean;
    } else if (upper.contains(u"INT")) { // SQLite's affinity rules for the rest
        field.type = FieldType::Integer;
    } else if (upper.contains(u"CHAR") || upper.contains(u"CLOB") || upper.contains(u"TEXT") ||
               upper.contains(u"MEMO")) {
        field.type = FieldType::String;
    } else if (upper.contains(u"REAL") || upper.contains(u"FLOA") || upper.contains(u"DOUB")) {
        field.type = FieldType::Float;
    } else if (upper.contains(u"BLOB") || upper.contains(u"GRAPHIC") || upper.contains(u"BYTES")) {
        field.type = FieldType::Blob;
    } else {
        // An empty declaration also ends here, as String.
        field.type = FieldType::String; // untyped columns: read as text
    }
    return field;
}

// The exact pass runs first, so an exact match wins over an earlier case-insensitive one. For
// fields "id" and "ID", looking up "ID" gives 1. Returns -1 when nothing matches.
qsizetype indexOfField(const QList<FieldDef>& fields, const QString& name) {
    // Names as written are found without folding case; a name that differs in
    // case only has the same length.
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].name.size() == name.size() &&
            fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The limit is 2^63. It is excluded because it does not fit, while -2^63 is included. Examples:
// 3.0 gives 3 and 2.5 gives nothing.
std::optional<qint64> wholeNumber(double value) {
    // -2^63 and 2^63 are exact doubles; every whole double between them fits.
    constexpr double limit = 9223372036854775808.0;
    if (!(value >= -limit && value < limit) || value != std::floor(value))
        return std::nullopt; // also NaN and the infinities
    return qint64(value);
}

// Ties go to the even neighbour. For -2.5, floor is -3 and the difference is 0.5; fmod(-3, 2) is
// -1, so the result is -2.
double roundHalfEven(double value) {
    const double floorValue = std::floor(value);
    const double diff = value - floorValue;
    if (diff < 0.5)
        return floorValue;
    if (diff > 0.5)
        return floorValue + 1.0;
    return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

// Accepts four digits, then "-" or "/", then one or two digits, the same separator choice again
// and one or two digits; the two separators may differ. It also accepts eight digits run together.
// An impossible month or day gives an invalid QDate, which the callers check.
QDate parseDateText(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})\\s*$"));
    static const QRegularExpression compact(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    auto match = re.match(text);
    if (!match.hasMatch())
        match = compact.match(text);
    if (!match.hasMatch())
        return {};
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

// An impossible day or month, such as 13 for the month, gives an invalid QDate.
QDate parseIsoDate(QStringView text) {
    // YYYY-MM-DD, the form dates are stored in; checked by hand because it is
    // read for every date of every row.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const QChar c = text[starts[p] + i];
            if (c < u'0' || c > u'9')
                return {};
            parts[p] = parts[p] * 10 + (c.unicode() - u'0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

QString floatText(double value) {
    if (value == 0.0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary noise, so 0.1+0.2 prints "0.3". Because -0.0 equals
    // 0.0, the check above also prints negative zero as "0".
    return QString::number(value, 'g', 15);
}

// A value that already has the field's own type passes unchanged.
bool alreadyFits(const FieldDef& field, const QVariant& value) {
    // Integers never pass this fast path, so they always go through the range check in
    // coerceValue.
    switch (value.typeId()) {
    case QMetaType::QString: {
        if (!field.isText())
            return false;
        const qsizetype length = static_cast<const QString*>(value.constData())->size();
        return length > 0 &&
               (field.size <= 0 || length <= field.size); // empty text is stored as NULL
    }
    case QMetaType::Double:
        return field.isFloat() && std::isfinite(*static_cast<const double*>(value.constData()));
    case QMetaType::QDate:
        return field.type == FieldType::Date;
    case QMetaType::Bool:
        return field.type == FieldType::Boolean;
    default:
        return false;
    }
}

QVariant coerceValue(const FieldDef& field, const QVariant& value, const QString& table) {
    // NULL or invalid input always stores as NULL, whatever the field type.
    if (!value.isValid() || value.isNull())
        return {};
    if (alreadyFits(field, value))
        return value;
    // Dates become ISO text and floats use floatText. Text that ends up empty stores as NULL.
    // Over-long text is cut silently rather than refused: size 5 turns "abcdefg" into "abcde".
    if (field.isText()) {
        QString text = value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate)
                       : isFloatVariant(value)            ? floatText(value.toDouble())
                                                          : value.toString();
        if (text.isEmpty())
            return {};
        if (field.size > 0 && text.size() > field.size)
            text.truncate(field.size);
        return text;
    }
    if (field.isInteger()) {
        qint64 number = 0;
        if (isIntegerVariant(value)) {
            number = value.toLongLong();
        } else if (isFloatVariant(value)) {
            // For example, 2.5 stores as 2 in an integer field.
            number = floatToInteger(field, value.toDouble(), table);
        } else if (value.typeId() == QMetaType::Bool) {
            number = value.toBool() ? 1 : 0;
        } else if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            if (!parseInteger(text, number))
                conversionError(field, table,
                                QStringLiteral("「%1」は整数ではありません。").arg(text));
        } else {
            conversionError(
                field, table,
                QStringLiteral("この値は整数の項目に入れられません（%1）。").arg(value.toString()));
        }
        checkIntegerRange(field, number, table);
        // The result is held as a 64-bit value even for SmallInt; only the range differs.
        return QVariant(number);
    }
    if (field.isFloat()) {
        double number = 0;
        if (isIntegerVariant(value) || isFloatVariant(value)) {
            number = value.toDouble();
        } else if (value.typeId() == QMetaType::Bool) {
            number = value.toBool() ? 1 : 0;
        } else if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            if (!parseFloat(text, number))
                conversionError(field, table,
                                QStringLiteral("「%1」は数値ではありません。").arg(text));
        } else {
            conversionError(
                field, table,
                QStringLiteral("この値は数値の項目に入れられません（%1）。").arg(value.toString()));
        }
        // A non-finite double is turned away by alreadyFits and is caught here.
        if (!std::isfinite(number))
            conversionError(field, table, QStringLiteral("数値ではない値は入れられません。"));
        return QVariant(number);
    }
    if (field.type == FieldType::Date) {
        // An invalid QDate quietly becomes NULL, while unparseable text throws.
        if (value.typeId() == QMetaType::QDate) {
            const QDate date = value.toDate();
            return date.isValid() ? QVariant(date) : QVariant();
        }
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().date());
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            const QDate date = parseDateText(text);
            if (!date.isValid())
                conversionError(field, table,
                                QStringLiteral("「%1」は日付ではありません。").arg(text));
            return QVariant(date);
        }
        // conversionError never returns, so control cannot fall through to the Boolean branch.
        conversionError(
            field, table,
            QStringLiteral("この値は日付の項目に入れられません（%1）。").arg(value.toString()));
    }
    if (field.type == FieldType::Boolean) {
        if (value.typeId() == QMetaType::Bool)
            return value;
        // Any non-zero number is true, so 0.5 gives true.
        if (isIntegerVariant(value) || isFloatVariant(value))
            return QVariant(value.toDouble() != 0.0);
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        bool flag = false;
        if (!parseBoolean(text, flag))
            conversionError(field, table,
                            QStringLiteral("「%1」は真偽値ではありません。").arg(text));
        return QVariant(flag);
    }
    // Blob
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isEmpty() ? QVariant() : value;
    // Anything that is not already bytes is stored as UTF-8 text bytes; empty results become NULL.
    const QByteArray bytes = value.toString().toUtf8();
    return bytes.isEmpty() ? QVariant() : QVariant(bytes);
}

// Undoes the storage classes SQLite returns. For integer fields a whole double becomes an integer.
// For float fields an integer becomes a double. Date text becomes a QDate, and integers in Boolean
// fields become bools.
QVariant valueFromStorage(FieldType type, const QVariant& raw) {
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        // A whole number stored as a floating value reads as the integer;
        // one beyond 64 bits stays as stored, for the readers to refuse.
        if (isFloatVariant(raw))
            if (const std::optional<qint64> number = wholeNumber(raw.toDouble()))
                return QVariant(*number);
        return raw;
    case FieldType::Money:
    case FieldType::Float:
        if (isIntegerVariant(raw))
            return QVariant(double(raw.toLongLong()));
        return raw;
    case FieldType::Date:
        // Only the exact stored form becomes a date here. Other text stays a string for
        // valueAsDate's looser parser.
        if (raw.typeId() == QMetaType::QString) {
            const QDate date = parseIsoDate(*static_cast<const QString*>(raw.constData()));
            if (date.isValid())
                return QVariant(date);
        }
        return raw;
    case FieldType::Boolean:
        if (isIntegerVariant(raw))
            return QVariant(raw.toLongLong() != 0);
        return raw;
    default:
        return raw;
    }
}

// Formats by the value's runtime type, not the field's: dates as "yyyy/MM/dd", bools as "True" or
// "False", bytes decoded as UTF-8.
QString valueAsString(const FieldDef&, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return floatText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// Unlike coerceValue, this checks no 16- or 32-bit range. Blank text reads as 0.
qint64 valueAsInteger(const FieldDef& field, const QVariant& value, const QString& table) {
    if (!value.isValid() || value.isNull())
        return 0;
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isFloatVariant(value))
        return floatToInteger(field, value.toDouble(), table);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        qint64 number = 0;
        if (parseInteger(text, number))
            return number;
        conversionError(field, table, QStringLiteral("「%1」は整数ではありません。").arg(text));
    }
    // The function ends without a return only because conversionError is [[noreturn]].
    conversionError(field, table, QStringLiteral("この値は整数として読めません。"));
}

double valueAsFloat(const FieldDef& field, const QVariant& value, const QString& table) {
    if (!value.isValid() || value.isNull())
        return 0.0;
    if (isIntegerVariant(value) || isFloatVariant(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0.0;
        double number = 0;
        if (parseFloat(text, number))
            return number;
        conversionError(field, table, QStringLiteral("「%1」は数値ではありません。").arg(text));
    }
    conversionError(field, table, QStringLiteral("この値は数値として読めません。"));
}

// Blank text gives an invalid QDate without an error; other unparseable text throws.
QDate valueAsDate(const FieldDef& field, const QVariant& value, const QString& table) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QString) {
        const QDate date = parseDateText(value.toString());
        if (date.isValid() || value.toString().trimmed().isEmpty())
            return date;
    }
    conversionError(field, table,
                    QStringLiteral("「%1」は日付として読めません。").arg(value.toString()));
}

// Any other type is read through its text, so the string "yes" gives true.
bool valueAsBoolean(const FieldDef& field, const QVariant& value, const QString& table) {
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isIntegerVariant(value) || isFloatVariant(value))
        return value.toDouble() != 0.0;
    bool flag = false;
    if (parseBoolean(value.toString(), flag))
        return flag;
    conversionError(field, table,
                    QStringLiteral("「%1」は真偽値として読めません。").arg(value.toString()));
}

} // namespace marubo::store
