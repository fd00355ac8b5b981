#pragma once

#include <QString>

namespace bench {

// How two data sets compare in the tables a merge writes: every row, every
// field with its value and its storage class (an amount stored as 100 differs
// from one stored as 100.5, and from the text "100").
struct ALevelComparison {
    qint64 rows = 0;    // rows compared, over the tables
    QString difference; // where they first differ; empty when they agree
};

// The A levels' Mkamoku, Mkamoku2, Mhojokamoku and denpyou1 in the order the
// rows were written (by row id, the row ids included): the same rows in the
// same order.
ALevelComparison compareALevels(const QString& oursFolder, const QString& referenceFolder);
// The work folders' denpyou1, kamoku, kamoku2 and hojokamoku in key order.
ALevelComparison compareWorkFolders(const QString& oursFolder, const QString& referenceFolder);

} // namespace bench
