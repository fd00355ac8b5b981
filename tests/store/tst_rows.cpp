// Reading a table forward (RowReader) and writing rows from a buffer
// (RowWriter) follow the same rules as a Table's fields: a value read or
// copied through them comes out as it does through a Table, also where it has
// to be converted or refused.

#include "TableFixture.h"

#include "store/DataSetFile.h"
#include "store/Database.h"
#include "store/EngineError.h"
#include "store/RowReader.h"
#include "store/RowWriter.h"
#include "store/Sqlite.h"

#include <QtTest>

using namespace marubo;
using namespace marubo::store;
using marubo::test::TableFixture;
using marubo::test::TestFolder;
using marubo::test::walk;

using Codes = QList<qint64>;

namespace {

// What happened to a value: the stored value as "typeof:value" (text in hex,
// byte for byte), a value read back, or the error's kind and message.
template <typename Work> QString outcome(Work&& work) {
    try {
        return work();
    } catch (const EngineError& error) {
        return QStringLiteral("error %1: %2").arg(int(error.kind())).arg(error.message());
    }
}

QString stored(const QString& folder) {
    SqliteDb raw(tablesFilePath(folder), false, 200);
    SqliteStatement row(raw, QStringLiteral("SELECT typeof(v) || ':' || CASE typeof(v) "
                                            "WHEN 'text' THEN hex(v) ELSE quote(v) END FROM T"));
    return row.step() ? row.column(0).toString() : QStringLiteral("no row");
}

QString number(double value) {
    return QString::number(value, 'g', 17);
}

} // namespace

class TestRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesAsATableHasThem_data();
    void valuesAsATableHasThem();
    void readingOrderAndFilter_data();
    void readingOrderAndFilter();
    void orderOfRowsThatTie_data();
    void orderOfRowsThatTie();
    void rewindAndSingleRows();
    void insertAndUpdate();
    void keysAreChecked();
    void missingFields();
};

void TestRows::valuesAsATableHasThem_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal"); // as SQL writes it into the file
    const QList<std::pair<const char*, const char*>> cases{
        {"VARCHAR(5)", "'abc'"},
        {"VARCHAR(5)", "'abcdefg'"},                   // cut to the size
        {"VARCHAR(5)", "'あいう'"},                    // nine bytes, three characters
        {"VARCHAR(5)", "'あいうえおか'"},              // cut to five characters
        {"VARCHAR(5)", "''"},                          // empty text is NULL
        {"VARCHAR(5)", "NULL"},                        //
        {"VARCHAR(5)", "CAST(x'EFBBBF6162' AS TEXT)"}, // a byte-order mark
        {"VARCHAR(5)", "CAST(x'FF61' AS TEXT)"},       // not UTF-8
        {"VARCHAR(5)", "CAST(x'610062' AS TEXT)"},     // a NUL inside
        {"VARCHAR(5)", "'😀x'"},                        // four-byte character: two units
        {"VARCHAR(5)", "CAST(x'EDA080' AS TEXT)"},     // an encoded surrogate
        {"VARCHAR(5)", "1.5"},                         // kept as text by the column
        {"CHAR(3)", "'abcd'"},
        {"SMALLINT", "5"},
        {"SMALLINT", "-32768"},
        {"SMALLINT", "40000"}, // out of range
        {"SMALLINT", "2.5"},   // a fraction, rounded
        {"SMALLINT", "'x'"},   // not a number
        {"INTEGER", "3000000000"},
        {"INTEGER", "-7"},
        {"MONEY", "100"},
        {"MONEY", "10.5"},
        {"MONEY", "'abc'"},
        {"MONEY", "9e999"}, // infinity
        {"MONEY", "9007199254740993"},
        {"FLOAT", "100"},
        {"FLOAT", "1e300"},
        {"DATE", "'2017-04-01'"},
        {"DATE", "'0099-12-31'"},
        {"DATE", "'2017/4/1'"},
        {"DATE", "'2017-02-30'"},
        {"DATE", "'garbage'"},
        {"DATE", "20170401"},
        {"BOOLEAN", "1"},
        {"BOOLEAN", "2"},
        {"BOOLEAN", "'yes'"},
    };
    for (const auto& [type, literal] : cases)
        QTest::addRow("%s %s", type, literal)
            << QString::fromUtf8(type) << QString::fromUtf8(literal);
}

