#pragma once

#include "RunRecord.h"
#include "RunReport.h"
#include "store/Sqlite.h"

#include <QList>

namespace marubo {

// The files a record keeps of what a run or restore may change, each with its
// digest in the record's description.

// Saves the A level's data file, open in `aLevel` under a lock that keeps
// writers out, compressed into the record.
void saveALevel(store::SqliteDb& aLevel, RunRecord& record);
// Keeps an A level that is no data file as it is, byte for byte (with a
// journal left beside it), so that nothing of it is lost by a repair.
void saveDamagedALevel(const QString& file, RunRecord& record);

// One B level's Bumon table, read on `db` under a lock that keeps writers out.
struct BumonSource {
    store::SqliteDb* db;
    QString table; // as the B level's file spells it
    QStringList columns;
};
// Saves the tables together in one compressed data file of the record, as
// the tables named by record.bLevels, in the same order.
void saveBumonTables(const QList<BumonSource>& sources, RunRecord& record, int busyTimeoutMs);

// The record's stored file `name` when it is a regular file of the record's
// own folder with the digest the record keeps for it; else UserError(broken).
QString checkedStoredFile(const RunRecord& record, const QString& name, const QString& broken);

// Notes the digest of the run's report table (the record's data file), once written.
void noteReportDigest(RunRecord& record);
// The run's report, read only from a regular file of the record's own folder
// (no link, no journal beside it to play back), that has the digest the
// record keeps (records of older versions keep none). Else UserError.
RunReport recordedReport(const RunRecord& record);

} // namespace marubo
