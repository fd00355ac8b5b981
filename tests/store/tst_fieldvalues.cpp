/*
 * Table-driven Qt tests fix how declared column types become field definitions and how values go
 * into and come out of those fields. Each _data slot builds named rows, and QTest runs it before
 * the matching test slot, which checks one row at a time. Every check starts from a FieldDef made
 * by fieldDefFromDeclaration. It then calls coerceValue, the three value readers, roundHalfEven or
 * wholeNumber on that definition or on a plain double. No state is shared between rows.
 */
#include "store/EngineError.h"
#include "store/FieldDef.h"

#include <QtTest>
#include <limits>

using namespace marubo::store;

// The value rules of the fields: what an assignment stores and what a reader gives.
class TestFieldValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void declaredTypes_data();
    void declaredTypes();
    void assignment_data();
    void assignment();
    void refusedAssignment_data();
    void refusedAssignment();
    void readers_data();
    void readers();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void wholeNumbers_data();
    void wholeNumbers();
};

// The size column holds the length in brackets for text types and 0 where the declaration has
// none, as with TEXT, which still maps to String. The lower-case row expects type keywords to
// match regardless of case.
void TestFieldValues::declaredTypes_data() {
    QTest::addColumn<QString>("declared");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("varchar") << "VARCHAR(40)" << int(FieldType::String) << 40;
    QTest::newRow("char") << "CHAR(5)" << int(FieldType::FixedChar) << 5;
    QTest::newRow("character") << "CHARACTER(100)" << int(FieldType::FixedChar) << 100;
    QTest::newRow("smallint") << "SMALLINT" << int(FieldType::SmallInt) << 0;
    QTest::newRow("integer") << "INTEGER" << int(FieldType::Integer) << 0;
    QTest::newRow("autoinc") << "AUTOINC" << int(FieldType::AutoInc) << 0;
    QTest::newRow("money") << "MONEY" << int(FieldType::Money) << 0;
    QTest::newRow("float") << "FLOAT" << int(FieldType::Float) << 0;
    QTest::newRow("date") << "DATE" << int(FieldType::Date) << 0;
    QTest::newRow("boolean") << "BOOLEAN" << int(FieldType::Boolean) << 0;
    QTest::newRow("lower case") << "varchar(3)" << int(FieldType::String) << 3;
    QTest::newRow("other program's text") << "TEXT" << int(FieldType::String) << 0;
    QTest::newRow("other program's blob") << "BLOB" << int(FieldType::Blob) << 0;
}

void TestFieldValues::declaredTypes() {
    QFETCH(QString, declared);
    QFETCH(int, type);
    QFETCH(int, size);
    // The name f plays no part in these checks. declaredType must come back exactly as written, so
    // a lower-case declaration keeps its case there.
    const FieldDef def = fieldDefFromDeclaration(QStringLiteral("f"), declared);
    QCOMPARE(int(def.type), type);
    QCOMPARE(def.size, size);
    QCOMPARE(def.declaredType, declared);
}

