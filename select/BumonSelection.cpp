/*
 * Recomputes, in passes over the Bumon table, which rows the collections take. activate clears F11
 * and calls SetSelection, which clears F5..F11 and S1..S5, writes level marks into S, runs
 * SetParentCodes for each level 1 to 4 under a filter on that level's S field, then filters by
 * code from dm_.BumonCD and lets MarkSelected set F11. Each pass walks the current rows by count,
 * editing and posting every row, so results depend on table order and the filter in force.
 */
#include "BumonSelection.h"

#include "store/Query.h"
#include "store/Transaction.h"
#include "util/Abort.h"

#include <algorithm>

namespace marubo {

namespace {

QString fieldName(const char* prefix, qint64 number) {
    return QString::fromLatin1(prefix) + QString::number(number);
}

} // namespace

// Besides naming the fields, the hooks throw Abort on any insert or delete, which
// Tmarubou::guarded swallows without a message.
BumonSelection::BumonSelection(TDM& dm)
    : BumonTB(dm.Session1, QStringLiteral("AAA2"), QStringLiteral("Bumon")), dm_(dm) {
    QStringList fields{QStringLiteral("code"), QStringLiteral("Bumonmei"), QStringLiteral("Path")};
    for (int i = 1; i <= 15; ++i)
        fields << fieldName("F", i);
    for (int i = 1; i <= 5; ++i)
        fields << fieldName("S", i);
    BumonTB.setFieldNames(fields);
    // The list of sub-departments belongs to the data set: nothing here adds or removes one.
    BumonTB.setBeforeInsert([](store::DataSet&) { throw Abort(); });
    BumonTB.setBeforeDelete([](store::DataSet&) { throw Abort(); });
}

// True only for these two fixed values; SetParentCodes then walks each filtered set from its last
// row to its first.
bool BumonSelection::readsBackwards(const QString& passWord) {
    return passWord == u"rotQ3W8" || passWord == u"rotL5B2";
}

namespace {

// Every value of the data set's Bumon, row by row.
QList<QVariantList> rowsOf(store::Session& session, const QString& database) {
    // Reads through a query of its own on the table's session and database, ordered by rowid, so
    // two snapshots compare row for row and value for value.
    store::Query rows(session, database);
    rows.setSql(QStringLiteral("SELECT * FROM Bumon ORDER BY rowid"));
    rows.open();
    const store::ClosedAtEnd closeIt({&rows});
    QList<QVariantList> values;
    for (rows.first(); !rows.eof(); rows.next()) {
        QVariantList row;
        for (qsizetype i = 0; i < rows.fieldCount(); ++i)
            row << rows.field(i).value();
        values << row;
    }
    return values;
}

} // namespace

void BumonSelection::inTransaction(const std::function<void()>& work) {
    // Many small writes: one transaction makes them fast and all-or-nothing.
    store::Database* database = BumonTB.database();
    // With no database, or with a transaction already open (as when activate's work calls
    // SetSelection), the work joins the outer one and takes no snapshot.
    if (!database || database->inTransaction()) {
        work();
        return;
    }
    store::Transaction transaction(*database);
    const QList<QVariantList> before = rowsOf(BumonTB.session(), BumonTB.databaseName());
    work();
    // Marks recomputed as they were: rolling back writes nothing to the
    // disk, where a commit would sync the file for no change.
    if (rowsOf(BumonTB.session(), BumonTB.databaseName()) != before)
        transaction.commit();
}

void BumonSelection::activate() {
    BumonTB.open();
    // Clearing F11 and the recompute share one transaction, so the nested inTransaction in
    // SetSelection runs its work directly.
    inTransaction([this] {
        BumonTB.disableControls();
        BumonTB.first();
        const qsizetype count = BumonTB.recordCount();
        store::Field& f11 = BumonTB.fieldByName(QStringLiteral("F11"));
        for (qsizetype i = 0; i < count; ++i) {
            BumonTB.edit();
            f11.clear();
            BumonTB.post();
            BumonTB.next();
        }
        BumonTB.enableControls();
        SetSelection();
    });
}

void BumonSelection::SetSelection() {
    inTransaction([this] {
        const store::Bookmark current = BumonTB.bookmark();
        BumonTB.first();
        BumonTB.disableControls();
        store::Field& level = BumonTB.fieldByName(QStringLiteral("F4"));
        store::Field& input = BumonTB.fieldByName(QStringLiteral("F1"));

        // Clear pass.
        QList<store::Field*> cleared;
        for (int i = 5; i <= 11; ++i)
            cleared << &BumonTB.fieldByName(fieldName("F", i));
        for (int i = 1; i <= 5; ++i)
            cleared << &BumonTB.fieldByName(fieldName("S", i));
        qsizetype count = BumonTB.recordCount();
        for (qsizetype i = 0; i < count; ++i) {
            BumonTB.edit();
            for (store::Field* field : cleared)
                field->setAsString(QString());
            BumonTB.post();
            BumonTB.next();
        }

        // Mark pass: a summary row of level L holds L×10 in S<L>; an input row of
        // level L holds "1" in S1..S<L-1> (S5 is the deepest there is).
        BumonTB.first();
        for (qsizetype i = 0; i < count; ++i) {
            const qint64 depth = level.asInteger();
            BumonTB.edit();
            // For instance a row with F1 NULL and F4 = 3 gets S3 = 30; a summary row of level 5 or
            // more gets no mark, so it never becomes a parent in the level passes.
            if (input.isNull() && depth >= 1 && depth <= 4)
                BumonTB.fieldByName(fieldName("S", depth)).setAsInteger(depth * 10);
            // An input row of level 3 gets "1" in S1 and S2; the clamp stops at S5 for level 6 and
            // above, and level 1 or less marks nothing.
            if (input.asInteger() == 1)
                for (qint64 k = 1; k <= std::clamp<qint64>(depth, 0, 6) - 1; ++k)
                    BumonTB.fieldByName(fieldName("S", k)).setAsString(QStringLiteral("1"));
            BumonTB.post();
            BumonTB.next();
        }

        // Level passes.
        for (int k = 1; k <= 4; ++k) {
            // Filter k leaves the level-k summary rows (S<k> = k×10) and the input rows deeper
            // than k (S<k> = "1"), and SetParentCodes writes the summary code into F<k+4>: a
            // level-2 summary with code 20 followed by level-3 input rows gives those rows F6 =
            // 20.
            BumonTB.setFilter(QStringLiteral("code>0 and (S%1 is not Null)").arg(k));
            BumonTB.setFiltered(true);
            SetParentCodes();
        }

        // Final pass.
        BumonTB.setFilter(QStringLiteral("code>=") + dm_.BumonCD);
        MarkSelected();

        BumonTB.setFilter(QString());
        BumonTB.setFiltered(false);
        if (current.isValid()) {
            try {
                BumonTB.gotoBookmark(current);
            } catch (const store::EngineError&) {
                BumonTB.first();
            }
        }
        BumonTB.enableControls();
    });
}

void BumonSelection::SetParentCodes() {
    const bool backwards = readsBackwards(dm_.APassWord);
    if (backwards)
        BumonTB.last();
    else
        BumonTB.first();
    store::Field& code = BumonTB.fieldByName(QStringLiteral("code"));
    store::Field& input = BumonTB.fieldByName(QStringLiteral("F1"));
    store::Field& level = BumonTB.fieldByName(QStringLiteral("F4"));
    qint64 parent = 0, parentLevel = 0;
    const qsizetype count = BumonTB.recordCount();
    for (qsizetype i = 0; i < count; ++i) {
        BumonTB.edit();
        const QString kind = input.asString();
        // An empty F1 marks a summary row, which becomes the parent of the input rows met after it
        // in walking order; walking backwards, that is the summary row below them in the table.
        if (kind.isEmpty()) {
            parent = code.asInteger();
            parentLevel = level.asInteger();
        } else if (kind == u"1" && parentLevel > 0 && parentLevel <= 11) {
            BumonTB.fieldByName(fieldName("F", parentLevel + 4)).setAsInteger(parent);
        }
        BumonTB.post();
        if (backwards)
            BumonTB.prior();
        else
            BumonTB.next();
    }
}

void BumonSelection::MarkSelected() {
    BumonTB.first();
    if (BumonTB.isEmpty())
        return; // nothing to mark, and no row may be added
    store::Field& level = BumonTB.fieldByName(QStringLiteral("F4"));
    store::Field& chosen = BumonTB.fieldByName(QStringLiteral("F12"));
    store::Field& taken = BumonTB.fieldByName(QStringLiteral("F11"));
    // The first row's level bounds the block, and the first row itself always gets F11 = 1,
    // whatever its F12.
    const qint64 topLevel = level.asInteger();
    BumonTB.edit();
    taken.setAsInteger(1);
    BumonTB.post();
    BumonTB.next();
    const qsizetype count = BumonTB.recordCount();
    if (count < 2) {
        BumonTB.first();
        return;
    }
    // With the first row at level 2, the following level-3 and level-4 rows get F11 = 1 where F12
    // = 1, and the scan stops at the next row of level 2 or less, leaving the cursor there; rows
    // not reached keep the F11 the clear pass emptied.
    for (qsizetype i = 0; i < count - 1; ++i) {
        if (level.asInteger() <= topLevel)
            return;
        if (chosen.asInteger() == 1) {
            BumonTB.edit();
            taken.setAsInteger(1);
            BumonTB.post();
        }
        BumonTB.next();
    }
    BumonTB.first();
}

} // namespace marubo
