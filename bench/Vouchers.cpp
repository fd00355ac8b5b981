/*
 * Provides the benchmarks' voucher table and its contents. voucherLayout copies the work folder
 * script's "denpyou1" layout under a new name, and fillVouchers fills such a table in one
 * transaction. The rows come from a fixed-seed generator, so the same row count always yields the
 * same rows.
 */
#include "Vouchers.h"

#include "store/SqlScript.h"
#include "store/WorkScripts.h"

#include <QDate>

namespace marubo::bench {

using namespace marubo::store;

TableLayout voucherLayout(const QString& name) {
    // The loop variable is a copy, so renaming it leaves the script's layouts untouched. Without a
    // "denpyou1" layout the result is an empty default layout.
    for (TableLayout layout : layoutsOfScript(workFolderScript()))
        if (layout.name == QStringLiteral("denpyou1")) {
            layout.name = name;
            return layout;
        }
    return {};
}

void fillVouchers(SqliteDb& db, const QString& table, int rows, bool awkwardTexts) {
    db.exec(QStringLiteral("BEGIN"));
    SqliteStatement insert(
        db, QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)").arg(table));
    // Fixed seed: every call with the same row count inserts identical rows.
    quint64 state = 12345;
    auto random = [&state](int modulo) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the state's upper bits and reduces them into 0 .. modulo-1.
        return int((state >> 33) % quint64(modulo));
    };
    const QString description = awkwardTexts ? QStringLiteral("水道光熱費 \"%1月分\", 前期")
                                             : QStringLiteral("水道光熱費 %1月分");
    const QDate start(2017, 4, 1);
    for (int i = 0; i < rows; ++i) {
        insert.reset();
        // Three lines a voucher: i = 0, 1, 2 give voucher 1 with sub-numbers 1 to 3, and i = 3
        // starts voucher 2.
        insert.bind(1, i / 3 + 1);
        insert.bind(2, i % 3 + 1);
        insert.bind(3, start.addDays(random(365)));
        // "5" and three zero-padded digits, for example 7 gives "5007"; the range is 5000 to 5899.
        insert.bind(4, QStringLiteral("5%1").arg(random(900), 3, 10, QLatin1Char('0')));
        insert.bind(5, QStringLiteral("1120"));
        insert.bind(6, QStringLiteral("001"));
        insert.bind(7, QVariant());
        // A whole amount plus 0 or 0.5, for example 1234.5.
        const double amount = random(1000000) + 0.5 * random(2);
        insert.bind(8, amount);
        insert.bind(9, amount);
        insert.bind(10, description.arg(random(12) + 1));
        insert.bind(11, QStringLiteral("普通預金"));
        // Columns 12 to 17 hold zero, except column 14, which holds 0 to 5.
        for (int k = 12; k <= 17; ++k)
            insert.bind(k, k == 14 ? random(6) : 0);
        insert.step();
    }
    insert.reset();
    db.exec(QStringLiteral("COMMIT"));
}

} // namespace marubo::bench