// An invalid QVariant in the stored column means the field is expected to become null. Integer
// results are qint64 whatever the declared width, and money results are doubles.
void TestFieldValues::assignment_data() {
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("empty text in text field is null")
        << "VARCHAR(10)" << QVariant(QString()) << QVariant();
    QTest::newRow("empty text in integer field is null")
        << "INTEGER" << QVariant(QStringLiteral("")) << QVariant();
    QTest::newRow("empty text in money field is null")
        << "MONEY" << QVariant(QStringLiteral("")) << QVariant();
    QTest::newRow("empty text in date field is null")
        << "DATE" << QVariant(QStringLiteral("")) << QVariant();
    // Cutting counts characters, not bytes: VARCHAR(3) keeps the first three of the five
    // characters.
    QTest::newRow("text cut to size") << "VARCHAR(3)" << QVariant(QStringLiteral("会計ソフト"))
                                      << QVariant(QStringLiteral("会計ソ"));
    QTest::newRow("number text to integer")
        << "SMALLINT" << QVariant(QStringLiteral(" 12 ")) << QVariant(qint64(12));
    // 2.5 lies halfway between 2 and 3, so rounding to the even neighbour gives 2.
    QTest::newRow("float to integer rounds half even")
        << "INTEGER" << QVariant(2.5) << QVariant(qint64(2));
    QTest::newRow("integer to money") << "MONEY" << QVariant(qint64(100)) << QVariant(100.0);
    QTest::newRow("text to money")
        << "MONEY" << QVariant(QStringLiteral("-12.25")) << QVariant(-12.25);
    QTest::newRow("date text with slashes")
        << "DATE" << QVariant(QStringLiteral("2017/4/1")) << QVariant(QDate(2017, 4, 1));
    QTest::newRow("date text iso")
        << "DATE" << QVariant(QStringLiteral("2018-03-31")) << QVariant(QDate(2018, 3, 31));
    QTest::newRow("boolean text") << "BOOLEAN" << QVariant(QStringLiteral("True"))
                                  << QVariant(true);
    QTest::newRow("boolean number") << "BOOLEAN" << QVariant(qint64(0)) << QVariant(false);
    QTest::newRow("number into text")
        << "VARCHAR(10)" << QVariant(qint64(42)) << QVariant(QStringLiteral("42"));
    // These two rows sit exactly on the SMALLINT minimum and the INTEGER maximum. Rows in
    // refusedAssignment one step past them check the other side of each bound.
    QTest::newRow("smallint low end")
        << "SMALLINT" << QVariant(qint64(-32768)) << QVariant(qint64(-32768));
    QTest::newRow("integer high end")
        << "INTEGER" << QVariant(qint64(2147483647)) << QVariant(qint64(2147483647));
}

void TestFieldValues::assignment() {
    QFETCH(QString, declared);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    const FieldDef def = fieldDefFromDeclaration(QStringLiteral("f"), declared);
    const QVariant actual = coerceValue(def, input, QStringLiteral("T"));
    // Validity is compared on its own so that a null expectation passes only when the result is an
    // invalid QVariant. Contents are compared only when a value is expected.
    QCOMPARE(actual.isValid(), stored.isValid());
    if (stored.isValid())
        QCOMPARE(actual, stored);
}

// The shown column is the text the message must contain, so doubles appear as they are formatted.
// 1e300 shows as 1e+300, and 2^63 shows with 15 significant digits as 9.22337203685478e+18.
void TestFieldValues::refusedAssignment_data() {
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("shown"); // the value as the message names it
    QTest::newRow("letters in integer") << "INTEGER" << QVariant(QStringLiteral("12a")) << "12a";
    QTest::newRow("fraction text in integer")
        << "INTEGER" << QVariant(QStringLiteral("1.5")) << "1.5";
    QTest::newRow("smallint too big") << "SMALLINT" << QVariant(qint64(32768)) << "32768";
    // 2147483648 is one past the largest INTEGER value, just as 32768 is one past the SMALLINT
    // maximum.
    QTest::newRow("integer too big") << "INTEGER" << QVariant(qint64(2147483648LL)) << "2147483648";
    QTest::newRow("1e300 in integer") << "INTEGER" << QVariant(1e300) << "1e+300";
    QTest::newRow("-1e19 in smallint") << "SMALLINT" << QVariant(-1e19) << "-1e+19";
    // 2^63 as a double is one past the largest qint64, so it must be refused like any other
    // out-of-range number.
    QTest::newRow("2^63 in integer")
        << "INTEGER" << QVariant(9223372036854775808.0) << "9.22337203685478e+18";
    QTest::newRow("letters in money") << "MONEY" << QVariant(QStringLiteral("abc")) << "abc";
    QTest::newRow("not a date") << "DATE" << QVariant(QStringLiteral("2017/13/45")) << "2017/13/45";
    QTest::newRow("not a boolean") << "BOOLEAN" << QVariant(QStringLiteral("maybe")) << "maybe";
}

void TestFieldValues::refusedAssignment() {
    QFETCH(QString, declared);
    QFETCH(QVariant, input);
    QFETCH(QString, shown);
    // The error must be a Conversion error whose message names the table passed in, the field name
    // given here and the offending value.
    const FieldDef def = fieldDefFromDeclaration(QStringLiteral("金額"), declared);
    try {
        coerceValue(def, input, QStringLiteral("Mkamoku"));
        // Reaching this line means coerceValue returned normally, which fails the row.
        QFAIL("no error");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::Conversion);
        QVERIFY(error.message().contains(QStringLiteral("Mkamoku")));
        QVERIFY(error.message().contains(QStringLiteral("金額")));
        QVERIFY2(error.message().contains(shown), qPrintable(error.message()));
    }
}