// The value is read and copied into a table of the same type in another
// folder once through Table fields and once through RowReader and RowWriter:
// the readings, the stored values and any error must agree.
void TestRows::valuesAsATableHasThem() {
    QFETCH(QString, type);
    QFETCH(QString, literal);
    TestFolder folder;
    Session session;
    const QString viaTable = folder.sub(QStringLiteral("table"));
    const QString viaRows = folder.sub(QStringLiteral("rows"));
    for (const QString& dir : {viaTable, viaRows})
        TestFolder::sql(dir, {QStringLiteral("CREATE TABLE S (v %1)").arg(type),
                              QStringLiteral("INSERT INTO S VALUES (%1)").arg(literal),
                              QStringLiteral("CREATE TABLE T (v %1)").arg(type)});
    Database tableHandle(session, QStringLiteral("VIA_TABLE"), viaTable);
    Database rowsHandle(session, QStringLiteral("VIA_ROWS"), viaRows);

    Table source(session, tableHandle.name(), QStringLiteral("S"));
    source.open();
    Field& field = source.field(0);
    RowReader reader(rowsHandle, QStringLiteral("S"));
    reader.open();
    QVERIFY(reader.next());
    QCOMPARE(reader.isNull(0), field.isNull());
    QCOMPARE(outcome([&] { return QString::number(reader.asInteger(0)); }),
             outcome([&] { return QString::number(field.asInteger()); }));
    QCOMPARE(outcome([&] { return number(reader.asFloat(0)); }),
             outcome([&] { return number(field.asFloat()); }));
    QCOMPARE(reader.asString(0), field.asString());
    QCOMPARE(reader.value(0), field.value());

    Table target(session, tableHandle.name(), QStringLiteral("T"));
    target.open();
    target.append();
    RowWriter writer(rowsHandle, QStringLiteral("T"));
    writer.open();
    const QString copiedByTable = outcome([&] {
        target.field(0).setValue(field.value());
        target.post();
        return stored(viaTable);
    });
    const QString copiedByRows = outcome([&] {
        writer.copy(0, reader, 0);
        writer.insert();
        return stored(viaRows);
    });
    QCOMPARE(copiedByRows, copiedByTable);
    if (!copiedByTable.startsWith(u"error")) {
        QCOMPARE(writer.value(0), target.field(0).value());
        QCOMPARE(writer.asString(0), target.field(0).asString());
    }
}

void TestRows::readingOrderAndFilter_data() {
    QTest::addColumn<QString>("indexName");
    QTest::addColumn<QString>("indexFields");
    QTest::addColumn<QString>("filter");
    QTest::newRow("primary key") << ""
                                 << ""
                                 << "";
    QTest::newRow("secondary index") << "grp"
                                     << ""
                                     << "";
    QTest::newRow("field list") << ""
                                << "name"
                                << "";
    QTest::newRow("filtered") << "grp"
                              << ""
                              << "grp=1 or amount>100";
    QTest::newRow("filter on text and null") << ""
                                             << ""
                                             << "name is null or name='c'";
    QTest::newRow("nothing passes") << ""
                                    << ""
                                    << "code>99";
}

