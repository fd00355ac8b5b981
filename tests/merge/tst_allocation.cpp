/*
 * Tests how an amount is shared out among sub-department columns by integer ratios, in fixed-point
 * ten-thousandths. The table from shareOut must agree, column by column, with shareOf computing
 * one share alone. A column past the last ratio must get zero, and the shares must sum to the base
 * whenever any ratio is positive. Other cases check that overflow beyond 64 bits gives no table
 * and no share, and that toTenThousandths rounds half to even and refuses values that are not
 * finite or out of range.
 */
#include "merge/Allocation.h"

#include <QtTest>
#include <limits>

using namespace marubo;

using Amounts = QList<qint64>; // whole units per column

class TestAllocation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shares_data();
    void shares();
    void subDepartmentWithoutColumnGetsZero();
    void sharesBeyondAnAmount_data();
    void sharesBeyondAnAmount();
    void fixedPoint_data();
    void fixedPoint();
    void notAnAmount_data();
    void notAnAmount();
};

void TestAllocation::shares_data() {
    QTest::addColumn<Amounts>("ratios");
    QTest::addColumn<double>("base");
    QTest::addColumn<QList<double>>("expected"); // share of column 1, 2, ...
    // Each row gives the ratios, the base in whole units, and the expected share of each column.
    // Where a ratio is positive the expected shares add up to the base, for example 4+2+1 = 7 and
    // 200+800 = 1000.
    QTest::newRow("333/333/334 on 10") << Amounts{333, 333, 334} << 10.0 << QList<double>{3, 3, 4};
    QTest::newRow("333/333/334 on -10")
        << Amounts{333, 333, 334} << -10.0 << QList<double>{-3, -3, -4};
    QTest::newRow("400/400/200 on 7") << Amounts{400, 400, 200} << 7.0 << QList<double>{4, 2, 1};
    QTest::newRow("500/500 on 10.5") << Amounts{500, 500} << 10.5 << QList<double>{5.5, 5};
    QTest::newRow("200/300 on 1000") << Amounts{200, 300} << 1000.0 << QList<double>{200, 800};
    QTest::newRow("all zero") << Amounts{0, 0, 0} << 1000.0 << QList<double>{0, 0, 0};
    QTest::newRow("negative ratio never receives")
        << Amounts{-100, 0} << 50.0 << QList<double>{-5, 0};
    QTest::newRow("600/400 on 1000") << Amounts{600, 400} << 1000.0 << QList<double>{600, 400};
    QTest::newRow("large amount") << Amounts{333, 667} << 9876543210987.0
                                  << QList<double>{3288888889258.0, 6587654321729.0};
    // 600 times 9e16 ten-thousandths is 5.4e19, which is beyond the 64-bit limit of about 9.22e18.
    // The shares themselves still fit.
    QTest::newRow("ratio times amount beyond 64 bits")
        << Amounts{600, 400} << 9000000000000.0 << QList<double>{5400000000000.0, 3600000000000.0};
}

void TestAllocation::shares() {
    QFETCH(Amounts, ratios);
    QFETCH(double, base);
    QFETCH(QList<double>, expected);
    // Every base in the table converts, so dereferencing the result here is valid.
    const qint64 fixedBase = *toTenThousandths(base);
    const std::optional<ShareTable> table = shareOut(fixedBase, ratios);
    QVERIFY(table);
    qint64 sum = 0;
    for (qsizetype u = 1; u <= expected.size(); ++u) {
        const qint64 share = table->shareOf(u);
        QCOMPARE(fromTenThousandths(share), expected[u - 1]);
        QCOMPARE(shareOf(fixedBase, ratios, u), std::optional<qint64>(share)); // one share alone
        sum += share;
    }
    // Column expected.size()+1 has no ratio, so it must get 0 and not be refused.
    QCOMPARE(shareOf(fixedBase, ratios, expected.size() + 1), std::optional<qint64>(0));
    const bool anyPositive =
        std::any_of(ratios.begin(), ratios.end(), [](qint64 r) { return r > 0; });
    // With no positive ratio the shares need not sum to the base. All zero gives 0, and -100/0 on
    // 50 gives -5.
    if (anyPositive)
        QCOMPARE(sum, fixedBase);
}

void TestAllocation::subDepartmentWithoutColumnGetsZero() {
    const std::optional<ShareTable> table = shareOut(*toTenThousandths(1000), {500, 500});
    QVERIFY(table);
    QCOMPARE(table->shareOf(4), 0);
    // The table is sized by the ratio columns, never by a sub-department's code.
    QCOMPARE(table->shareOf(2000000000), 0);
    // Two ratio columns give three entries, however large the code that is asked for.
    QCOMPARE(table->entries.size(), size_t(3));
}

void TestAllocation::sharesBeyondAnAmount_data() {
    QTest::addColumn<Amounts>("ratios");
    QTest::addColumn<qint64>("base"); // ten-thousandths
    // The bases are fractions of the largest qint64, chosen so that a share, the sum of the shares
    // or the remainder exceeds 64 bits.
    const qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("a share beyond 64 bits") << Amounts{2000000, 0} << largest / 10;
    QTest::newRow("shares whose sum is beyond 64 bits") << Amounts{1000, 1000} << largest / 10 * 9;
    QTest::newRow("a remainder beyond 64 bits") << Amounts{-1000, 1} << largest / 10 * 9;
}

void TestAllocation::sharesBeyondAnAmount() {
    QFETCH(Amounts, ratios);
    QFETCH(qint64, base);
    QVERIFY(!shareOut(base, ratios));
    // Every column must be refused, not only the one whose share overflows.
    for (qint64 u = 1; u <= ratios.size(); ++u) // whichever share is asked for
        QVERIFY(!shareOf(base, ratios, u));
}

void TestAllocation::fixedPoint_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("fixed");
    QTest::newRow("whole") << 1000.0 << qint64(10000000);
    QTest::newRow("fraction") << 10.5 << qint64(105000);
    // 0.00005 is half of the last place, 0.0001, so it rounds to the even neighbour, 0.
    QTest::newRow("half of the last place to even") << 0.00005 << qint64(0);
    QTest::newRow("negative") << -0.25 << qint64(-2500);
    // 9e14 times 10000 is 9e18, just under the qint64 maximum of about 9.22e18. Row 1e15 below
    // gives 1e19 and must be refused.
    QTest::newRow("amount near the limit") << 900000000000000.0 << qint64(9000000000000000000);
}

void TestAllocation::fixedPoint() {
    QFETCH(double, amount);
    QFETCH(qint64, fixed);
    QCOMPARE(toTenThousandths(amount).value(), fixed);
}

void TestAllocation::notAnAmount_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("beyond 64 bits of ten-thousandths") << 1e15;
    QTest::newRow("negative beyond") << -1e15;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
}

void TestAllocation::notAnAmount() {
    QFETCH(double, amount);
    QVERIFY(!toTenThousandths(amount));
}

QTEST_APPLESS_MAIN(TestAllocation)
#include "tst_allocation.moc"
