/*
 * Tests FilterExpression apart from any table. parse turns a filter string into an expression.
 * toSql then writes it as parenthesised SQL with double-quoted field names and ? placeholders,
 * appending each literal to a bind list after converting it to the compared field's type. A fixed
 * list of six field definitions and a resolve function over it supply the fields toSql looks up by
 * name. Further slots cover syntax errors, unknown fields, the names an expression reports and the
 * limit on nesting depth, while long flat chains must still parse.
 */
#include "store/EngineError.h"
#include "store/FilterExpression.h"

#include <QtTest>

using namespace marubo::store;

// The filter parser on its own: the SQL it writes and the values it binds.
class TestFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void translates_data();
    void translates();
    void malformed_data();
    void malformed();
    void unknownField();
    void namesItUses();
    void nestingDepth_data();
    void nestingDepth();
    void longChainStaysFlat();
};

namespace {

// The fields cover integer, text, small integer, date and money types and include one non-ASCII
// name, so each conversion rule in the translation rows has a field to apply to.
const QList<FieldDef> kFields = {
    fieldDefFromDeclaration(QStringLiteral("code"), QStringLiteral("INTEGER")),
    fieldDefFromDeclaration(QStringLiteral("S1"), QStringLiteral("VARCHAR(10)")),
    fieldDefFromDeclaration(QStringLiteral("FlgT"), QStringLiteral("SMALLINT")),
    fieldDefFromDeclaration(QStringLiteral("B_ID"), QStringLiteral("SMALLINT")),
    fieldDefFromDeclaration(QStringLiteral("hizuke"), QStringLiteral("DATE")),
    fieldDefFromDeclaration(QStringLiteral("前年実績"), QStringLiteral("MONEY")),
};

// Returns null for a name not in kFields, which toSql must report as NotFound. The case-of-names
// row expects CODE and s1 to resolve to code and S1.
const FieldDef* resolve(const QString& name) {
    const qsizetype index = indexOfField(kFields, name);
    // The pointer points into kFields, which lives for the whole run, so it stays valid.
    return index < 0 ? nullptr : &kFields[index];
}

} // namespace