// A reader visits the rows a Table visits, in its order.
void TestRows::readingOrderAndFilter() {
    QFETCH(QString, indexName);
    QFETCH(QString, indexFields);
    QFETCH(QString, filter);
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("DATA"), fx.dir);
    Table table(fx.session, handle.name(), QStringLiteral("T"));
    table.setIndexName(indexName);
    if (!indexFields.isEmpty())
        table.setIndexFieldNames(indexFields);
    table.setFilter(filter);
    table.setFiltered(!filter.isEmpty());
    table.open();
    RowReader reader(handle, QStringLiteral("T"));
    reader.setIndexName(indexName);
    if (!indexFields.isEmpty())
        reader.setIndexFieldNames(indexFields);
    reader.setFilter(filter);
    reader.open();
    Codes read;
    while (reader.next())
        read << reader.asInteger(reader.indexOf(QStringLiteral("code")));
    QCOMPARE(read, walk(table));
    QVERIFY(!reader.next()); // stays at the end
}

void TestRows::orderOfRowsThatTie_data() {
    QTest::addColumn<QString>("indexFields");
    QTest::addColumn<QStringList>("memos");
    // V holds (5, 1, 2) before (5, 1, 1): rows that tie on fields beginning
    // the key come in the order of the rest of the key, as its index has them.
    QTest::newRow("voucher number")
        << "SNo" << QStringList{"five-one-one", "five-one-two", "five-two-one", "nine"};
    QTest::newRow("voucher number and line")
        << "SNo;Sub_No" << QStringList{"five-one-one", "five-one-two", "five-two-one", "nine"};
    // Elsewhere in the order they were written.
    QTest::newRow("line number alone")
        << "Sub_No" << QStringList{"five-one-two", "five-one-one", "nine", "five-two-one"};
}

// A Table and a reader read rows that tie on their order in the same fixed order.
void TestRows::orderOfRowsThatTie() {
    QFETCH(QString, indexFields);
    QFETCH(QStringList, memos);
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("DATA"), fx.dir);
    Table table(fx.session, handle.name(), QStringLiteral("V"));
    table.setIndexFieldNames(indexFields);
    table.open();
    QStringList walked;
    for (table.first(); !table.eof(); table.next())
        walked << table.fieldByName(QStringLiteral("memo")).asString();
    QCOMPARE(walked, memos);
    RowReader reader(handle, QStringLiteral("V"));
    reader.setIndexFieldNames(indexFields);
    reader.open();
    QStringList read;
    while (reader.next())
        read << reader.asString(reader.indexOf(QStringLiteral("memo")));
    QCOMPARE(read, memos);
}

void TestRows::rewindAndSingleRows() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("DATA"), fx.dir);
    RowReader reader(handle, QStringLiteral("V"));
    reader.setFieldNames({QStringLiteral("memo"), QStringLiteral("FlgT")});
    reader.setIndexFieldNames(QStringLiteral("SNo;Sub_No"));
    reader.setFilter(QStringLiteral("FlgT=2"));
    reader.open();
    QVERIFY(reader.next());
    QCOMPARE(reader.asString(0), QStringLiteral("five-one-two"));
    const qint64 rowId = reader.rowId();
    QVERIFY(!reader.next());
    reader.setFilter(QStringLiteral("FlgT=1"));
    reader.rewind();
    QStringList memos;
    while (reader.next()) {
        memos << reader.asString(0);
        if (memos.size() == 1) { // a row read by its id between two steps
            QVERIFY(reader.readRow(rowId));
            QCOMPARE(reader.asString(0), QStringLiteral("five-one-two"));
        }
    }
    QCOMPARE(memos, (QStringList{QStringLiteral("five-one-one"), QStringLiteral("five-two-one"),
                                 QStringLiteral("nine")}));
    QVERIFY(!reader.readRow(999));
    QVERIFY_THROWS_EXCEPTION(EngineError, reader.asString(0)); // no current row
}