// Each row reads one value three ways. Null reads as empty text, 0 and 0.0. The integer reader
// rounds money half to even, so 1.5 gives 2 and 1234.5 gives 1234. 3000000000 lies beyond 32 bits
// yet still reads whole, and true reads as True and 1.
void TestFieldValues::readers_data() {
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("number");
    QTest::newRow("null text") << "VARCHAR(5)" << QVariant() << "" << qint64(0) << 0.0;
    QTest::newRow("null money") << "MONEY" << QVariant() << "" << qint64(0) << 0.0;
    QTest::newRow("integer") << "INTEGER" << QVariant(qint64(-7)) << "-7" << qint64(-7) << -7.0;
    QTest::newRow("money with fraction")
        << "MONEY" << QVariant(1234.5) << "1234.5" << qint64(1234) << 1234.5;
    QTest::newRow("money half up to even") << "MONEY" << QVariant(1.5) << "1.5" << qint64(2) << 1.5;
    QTest::newRow("large money") << "MONEY" << QVariant(3000000000.0) << "3000000000"
                                 << qint64(3000000000LL) << 3000000000.0;
    QTest::newRow("number text") << "VARCHAR(5)" << QVariant(QStringLiteral("12")) << "12"
                                 << qint64(12) << 12.0;
    QTest::newRow("boolean") << "BOOLEAN" << QVariant(true) << "True" << qint64(1) << 1.0;
}

void TestFieldValues::readers() {
    QFETCH(QString, declared);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(qint64, integer);
    QFETCH(double, number);
    const FieldDef def = fieldDefFromDeclaration(QStringLiteral("f"), declared);
    QCOMPARE(valueAsString(def, value), text);
    QCOMPARE(valueAsInteger(def, value, QStringLiteral("T")), integer);
    QCOMPARE(valueAsFloat(def, value, QStringLiteral("T")), number);
}

// Halfway cases go to the even neighbour for both signs, while values just off the half round to
// the nearest whole number. -0.4 must come out as zero.
void TestFieldValues::roundsHalfToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("2.4999") << 2.4999 << 2.0;
    QTest::newRow("2.5001") << 2.5001 << 3.0;
    QTest::newRow("-0.4") << -0.4 << 0.0;
}

void TestFieldValues::roundsHalfToEven() {
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(roundHalfEven(value), rounded);
}

// A double is whole only if it has no fraction and fits qint64. -2^63 is exact and fits, while
// 2^63 is one past the maximum. 9223372036854774784 is 2^63 minus 1024, the largest double below
// 2^63. -9223372036854777856 is -2^63 minus 2048, the next double below -2^63. Infinity and NaN
// never count as whole.
void TestFieldValues::wholeNumbers_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<qint64>("number");
    QTest::newRow("zero") << 0.0 << true << qint64(0);
    QTest::newRow("-7") << -7.0 << true << qint64(-7);
    QTest::newRow("-2^63") << -9223372036854775808.0 << true << std::numeric_limits<qint64>::min();
    QTest::newRow("the last double below 2^63")
        << 9223372036854774784.0 << true << qint64(9223372036854774784LL);
    QTest::newRow("2^63") << 9223372036854775808.0 << false << qint64(0);
    QTest::newRow("the first double below -2^63") << -9223372036854777856.0 << false << qint64(0);
    QTest::newRow("1e300") << 1e300 << false << qint64(0);
    QTest::newRow("a fraction") << 2.5 << false << qint64(0);
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << qint64(0);
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
}

// The one conversion of a floating value to an integer: exact, or none.
void TestFieldValues::wholeNumbers() {
    QFETCH(double, value);
    QFETCH(bool, whole);
    QFETCH(qint64, number);
    const std::optional<qint64> converted = wholeNumber(value);
    QCOMPARE(converted.has_value(), whole);
    // The number column is ignored for rows that are not whole, since an empty optional holds
    // nothing to compare.
    if (whole)
        QCOMPARE(*converted, number);
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object, which these checks of
// plain functions do not need.
QTEST_APPLESS_MAIN(TestFieldValues)
#include "tst_fieldvalues.moc"