// Each comparison gets its own parentheses, AND binds tighter than OR, and != becomes <>.
// Comparing with NULL or with empty text turns into IS NULL or IS NOT NULL with no bind, whichever
// side the literal is on.
void TestFilter::translates_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");
    QTest::newRow("code>0") << "code>0"
                            << "(\"code\" > ?)" << QVariantList{qint64(0)};
    QTest::newRow("is not null") << "code>0 and (S1 is not Null)"
                                 << "((\"code\" > ?) AND (\"S1\" IS NOT NULL))"
                                 << QVariantList{qint64(0)};
    QTest::newRow("not equal") << "FlgT<>0"
                               << "(\"FlgT\" <> ?)" << QVariantList{qint64(0)};
    QTest::newRow("spaces") << "B_ID = 5"
                            << "(\"B_ID\" = ?)" << QVariantList{qint64(5)};
    QTest::newRow("or") << "FlgT=0 or FlgT=3"
                        << "((\"FlgT\" = ?) OR (\"FlgT\" = ?))"
                        << QVariantList{qint64(0), qint64(3)};
    QTest::newRow("greater or equal") << "code>=0"
                                      << "(\"code\" >= ?)" << QVariantList{qint64(0)};
    QTest::newRow("case of names")
        << "CODE>0 AND s1 IS NULL"
        << "((\"code\" > ?) AND (\"S1\" IS NULL))" << QVariantList{qint64(0)};
    QTest::newRow("and binds tighter than or")
        << "code=1 or code=2 and FlgT=3"
        << "((\"code\" = ?) OR ((\"code\" = ?) AND (\"FlgT\" = ?)))"
        << QVariantList{qint64(1), qint64(2), qint64(3)};
    QTest::newRow("not") << "not (code < 5)"
                         << "(NOT (\"code\" < ?))" << QVariantList{qint64(5)};
    // Literals take the field's type: the text '7' binds as an integer for code, and 10 binds as
    // the text 10 for S1.
    QTest::newRow("text literal to number") << "code = '7'"
                                            << "(\"code\" = ?)" << QVariantList{qint64(7)};
    QTest::newRow("number to text") << "S1 = 10"
                                    << "(\"S1\" = ?)" << QVariantList{QStringLiteral("10")};
    QTest::newRow("quote in text") << "S1 = 'it''s'"
                                   << "(\"S1\" = ?)" << QVariantList{QStringLiteral("it's")};
    // A date literal written with slashes binds as zero-padded ISO text, not as a QDate.
    QTest::newRow("date as iso text")
        << "hizuke >= '2017/4/1'"
        << "(\"hizuke\" >= ?)" << QVariantList{QStringLiteral("2017-04-01")};
    // The money field receives 0 as the double 0.0.
    QTest::newRow("japanese field") << "前年実績 <> 0"
                                    << "(\"前年実績\" <> ?)" << QVariantList{0.0};
    QTest::newRow("negative") << "code > -3"
                              << "(\"code\" > ?)" << QVariantList{qint64(-3)};
    QTest::newRow("equals null") << "S1 = NULL"
                                 << "(\"S1\" IS NULL)" << QVariantList{};
    QTest::newRow("quoted names") << "\"code\" = 1 and [FlgT] != 2"
                                  << "((\"code\" = ?) AND (\"FlgT\" <> ?))"
                                  << QVariantList{qint64(1), qint64(2)};
    QTest::newRow("field to field") << "code = FlgT"
                                    << "(\"code\" = \"FlgT\")" << QVariantList{};
    QTest::newRow("equals empty text") << "S1 = ''"
                                       << "(\"S1\" IS NULL)" << QVariantList{};
    QTest::newRow("differs from empty text") << "S1 <> ''"
                                             << "(\"S1\" IS NOT NULL)" << QVariantList{};
    QTest::newRow("empty text on the left") << "'' = S1"
                                            << "(\"S1\" IS NULL)" << QVariantList{};
    QTest::newRow("empty text to a date") << "hizuke = ''"
                                          << "(\"hizuke\" IS NULL)" << QVariantList{};
    QTest::newRow("empty text to a number") << "code <> ''"
                                            << "(\"code\" IS NOT NULL)" << QVariantList{};
    // Unlike assignment to a field, a filter literal is not cut to the field's size, so an
    // over-long value is compared in full.
    QTest::newRow("text longer than the field")
        << "S1 = 'ABCDEFGHIJKL'"
        << "(\"S1\" = ?)" << QVariantList{QStringLiteral("ABCDEFGHIJKL")};
    QTest::newRow("number longer than the field")
        << "S1 = 123456789012"
        << "(\"S1\" = ?)" << QVariantList{QStringLiteral("123456789012")};
    // A fraction compared with a whole-number field stays a double, so code > 1.5 does not become
    // code > 2. Only a value with no fractional part, such as 2.0, binds as an integer.
    QTest::newRow("fraction to a whole number") << "code > 1.5"
                                                << "(\"code\" > ?)" << QVariantList{1.5};
    QTest::newRow("half to a whole number") << "FlgT = 2.5"
                                            << "(\"FlgT\" = ?)" << QVariantList{2.5};
    QTest::newRow("whole fraction to a whole number")
        << "code = 2.0"
        << "(\"code\" = ?)" << QVariantList{qint64(2)};
    // A filter of only spaces gives empty SQL and no binds.
    QTest::newRow("empty") << "  "
                           << "" << QVariantList{};
}

void TestFilter::translates() {
    QFETCH(QString, filter);
    QFETCH(QString, sql);
    QFETCH(QVariantList, binds);
    QVariantList actual;
    // actual starts empty and toSql appends to it, so the whole list can be compared with the
    // expected binds.
    QCOMPARE(FilterExpression::parse(filter).toSql(resolve, actual, QStringLiteral("T")), sql);
    QCOMPARE(actual, binds);
}

// Each of these must be rejected by parse itself, before any field is resolved. Trailing text such
// as a semicolon is refused rather than carried into the SQL.
void TestFilter::malformed_data() {
    QTest::addColumn<QString>("filter");
    QTest::newRow("no right side") << "code>";
    QTest::newRow("no operator") << "code 0";
    QTest::newRow("open parenthesis") << "(code>0";
    QTest::newRow("dangling and") << "code>0 and";
    QTest::newRow("unterminated text") << "S1 = 'abc";
    QTest::newRow("is without null") << "S1 is not";
    QTest::newRow("bare field") << "code";
    QTest::newRow("extra close") << "code>0)";
    QTest::newRow("stray character") << "code > 0 ;";
    QTest::newRow("sql injection") << "code>0; DROP TABLE T";
}

