/*
 * Reads the B level's bumon rows that are marked in both F1 and F11, in code order, and turns each
 * code into a sub-department number that fits FlgT. A code outside that range stops the merge with
 * a message naming the B level folder and the row's department name.
 */
#include "SubDepartments.h"

#include "ValueChecks.h"
#include "store/Query.h"

#include <QDir>

namespace marubo {

QString selectedSubDepartmentsSql() {
    return QStringLiteral(" Select * From bumon Where (F1=1) and (F11=1) Order By code ");
}

QString bLevelPlace(const store::Database& bLevel, const QString& table) {
    return QStringLiteral("B階層「%1」の %2")
        .arg(QDir::toNativeSeparators(bLevel.directory()), table);
}

QList<qint64> readSelectedSubDepartments(store::Database& bLevel) {
    store::Query selected(bLevel.session(), bLevel.name());
    selected.setSql(selectedSubDepartmentsSql());
    selected.open();
    const store::ClosedAtEnd closeIt({&selected});
    store::Field& code = selected.fieldByName(QStringLiteral("code"));
    store::Field& name = selected.fieldByName(QStringLiteral("Bumonmei"));
    QList<qint64> codes;
    for (selected.first(); !selected.eof(); selected.next()) {
        if (code.isNull())
            continue;
        const qint64 number = checkedSubDepartmentCode(code.asFloat(), [&] {
            return bLevelPlace(bLevel, QStringLiteral("Bumon")) +
                   QStringLiteral("（部門名「%1」）").arg(name.asString());
        });
        // The code has already been rounded half to even, so 2.5 gives 2; a negative result is
        // dropped quietly instead of stopping the merge.
        if (number >= 0)
            codes << number;
    }
    return codes;
}

} // namespace marubo