// Rows written through a RowWriter are the file's at once and show in an open
// Table when it next moves.
void TestRows::insertAndUpdate() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("DATA"), fx.dir);
    Table table(fx.session, handle.name(), QStringLiteral("T"));
    table.open();
    QCOMPARE(walk(table), (Codes{0, 1, 2, 3, 4, 5}));
    RowWriter writer(handle, QStringLiteral("T"));
    writer.setFieldNames(
        {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("amount")});
    writer.open();
    writer.setInteger(0, 7);
    writer.setValue(1, QStringLiteral("seventh!!!!!")); // cut to VARCHAR(10)
    writer.setFloat(2, 12.5);
    const qint64 rowId = writer.insert();
    QCOMPARE(walk(table), (Codes{0, 1, 2, 3, 4, 5, 7}));
    QCOMPARE(table.fieldByName(QStringLiteral("name")).asString(), QStringLiteral("seventh!!!"));
    writer.setFloat(2, 99);
    writer.setNull(1);
    writer.update(rowId);
    table.last();
    QCOMPARE(table.fieldByName(QStringLiteral("amount")).asFloat(), 99.0);
    QVERIFY(table.fieldByName(QStringLiteral("name")).isNull());
    table.deleteRecord();
    try {
        writer.update(rowId);
        QFAIL("updated a deleted row");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::NotFound);
    }
    QVERIFY_THROWS_EXCEPTION(EngineError, writer.setInteger(0, 1LL << 40)); // INTEGER range
    QCOMPARE(writer.asInteger(0), 7);                                       // unchanged
}

void TestRows::keysAreChecked() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("DATA"), fx.dir);
    RowWriter writer(handle, QStringLiteral("V"));
    writer.open();
    writer.setInteger(writer.indexOf(QStringLiteral("SNo")), 5);
    writer.setInteger(writer.indexOf(QStringLiteral("Sub_No")), 1);
    try {
        writer.insert();
        QFAIL("a row with an empty key was written");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::KeyViolation);
        QVERIFY2(error.message().contains(QStringLiteral("FlgT")), qPrintable(error.message()));
    }
    writer.setInteger(writer.indexOf(QStringLiteral("FlgT")), 2);
    try {
        writer.insert();
        QFAIL("a key was written twice");
    } catch (const EngineError& error) {
        QCOMPARE(error.kind(), EngineError::Kind::KeyViolation);
        QVERIFY2(error.message().contains(QStringLiteral("SNo=5, Sub_No=1, FlgT=2")),
                 qPrintable(error.message()));
    }
    writer.setInteger(writer.indexOf(QStringLiteral("FlgT")), 3);
    writer.insert();
    RowReader reader(handle, QStringLiteral("V"));
    reader.setFilter(QStringLiteral("FlgT=3"));
    reader.open();
    QVERIFY(reader.next());
    QCOMPARE(reader.asInteger(reader.indexOf(QStringLiteral("SNo"))), 5);
}

void TestRows::missingFields() {
    TableFixture fx;
    Database handle(fx.session, QStringLiteral("DATA"), fx.dir);
    RowReader reader(handle, QStringLiteral("T"));
    reader.setFieldNames({QStringLiteral("code"), QStringLiteral("nosuch")});
    RowWriter writer(handle, QStringLiteral("T"));
    writer.setFieldNames({QStringLiteral("nosuch")});
    for (const auto& open : std::initializer_list<std::function<void()>>{[&] { reader.open(); },
                                                                         [&] { writer.open(); }}) {
        try {
            open();
            QFAIL("opened with a field the table lacks");
        } catch (const EngineError& error) {
            QCOMPARE(error.kind(), EngineError::Kind::NotFound);
            QVERIFY2(error.message().contains(QStringLiteral("nosuch")),
                     qPrintable(error.message()));
        }
    }
    RowReader unknownIndex(handle, QStringLiteral("T"));
    unknownIndex.setIndexName(QStringLiteral("nosuch"));
    QVERIFY_THROWS_EXCEPTION(EngineError, unknownIndex.open());
    QVERIFY(!unknownIndex.isOpen());
}

QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
