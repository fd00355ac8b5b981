/*
 * Builds a test A level with two departments and a voucher table, and gives the CSV lines its
 * consolidated summary should produce for each measure. makeSummaryALevel writes account masters
 * per B_ID, one sub-account and voucher lines made by voucherLine. summaryCsvOfFixture holds the
 * sums those inputs lead to, so a change to either function needs the matching change in the
 * other.
 */
#pragma once

#include "Levels.h"

#include <QStringList>
#include <QVariant>

namespace marubo::test {

// A merged A level for the consolidated view: two departments, the A level's
// own lines (FlgT 0), an account that only lines name (9990), one that only a
// department's master has (6001), negative amounts, a ten-thousandth, whole
// amounts stored as integers and fractions as reals.
//
// 借方 by account and department (0, 1, 2):
//   1110: 50000, 300000, -1200      5110: 0.0001, 102500.5, 80000
//   9990: -, -, 700
// 貸方:
//   1110: -, 102500.5, 80700        4110: 50000, 300000, -1190
//   9990: 0.0001, -, -
inline Row voucherLine(int sno, int sub, const char* date, const QVariant& debitCode,
                       const QVariant& creditCode, const QVariant& debit, const QVariant& credit,
                       int department, const char* text = "") {
    // Lcode and Lkingaku take the debit side and Rcode and Rkingaku the credit side, as the
    // parameters map them. FlgT carries the department, where 0 is the A level's own line.
    return Row{{"SNo", sno},         {"Sub_No", sub},       {"hizuke", date},
               {"Lcode", debitCode}, {"Rcode", creditCode}, {"Lkingaku", debit},
               {"Rkingaku", credit}, {"tekiyou1", text},    {"FlgT", department}};
}

// Returns what makeALevel gave, after putRows has filled the masters, the sub-accounts and the
// vouchers in that folder.
inline QString makeSummaryALevel(const TestFolder& folder, const QString& name = "A") {
    // The two B levels are given in this order, matching the expected header's "1:さくら園" and
    // "2:ひまわり苑" columns.
    const QString a = makeALevel(folder, name, QStringLiteral("pw"),
                                 {{QStringLiteral("さくら園"), QStringLiteral("/data/B01")},
                                  {QStringLiteral("ひまわり苑"), QStringLiteral("/data/B02")}});
    // The 予算, 期首繰越 and 前年実績 of these rows are the non-voucher measures. For example, 5110's 予算
    // sums to 5000 + 400000 + -25000 = 380000 in the expected CSV. The expected names are 現金 for
    // 1110, not department 1's own name. 6001 keeps the name that only B_ID 2 gives it, and 9990,
    // which has no master, gets an empty name.
    putRows(a, "Mkamoku",
            {{{"B_ID", 0}, {"code", "1110"}, {"科目名", "現金"}},
             {{"B_ID", 0}, {"code", "4110"}, {"科目名", "介護保険事業収益"}, {"予算", 100000}},
             {{"B_ID", 0}, {"code", "5110"}, {"科目名", "職員給料"}, {"予算", 5000}},
             {{"B_ID", 1}, {"code", "1110"}, {"科目名", "現金（さくら園）"}, {"期首繰越", 300000}},
             {{"B_ID", 1},
              {"code", "4110"},
              {"科目名", "介護保険事業収益"},
              {"予算", 900000},
              {"前年実績", 800000}},
             {{"B_ID", 1}, {"code", "5110"}, {"科目名", "職員給料"}, {"予算", 400000}},
             {{"B_ID", 2}, {"code", "1110"}, {"科目名", "現金"}, {"期首繰越", 120000.5}},
             {{"B_ID", 2}, {"code", "4110"}, {"科目名", "介護保険事業収益"}, {"予算", 500000}},
             {{"B_ID", 2}, {"code", "5110"}, {"科目名", "職員給料"}, {"予算", -25000}},
             {{"B_ID", 2}, {"code", "6001"}, {"科目名", "その他費用1"}, {"予算", 3000}}});
    putRows(a, "Mhojokamoku",
            {{{"B_ID", 1}, {"kamoku_CD", "1110"}, {"hojo_CD", "001"}, {"補助科目名", "本店"}}});
    // Traced debit sums: 5110 for department 1 is 100000 + 2500.5 = 102500.5. 1110 for department
    // 2 is 80000 + 700 = 80700 on the credit side. 20003 has no debit account and credits 10 to
    // 4110, so 4110 for department 2 is -1200 + 10 = -1190, and that is the only line whose sides
    // do not balance.
    QList<Row> lines{
        voucherLine(10001, 1, "2017-04-10", "5110", "1110", 100000, 100000, 1, "四月分給料"),
        voucherLine(10001, 2, "2017-04-10", "5110", "1110", 2500.5, 2500.5, 1, "端数"),
        voucherLine(10002, 1, "2017-04-20", "1110", "4110", 300000, 300000, 1, "介護報酬"),
        voucherLine(20001, 1, "2017-05-01", "5110", "1110", 80000, 80000, 2),
        voucherLine(20002, 1, "2017-05-02", "1110", "4110", -1200, -1200, 2, "返金"),
        voucherLine(20002, 2, "2017-05-02", "9990", "1110", 700, 700, 2),
        voucherLine(20003, 1, "2017-05-03", QVariant(), "4110", 0, 10, 2, "貸方のみ"),
        voucherLine(1, 1, "2017-06-01", "1110", "4110", 50000, 50000, 0, "本部入金"),
        voucherLine(2, 1, "2017-06-02", "5110", "9990", 0.0001, 0.0001, 0, "端数調整"),
    };
    // voucherLine has no parameter for LHcode, so it is appended as one more field to the third
    // line (voucher 10002).
    lines[2] << std::pair<QString, QVariant>{"LHcode", "001"};
    putRows(a, "denpyou1", lines);
    return a;
}

// The summary of the fixture as its CSV file holds it, for each measure.
inline QStringList summaryCsvOfFixture(const QString& measure) {
    // Columns are the account code and name, then one column per FlgT department 0 to 2, then the
    // row total.
    const QString header = QStringLiteral("科目コード,科目名,0:A階層,1:さくら園,2:ひまわり苑,合計");
    // Row totals add across departments, e.g. 1110 gives 50000 + 300000 - 1200 = 348800. Column
    // totals add down, e.g. department 0 gives 50000 + 0.0001 = 50000.0001, written without
    // rounding noise.
    if (measure == u"借方")
        return {header,
                "1110,現金,50000,300000,-1200,348800",
                "4110,介護保険事業収益,0,0,0,0",
                "5110,職員給料,0.0001,102500.5,80000,182500.5001",
                "6001,その他費用1,0,0,0,0",
                "9990,,0,0,700,700",
                "合計,,50000.0001,402500.5,79500,532000.5001"};
    if (measure == u"貸方")
        return {header,
                "1110,現金,0,102500.5,80700,183200.5",
                "4110,介護保険事業収益,50000,300000,-1190,348810",
                "5110,職員給料,0,0,0,0",
                "6001,その他費用1,0,0,0,0",
                "9990,,0.0001,0,0,0.0001",
                "合計,,50000.0001,402500.5,79510,532010.5001"};
    if (measure == u"差引")
        return {header,
                "1110,現金,50000,197499.5,-81900,165599.5",
                "4110,介護保険事業収益,-50000,-300000,1190,-348810",
                "5110,職員給料,0.0001,102500.5,80000,182500.5001",
                "6001,その他費用1,0,0,0,0",
                "9990,,-0.0001,0,700,699.9999",
                "合計,,0,0,-10,-10"};
    // Taken from the masters' 予算, so 1110 and the master-less 9990 stay 0.
    if (measure == u"予算")
        return {header,
                "1110,現金,0,0,0,0",
                "4110,介護保険事業収益,100000,900000,500000,1500000",
                "5110,職員給料,5000,400000,-25000,380000",
                "6001,その他費用1,0,0,3000,3000",
                "9990,,0,0,0,0",
                "合計,,105000,1300000,478000,1883000"};
    // Only the two 1110 masters carry 期首繰越: 300000 + 120000.5 = 420000.5.
    if (measure == u"期首繰越")
        return {header,
                "1110,現金,0,300000,120000.5,420000.5",
                "4110,介護保険事業収益,0,0,0,0",
                "5110,職員給料,0,0,0,0",
                "6001,その他費用1,0,0,0,0",
                "9990,,0,0,0,0",
                "合計,,0,300000,120000.5,420000.5"};
    // Any other measure, 前年実績 included, lands here. Its only value is department 1's 800000 on
    // 4110.
    return {header,
            "1110,現金,0,0,0,0",
            "4110,介護保険事業収益,0,800000,0,800000",
            "5110,職員給料,0,0,0,0",
            "6001,その他費用1,0,0,0,0",
            "9990,,0,0,0,0",
            "合計,,0,800000,0,800000"};
}

} // namespace marubo::test
