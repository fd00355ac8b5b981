#pragma once

#include <QString>

namespace bench {

// How two A levels compare in the tables a merge writes (Mkamoku, Mkamoku2,
// Mhojokamoku, denpyou1): every row in key order, every field with its value
// and its storage class (an amount stored as 100 differs from one stored as
// 100.5, and from the text "100").
struct ALevelComparison {
    qint64 rows = 0;    // rows compared, over the four tables
    QString difference; // where they first differ; empty when they agree
};

ALevelComparison compareALevels(const QString& oursFolder, const QString& referenceFolder);

} // namespace bench
