/*
 * Qt tests for the store's transactions. Each test builds a TableFixture and opens a Database over
 * its folder under the alias AAA. It then checks, through Table, Query, Transaction and
 * ReadSnapshot, what a rollback, a commit or a refused start leaves behind. The fixture's table T
 * starts with the codes 0 to 5, which several tests compare against after rolling back. The last
 * test also opens the tables file with a second SqliteDb, acting as another program.
 */
#include "TableFixture.h"

#include "store/DataSetFile.h"
#include "store/Database.h"
#include "store/EngineError.h"
#include "store/Sqlite.h"
#include "store/Transaction.h"

#include <QtTest>

using namespace marubo::store;
using marubo::test::TableFixture;
using marubo::test::walk;

using Codes = QList<qint64>;

class TestTransaction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rollbackLeavesNothing();
    void commitKeepsEverything();
    void guardRollsBackUnlessCommitted();
    void scriptJoinsTheOpenTransaction();
    void noNesting();
    void snapshotHoldsOffWriters();
};

namespace {
// Appends one row per code, each through append and post. A post that throws leaves the current
// row unposted, and the caller must cancel it.
void appendCodes(Table& table, const Codes& codes) {
    for (qint64 code : codes) {
        table.append();
        table.fieldByName(QStringLiteral("code")).setAsInteger(code);
        table.post();
    }
}
} // namespace

void TestTransaction::rollbackLeavesNothing() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("AAA"), fx.dir);
    Table table(fx.session, QStringLiteral("AAA"), QStringLiteral("T"));
    table.open();
    handle.startTransaction();
    QVERIFY(handle.inTransaction());
    appendCodes(table, {10, 11});
    QVERIFY(table.findKey({1}));
    table.deleteRecord();
    // The 6 fixture rows, plus 10 and 11, minus code 1, give 7.
    QCOMPARE(table.recordCount(), qsizetype(7));
    handle.rollback();
    QVERIFY(!handle.inTransaction());
    // The open table reads its rows again.
    QCOMPARE(walk(table), (Codes{0, 1, 2, 3, 4, 5}));
}

void TestTransaction::commitKeepsEverything() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("AAA"), fx.dir);
    {
        Table table(fx.session, QStringLiteral("AAA"), QStringLiteral("T"));
        table.open();
        handle.startTransaction();
        appendCodes(table, {10});
        handle.commit();
    }
    // The table is scoped so it is gone before the handle closes. The fresh Session then opens T
    // by folder path, so finding 10 shows the commit reached the file.
    handle.close();
    Session other;
    Table fresh(other, fx.dir, QStringLiteral("T"));
    fresh.open();
    QVERIFY(fresh.findKey({10}));
}

void TestTransaction::guardRollsBackUnlessCommitted() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("AAA"), fx.dir);
    Table table(fx.session, QStringLiteral("AAA"), QStringLiteral("T"));
    table.open();
    try {
        // Commit is never reached, so the guard's destructor runs during unwinding and rolls back.
        // That also removes the earlier 20.
        Transaction transaction(handle);
        appendCodes(table, {20});
        appendCodes(table, {1}); // key violation
        transaction.commit();
        QFAIL("no key violation");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::KeyViolation);
    }
    // The failed post of code 1 leaves that row pending; cancel drops it before the table is read
    // again.
    table.cancel();
    QVERIFY(!handle.inTransaction());
    QVERIFY(!table.findKey({20}));
    {
        Transaction transaction(handle);
        appendCodes(table, {21});
        transaction.commit();
    }
    QVERIFY(table.findKey({21}));
}

void TestTransaction::scriptJoinsTheOpenTransaction() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("AAA"), fx.dir);
    handle.startTransaction();
    Query remove(fx.session, QStringLiteral("AAA"));
    remove.setSql(QStringLiteral("Delete from T where grp=1"));
    // The delete runs inside the transaction started on the handle, so the rollback brings all 6
    // rows back.
    remove.execSql();
    QVERIFY(handle.inTransaction());
    handle.rollback();
    Table table(fx.session, QStringLiteral("AAA"), QStringLiteral("T"));
    table.open();
    QCOMPARE(table.recordCount(), qsizetype(6));
}

void TestTransaction::noNesting() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("AAA"), fx.dir);
    handle.startTransaction();
    QVERIFY_THROWS_EXCEPTION(EngineError, handle.startTransaction());
    handle.commit();
    QVERIFY_THROWS_EXCEPTION(EngineError, handle.commit());
    Database empty(fx.session, QStringLiteral("EMPTY"), fx.folder.sub(QStringLiteral("empty")));
    // Starting a transaction on the database over the "empty" sub-folder throws as well.
    QVERIFY_THROWS_EXCEPTION(EngineError, empty.startTransaction());
}

void TestTransaction::snapshotHoldsOffWriters() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("AAA"), fx.dir);
    Table table(fx.session, QStringLiteral("AAA"), QStringLiteral("T"));
    // A second connection straight to the tables file, outside the session, standing in for
    // another program.
    SqliteDb other(tablesFilePath(fx.dir), false, 0);
    {
        ReadSnapshot snapshot(handle);
        // Another program cannot change what the snapshot reads.
        QVERIFY_THROWS_EXCEPTION(EngineError,
                                 other.exec(QStringLiteral("INSERT INTO T (code) VALUES (40)")));
        table.open();
        QCOMPARE(walk(table), (Codes{0, 1, 2, 3, 4, 5}));
        table.close();
    }
    other.exec(QStringLiteral("INSERT INTO T (code) VALUES (40)")); // once it has ended

    // A program that holds the file when the snapshot would start: in use.
    other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        ReadSnapshot snapshot(handle);
        QFAIL("read while another program was writing");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::Locked);
        QVERIFY2(error.message().contains(QStringLiteral("使用中")), qPrintable(error.message()));
    }
    // A snapshot that failed to start leaves no transaction open on the handle.
    QVERIFY(!handle.inTransaction());
    // Ends the other connection's exclusive transaction.
    other.exec(QStringLiteral("ROLLBACK"));
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
