#pragma once

#include "Database.h"
#include "Query.h"
#include "Session.h"
#include "Table.h"

#include <QString>
#include <vector>

namespace marubo {

// The data module: the session BBB with its three database handles, the Head
// tables of the A and B levels, the work folder's creation script, and the
// values the whole process shares while it merges. Created once at start-up.
// The merge itself takes what it needs as parameters (merge/Department.h);
// these names are the entry points the rest of the program knows.
class TDM {
public:
    TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Deactivates the session and gives it its private folder for temporary files.
    void DataModuleCreate();

    // The folder under the system's temporary location that serves as the
    // engine's private folder.
    static QString privateFolder();

    store::Session Session1{QStringLiteral("BBB")};
    store::Database Database1{Session1, QStringLiteral("AAA")};  // the A level
    store::Database Database2{Session1, QStringLiteral("AAA2")}; // the B level being merged
    store::Database Database3{Session1, QStringLiteral("WWW")};  // the work folder
    store::Table AheadTB{Session1, QStringLiteral("AAA"), QStringLiteral("Head")};
    store::Table A2headTB{Session1, QStringLiteral("AAA2"), QStringLiteral("Head")};
    store::Query MakeTableW{Session1, QStringLiteral("WWW")}; // the work folder's creation script

    // Collects the voucher lines of sub-department BumonNo of the B level
    // (AAA2) into the work denpyou1 (WWW): its own lines as they are, common
    // lines (FlgT 0) shared out by the allocation ratios of their debit and
    // credit accounts, each tagged with BumonNo, plus a control row (tagged 0)
    // per common line kept. Defined with the merge's rules, in merge/.
    void WdenpyoMake();

    // Process-wide values of the merge.
    QString APassWord;  // PassWord of the A level's Head
    QString BumonPath;  // folder of the department being merged, with a trailing separator
    qint64 BumonNo = 0; // sub-department being collected
    QString BumonCD = QStringLiteral("0"); // the same number as text
    QString ProgName;                      // the program's name on the download server
    // The share table of the last allocation, in ten-thousandths: entry u the
    // share of ratio column u, entry 0 the sum of the shares before the remainder.
    std::vector<qint64> AnbunKin;
};

} // namespace marubo