void TestFilter::malformed() {
    QFETCH(QString, filter);
    try {
        FilterExpression::parse(filter);
        QFAIL("no error");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::Syntax);
        // Every syntax error message must contain this fixed phrase.
        QVERIFY2(error.message().contains(QStringLiteral("フィルタ")), qPrintable(error.message()));
    }
}

void TestFilter::unknownField() {
    // Parsing succeeds with an unknown name. The failure comes only when toSql resolves it, and
    // the message must name both the field and the table passed in.
    const FilterExpression expression = FilterExpression::parse(QStringLiteral("nosuch > 1"));
    QVariantList binds;
    try {
        expression.toSql(resolve, binds, QStringLiteral("BUMON"));
        QFAIL("no error");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::NotFound);
        QVERIFY(error.message().contains(QStringLiteral("nosuch")));
        QVERIFY(error.message().contains(QStringLiteral("BUMON")));
    }
}

void TestFilter::namesItUses() {
    const FilterExpression expression =
        FilterExpression::parse(QStringLiteral("code>0 and (S2 is not Null) or CODE < 9"));
    // Each name appears once, in first-seen order and with the spelling of its first use, so CODE
    // folds into code. S2 appears although kFields lacks it, since no resolution happens here.
    QCOMPARE(expression.fieldNames(), (QStringList{QStringLiteral("code"), QStringLiteral("S2")}));
}

// The limit lies between 100 and 101 levels. Brackets and not both add depth: 60 of each together
// is refused although 60 brackets alone would pass. 30,000 unclosed brackets must also give the
// depth error, not an unmatched-bracket error.
void TestFilter::nestingDepth_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("accepted");
    auto brackets = [](int depth) {
        return QString(depth, QLatin1Char('(')) + QStringLiteral("code>0") +
               QString(depth, QLatin1Char(')'));
    };
    auto nots = [](int depth) {
        return QStringLiteral("not ").repeated(depth) + QStringLiteral("code>0");
    };
    QTest::newRow("100 brackets") << brackets(100) << true;
    QTest::newRow("101 brackets") << brackets(101) << false;
    QTest::newRow("30,000 brackets") << brackets(30000) << false;
    QTest::newRow("30,000 opening brackets only") << QString(30000, QLatin1Char('(')) << false;
    QTest::newRow("30,000 nots") << nots(30000) << false;
    QTest::newRow("brackets and nots together")
        << QStringLiteral("not (").repeated(60) + QStringLiteral("code>0") +
               QString(60, QLatin1Char(')'))
        << false;
}

void TestFilter::nestingDepth() {
    QFETCH(QString, filter);
    QFETCH(bool, accepted);
    try {
        const FilterExpression expression = FilterExpression::parse(filter);
        QVERIFY(accepted);
        QVariantList binds;
        // An accepted filter must still translate, with the innermost comparison present in the
        // SQL.
        QVERIFY(expression.toSql(resolve, binds, QStringLiteral("T")).contains(u"\"code\" > ?"));
    } catch (const EngineError& error) {
        QVERIFY2(!accepted, qPrintable(error.message()));
        QCOMPARE(error.kind(), EngineError::Kind::Syntax);
        QVERIFY2(error.message().contains(QStringLiteral("入れ子が深すぎます")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().size() < 200, qPrintable(error.message())); // the text is cut
    }
}

void TestFilter::longChainStaysFlat() {
    // A chain of terms is no nesting: 10,000 of them parse, and each is bound in order.
    QStringList terms;
    for (int i = 0; i < 10000; ++i)
        terms << QStringLiteral("code=%1").arg(i);
    const FilterExpression expression =
        FilterExpression::parse(terms.join(QStringLiteral(" or ")) + QStringLiteral(" and S1=''"));
    QVariantList binds;
    const QString sql = expression.toSql(resolve, binds, QStringLiteral("T"));
    QCOMPARE(binds.size(), 10000);
    QCOMPARE(binds.first(), QVariant(qint64(0)));
    QCOMPARE(binds.last(), QVariant(qint64(9999)));
    // The start and end checks show the OR terms written side by side rather than as nested pairs.
    QVERIFY(sql.startsWith(QStringLiteral("((\"code\" = ?) OR (\"code\" = ?) OR ")));
    QVERIFY(sql.endsWith(QStringLiteral(" OR ((\"code\" = ?) AND (\"S1\" IS NULL)))")));
}

// No application object is created, since only parsing and SQL text are tested.
QTEST_APPLESS_MAIN(TestFilter)
#include "tst_filter.moc"
