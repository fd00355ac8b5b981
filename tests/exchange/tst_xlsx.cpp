/*
 * Checks the spreadsheet export. XlsxWriter takes rows one by one under a SheetStyle and finish is
 * called after the last, XlsxFile from the test support reads the resulting cells, styles and
 * widths back, and exportSheet drives the export from an opened store::Table with a Progress that
 * can stop it. The Sheet helper gives each test a fresh TestFolder and an out.xlsx path inside it.
 * Failure cases check the ExchangeError message and that a failed write leaves the old file, if
 * any, untouched and no extra entries beside it. The remaining slots test the pure helpers for
 * column letters, ranges, sheet names, numbers, colours, text widths and file names.
 */
#include "support/TestFolder.h"
#include "support/XlsxFile.h"

#include "exchange/ExchangeError.h"
#include "exchange/SafeFile.h"
#include "exchange/SheetExport.h"
#include "exchange/SheetText.h"
#include "exchange/XlsxWriter.h"
#include "store/Session.h"
#include "store/Sqlite.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sys/stat.h>

using namespace marubo;
using namespace marubo::exchange;
using marubo::test::ReadOnlyGuard;
using marubo::test::TestFolder;
using marubo::test::XlsxFile;

namespace {

// The rows of a grid whose first column (a code) is hidden and whose last
// column is hidden and has no field: every row starts with an empty cell,
// and the grid has five columns where the rows have four.
const QList<QStringList> kRows = {
    {"", "名前", "No.", "金額"},
    {"", "山田太郎", "001", "1,234,567"},
    {"", "佐藤", "2", "-500"},
    {"", "Smith \"Jr.\"", "3", "0.50"},
};

// Sets every style field that formattedSheet reads back. The colours are written as 0xRRGGBB, and
// the file shows them with an FF prefix, so 0x800000 is read back as FF800000.
SheetStyle gridStyle() {
    SheetStyle style;
    style.columns = 5;
    style.sheetName = QStringLiteral("集計");
    style.font.name = QStringLiteral("Noto Sans CJK JP");
    style.font.size = 11;
    style.font.bold = true;
    style.font.rgb = 0x800000; // dark red
    // Per formattedSheet, weight 2 is read back as a thin border on every side of each cell in the
    // range.
    style.borderWeight = 2;
    style.borderRgb = 0xFF0000; // red
    style.titleFill = 0xFFFFCC; // light yellow
    style.landscape = true;
    return style;
}

// folder is declared before path, so it is constructed first and path can be built from its folder
// path.
struct Sheet {
    TestFolder folder;
    QString path = QDir(folder.path()).filePath(QStringLiteral("out.xlsx"));

    // Adds the rows in order and calls finish only after the last one; the defaults write the
    // standard grid.
    void write(const SheetStyle& style = gridStyle(), const QList<QStringList>& rows = kRows) {
        XlsxWriter writer(path, style);
        for (const QStringList& row : rows)
            writer.addRow(row);
        writer.finish();
    }
};

} // namespace

// The spreadsheet output: the cells and their look in the file, the names
// and numbers it gives, and files it refuses.
class TestXlsx : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formattedSheet();
    void withoutAutoFitAndBorders();
    void sheetName_data();
    void sheetName();
    void nothingLeftAfterFailure_data();
    void nothingLeftAfterFailure();
    void rowsOfADataSet();
    void cancelWritesNoFile();

    void columnLetters_data();
    void columnLetters();
    void rangeText_data();
    void rangeText();
    void sheetNameSuffixesAccumulate_data();
    void sheetNameSuffixesAccumulate();
    void numbers_data();
    void numbers();
    void colours_data();
    void colours();
    void textWidth_data();
    void textWidth();
    void proposedFileName();
};

void TestXlsx::formattedSheet() {
    Sheet sheet;
    sheet.write();
    const XlsxFile file(sheet.path);
    QVERIFY(file.ok());
    QCOMPARE(file.sheetName(), QStringLiteral("集計"));
    // &C&A is a spreadsheet header code that centres the sheet's name on each page.
    QCOMPARE(file.header(), QStringLiteral("&C&A"));
    QCOMPARE(file.orientation(), QStringLiteral("landscape"));

    // Values: texts, and numbers where the text is one (codes with leading
    // zeros stay texts).
    QCOMPARE(file.value(QStringLiteral("B1")), QStringLiteral("名前"));
    QCOMPARE(file.type(QStringLiteral("B1")), QStringLiteral("inlineStr")); // written row by row
    QCOMPARE(file.value(QStringLiteral("C1")), QStringLiteral("No."));
    QCOMPARE(file.value(QStringLiteral("B2")), QStringLiteral("山田太郎"));
    QCOMPARE(file.value(QStringLiteral("B4")), QStringLiteral("Smith \"Jr.\""));
    // "001" stays text because of its leading zeros, while "2" is stored as a number.
    QVERIFY(file.isText(QStringLiteral("C2")));
    QCOMPARE(file.value(QStringLiteral("C2")), QStringLiteral("001"));
    QVERIFY(!file.isText(QStringLiteral("C3")));
    QCOMPARE(file.value(QStringLiteral("C3")), QStringLiteral("2"));
    // Group commas are dropped from the stored number; the grouping survives only as the cell's
    // format code, checked below.
    QCOMPARE(file.value(QStringLiteral("D2")), QStringLiteral("1234567"));
    QCOMPARE(file.value(QStringLiteral("D3")), QStringLiteral("-500"));
    // "0.50" is stored as 0.5, and its two written decimals become the format code 0.00.
    QCOMPARE(file.value(QStringLiteral("D4")), QStringLiteral("0.5"));

    // Borders around every cell of A1:E4, the hidden columns' cells included.
    for (const QString& ref : {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("E1"),
                               QStringLiteral("E4"), QStringLiteral("A4")}) {
        for (const QString& side : {QStringLiteral("left"), QStringLiteral("right"),
                                    QStringLiteral("top"), QStringLiteral("bottom")})
            QCOMPARE(file.side(ref, side), QStringLiteral("thin FFFF0000"));
    }
    // Row 5 lies below the data and has no border, and F1 lies beyond the five columns and has no
    // cell at all.
    QCOMPARE(file.side(QStringLiteral("C5"), QStringLiteral("left")), QString());
    QVERIFY(file.cell(QStringLiteral("F1")).isNull());

    // The title row filled across all columns, the data rows not.
    QCOMPARE(file.fillColour(QStringLiteral("A1")), QStringLiteral("FFFFFFCC"));
    // The title fill covers E1 as well, because the fill follows style.columns (5), not the four
    // values in each row.
    QCOMPARE(file.fillColour(QStringLiteral("E1")), QStringLiteral("FFFFFFCC"));
    QCOMPARE(file.fillColour(QStringLiteral("B2")), QString());

    // The font of every cell.
    for (const QString& ref : {QStringLiteral("B1"), QStringLiteral("D3"), QStringLiteral("C5")}) {
        const QDomElement font = file.font(ref);
        QCOMPARE(font.firstChildElement(QStringLiteral("name")).attribute(QStringLiteral("val")),
                 QStringLiteral("Noto Sans CJK JP"));
        QCOMPARE(font.firstChildElement(QStringLiteral("sz")).attribute(QStringLiteral("val")),
                 QStringLiteral("11"));
        QVERIFY(!font.firstChildElement(QStringLiteral("b")).isNull());
        // Italic is never set in gridStyle, so no i element may appear.
        QVERIFY(font.firstChildElement(QStringLiteral("i")).isNull());
        QCOMPARE(font.firstChildElement(QStringLiteral("color")).attribute(QStringLiteral("rgb")),
                 QStringLiteral("FF800000"));
    }

    // Number format 64 from row 2 to one row below the last, in the column
    // whose title ends in a full stop only.
    for (int row = 2; row <= 5; ++row)
        QCOMPARE(file.numberFormat(QStringLiteral("C%1").arg(row)), QStringLiteral("64"));
    // The title cell and other columns keep format 0, so the special format reaches only column C
    // from row 2 on.
    QCOMPARE(file.numberFormat(QStringLiteral("C1")), QStringLiteral("0"));
    QCOMPARE(file.numberFormat(QStringLiteral("B2")), QStringLiteral("0"));
    // B5 has no cell, so only column C receives the extra row below the data.
    QVERIFY(file.cell(QStringLiteral("B5")).isNull());
    QCOMPARE(file.formatCode(QStringLiteral("D2")), QStringLiteral("#,##0")); // as it was written
    QCOMPARE(file.formatCode(QStringLiteral("D4")), QStringLiteral("0.00"));
    // C2 holds text, so it carries no number format code.
    QCOMPARE(file.formatCode(QStringLiteral("C2")), QString());

    // Widths fitted to the texts, full-width characters counting double;
    // empty columns keep the default width.
    const QMap<int, double> widths = file.widths();
    // Only columns 2 to 4 get a width: columns 1 and 5 are empty in every row.
    QCOMPARE(widths.keys(), (QList<int>{2, 3, 4}));
    // The widest texts: 山田太郎 (8), No. (3), 1,234,567 (9); one more for
    // the room around the text, and the file's own padding below 1.
    const QList<double> units = {11, 3, 9};
    // Each width must be at least its units plus one and below its units plus two. For column D,
    // 1,234,567 counts 9 units, so its width must lie in [10, 11).
    for (int i = 0; i < 3; ++i) {
        const double width = widths[i + 2];
        QVERIFY2(width >= units[i] + 1 && width < units[i] + 2, qPrintable(QString::number(width)));
    }
}

// With autoFit off no width is written, with borderWeight 0 no side is written, and cellFill
// replaces the title fill on every cell of the five-column range. The blank hidden cells are
// included, but nothing below the last row is filled.
void TestXlsx::withoutAutoFitAndBorders() {
    Sheet sheet;
    SheetStyle style = gridStyle();
    style.autoFit = false;
    style.borderWeight = 0;
    style.titleFill.reset();
    style.titleRow = true;
    style.landscape = false;
    style.cellFill = 0xF0F0F0;
    sheet.write(style);
    const XlsxFile file(sheet.path);
    QVERIFY(file.ok());
    QVERIFY(file.widths().isEmpty());
    QCOMPARE(file.side(QStringLiteral("B2"), QStringLiteral("left")), QString());
    QCOMPARE(file.fillColour(QStringLiteral("B1")), QStringLiteral("FFF0F0F0"));
    QCOMPARE(file.fillColour(QStringLiteral("E4")), QStringLiteral("FFF0F0F0")); // blank, filled
    QCOMPARE(file.fillColour(QStringLiteral("C5")), QString());                  // below the range
    QCOMPARE(file.orientation(), QString()); // portrait is the default
}

// A free name is used as given. A name equal to the output file's name gets "(2)" appended. A name
// a sheet cannot hold falls back to the file name without its extension. An empty name falls back
// the same way and also drops the page header.
void TestXlsx::sheetName_data() {
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("header");
    QTest::newRow("free name") << "部門一覧"
                               << "部門一覧"
                               << "&C&A";
    QTest::newRow("the book's own name") << "out.xlsx"
                                         << "out.xlsx(2)"
                                         << "&C&A";
    QTest::newRow("a name the sheet cannot have") << "a/b"
                                                  << "out"
                                                  << "&C&A";
    QTest::newRow("none") << ""
                          << "out"
                          << "";
}

void TestXlsx::sheetName() {
    QFETCH(QString, wanted);
    QFETCH(QString, name);
    QFETCH(QString, header);
    Sheet sheet;
    SheetStyle style = gridStyle();
    style.sheetName = wanted;
    sheet.write(style);
    const XlsxFile file(sheet.path);
    QVERIFY(file.ok());
    QCOMPARE(file.sheetName(), name);
    QCOMPARE(file.header(), header);
}

void TestXlsx::nothingLeftAfterFailure_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("a folder that takes no file") << "read-only";
    QTest::newRow("a missing folder") << "missing";
    QTest::newRow("a device") << "/dev/null";
    QTest::newRow("a folder in the file's place") << "folder";
    QTest::newRow("a database in the file's place") << "database";
}

// Prepares a place where writing must fail and records whether something stood at the path, with
// its bytes and mode. After the write it checks the error message, that the old bytes, existence
// and mode survive, and that the out folder holds nothing but out.xlsx.
void TestXlsx::nothingLeftAfterFailure() {
    QFETCH(QString, where);
    TestFolder folder;
    const QString dir = folder.sub(QStringLiteral("out"));
    QString path = QDir(dir).filePath(QStringLiteral("out.xlsx"));
    // The guard is kept until the test returns, so the folder stays read-only through the write.
    std::unique_ptr<ReadOnlyGuard> guard;
    if (where == u"read-only") {
        guard = std::make_unique<ReadOnlyGuard>(dir);
        if (!guard->active())
            QSKIP("This platform cannot make a folder read-only.");
    } else if (where == u"missing") {
        // The parent folder none does not exist, so nothing exists at the path either.
        path = QDir(folder.path()).filePath(QStringLiteral("none/out.xlsx"));
    } else if (where == u"folder") {
        // A folder named out.xlsx takes the file's place, so the file cannot be replaced.
        QVERIFY(QDir(dir).mkdir(QStringLiteral("out.xlsx")));
    } else if (where == u"database") {
        // A database file with one table now sits at the path, giving real bytes that the failed
        // write must leave unchanged.
        store::SqliteDb data(path, true, 0);
        data.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    } else {
        // Here the path is the device itself.
        path = where;
    }
    struct stat before {};
    // stat is used so that one call gives both existence and st_mode for the later checks. existed
    // also selects the expected message.
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    QByteArray bytes;
    // The old bytes are kept for comparison, except for the device, whose reads say nothing about
    // the write.
    if (QFile file(path); existed && where != u"/dev/null" && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    try {
        XlsxWriter writer(path, gridStyle());
        writer.addRow({"a"});
        writer.finish();
        // Reaching this line means no ExchangeError was thrown, which fails the row.
        QFAIL("no error");
    } catch (const ExchangeError& error) {
        // What is there is named; a place that takes no file is simply none.
        if (existed)
            QCOMPARE(error.message(), kSheetFailed + u'\n' + outputRefusal(path));
        else
            QCOMPARE(error.message(), kSheetFailed);
    }
    if (QFile file(path); !bytes.isEmpty() && file.open(QIODevice::ReadOnly))
        QCOMPARE(file.readAll(), bytes);
    struct stat after {};
    // A failed write must neither create nor remove the entry at the path.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after) == 0, existed);
    if (existed)
        QCOMPARE(after.st_mode, before.st_mode);
    // Hidden entries are listed too, so a dot-named part file left by the writer would be caught.
    QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("out.xlsx"));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' '))); // no part file
}

// Exports a two-row table with titles through exportSheet. The three lines counted are the title
// row and the two records, and each column index maps to a letter from A, so index 1 lands in B.
void TestXlsx::rowsOfADataSet() {
    TestFolder folder;
    const QString dir = folder.sub(QStringLiteral("data"));
    TestFolder::sql(dir, {QStringLiteral("CREATE TABLE X (code INTEGER, name VARCHAR(20), "
                                         "amount MONEY, PRIMARY KEY (code))"),
                          QStringLiteral("INSERT INTO X VALUES (1, '本部', 1234.5)"),
                          QStringLiteral("INSERT INTO X VALUES (2, 'a\tb', NULL)")});
    store::Session session;
    store::Table table(session, dir, QStringLiteral("X"));
    table.open();
    // The display format is carried into the sheet as the format code of C2, while the amount
    // itself is stored as the number 1234.5.
    table.setDisplayFormat(QStringLiteral("amount"), QStringLiteral("#,##0.00"));
    // The code's column is hidden in the grid (not given); the last column has no field.
    const QList<ExchangeColumn> columns = {{1, QStringLiteral("名前"), QStringLiteral("name")},
                                           {2, QStringLiteral("金額"), QStringLiteral("amount")},
                                           {3, QStringLiteral("無し"), QString()}};
    SheetStyle style;
    style.columns = 4;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("x.xlsx"));
    ExportCount count;
    Progress none;
    exportSheet(table, columns, true, style, path, none, count);
    QCOMPARE(count.lines, qint64(3));
    const XlsxFile file(path);
    QVERIFY(file.ok());
    // The NULL amount of the second record leaves C3 out entirely, and the column without a field
    // has only its title in D1. The tab inside "a\tb" is kept in the cell.
    QCOMPARE(file.cells(), (QStringList{"B1=s:名前", "C1=s:金額", "D1=s:無し", "B2=s:本部",
                                        "C2=n:1234.5", "B3=s:a\tb"}));
    QCOMPARE(file.formatCode(QStringLiteral("C2")), QStringLiteral("#,##0.00"));
}

// Cancel returns true only while done is below 2, which stops the export with count.lines at 2 and
// cancelled set. The folder must then hold no file, hidden ones included.
void TestXlsx::cancelWritesNoFile() {
    TestFolder folder;
    const QString dir = folder.sub(QStringLiteral("data"));
    TestFolder::sql(dir, {QStringLiteral("CREATE TABLE X (code INTEGER, PRIMARY KEY (code))"),
                          QStringLiteral("INSERT INTO X VALUES (1)"),
                          QStringLiteral("INSERT INTO X VALUES (2)")});
    store::Session session;
    store::Table table(session, dir, QStringLiteral("X"));
    table.open();
    struct Cancel : Progress {
        bool advance(qint64 done) override { return done < 2; }
    } cancel;
    ExportCount count;
    exportSheet(table, {{0, QStringLiteral("code"), QStringLiteral("code")}}, true, SheetStyle(),
                QDir(folder.path()).filePath(QStringLiteral("x.xlsx")), cancel, count);
    QVERIFY(count.cancelled);
    QCOMPARE(count.lines, qint64(2));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// Letters count in base 26 with no zero digit: 27 is AA, and 28 is 1×26+2, which gives A then B.
// 52 stays AZ, 53 moves to BA, and 702 = 26×26+26 is ZZ.
void TestXlsx::columnLetters_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("letters");
    QTest::newRow("1") << 1 << "A";
    QTest::newRow("26") << 26 << "Z";
    QTest::newRow("27") << 27 << "AA";
    QTest::newRow("28") << 28 << "AB";
    QTest::newRow("52") << 52 << "AZ";
    QTest::newRow("53") << 53 << "BA";
    QTest::newRow("702") << 702 << "ZZ";
}

void TestXlsx::columnLetters() {
    QFETCH(int, n);
    QFETCH(QString, letters);
    QCOMPARE(ColumnLetters(n), letters);
}

// Spans are added to the start: row 1 plus 10 gives row 11, and column 1 plus 2 gives column 3, C.
// Zero spans give one cell written as a range from itself to itself.
void TestXlsx::rangeText_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");
    QTest::addColumn<QString>("text");
    QTest::newRow("block") << 1 << 1 << 10 << 2 << "A1:C11";
    QTest::newRow("one cell") << 2 << 28 << 0 << 0 << "AB2:AB2";
    QTest::newRow("27 columns") << 1 << 1 << 0 << 26 << "A1:AA1";
}

void TestXlsx::rangeText() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);
    QFETCH(QString, text);
    QCOMPARE(RangeText(row, column, rowSpan, columnSpan), text);
}

// A taken name gets (2). If that is taken too, the next suffix is appended to it rather than
// replacing it, giving S(2)(3). Only exact matches count, so a different case or a trailing space
// leaves S free.
void TestXlsx::sheetNameSuffixesAccumulate_data() {
    QTest::addColumn<QStringList>("books");
    QTest::addColumn<QString>("name");
    QTest::newRow("free") << QStringList{} << "S";
    QTest::newRow("taken once") << QStringList{"S"} << "S(2)";
    QTest::newRow("taken twice") << QStringList{"S", "S(2)"} << "S(2)(3)";
    QTest::newRow("only exact names count") << QStringList{"s", "S "} << "S";
}

void TestXlsx::sheetNameSuffixesAccumulate() {
    QFETCH(QStringList, books);
    QFETCH(QString, name);
    QCOMPARE(freeSheetName(QStringLiteral("S"), books), name);
    QCOMPARE(BookNameFree(books, QStringLiteral("S")), !books.contains(QStringLiteral("S")));
}

// sheetNumber returns the value and a format code. Grouping yields #,##0, and each written decimal
// adds a zero after the point, so 0.5 yields 0.0. A plain whole number needs no format. Leading
// zeros, bad grouping, slashes, exponents and more than 15 digits stay text.
void TestXlsx::numbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::newRow("whole") << "1234" << true << 1234.0 << "";
    QTest::newRow("grouped") << "1,234" << true << 1234.0 << "#,##0";
    QTest::newRow("grouped with decimals") << "-1,234.50" << true << -1234.5 << "#,##0.00";
    QTest::newRow("decimals") << "0.5" << true << 0.5 << "0.0";
    QTest::newRow("leading zeros") << "007" << false << 0.0 << "";
    QTest::newRow("wrong grouping") << "1,23" << false << 0.0 << "";
    QTest::newRow("a date") << "2024/01/05" << false << 0.0 << "";
    QTest::newRow("exponent") << "1e3" << false << 0.0 << "";
    QTest::newRow("more than 15 digits") << "1234567890123456" << false << 0.0 << "";
}

void TestXlsx::numbers() {
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    QFETCH(QString, format);
    const auto read = sheetNumber(text);
    QCOMPARE(read.has_value(), number);
    if (number) {
        QCOMPARE(read->first, value);
        QCOMPARE(read->second, format);
    }
}

// The held value keeps red in its lowest byte, so the bytes are swapped into 0xRRGGBB order:
// 0x123456 becomes 0x563412. Some held values have no RGB colour at all.
void TestXlsx::colours_data() {
    QTest::addColumn<quint32>("held");
    QTest::addColumn<qint64>("rgb"); // -1: no colour
    QTest::newRow("red") << quint32(0x0000FF) << qint64(0xFF0000);
    QTest::newRow("blue") << quint32(0xFF0000) << qint64(0x0000FF);
    QTest::newRow("mixed") << quint32(0x123456) << qint64(0x563412);
    QTest::newRow("black") << quint32(0) << qint64(0);
    QTest::newRow("white") << quint32(0xFFFFFF) << qint64(0xFFFFFF);
    QTest::newRow("no colour") << quint32(536870911) << qint64(-1);
    QTest::newRow("system colour") << quint32(0x80000008) << qint64(-1);
}

void TestXlsx::colours() {
    QFETCH(quint32, held);
    QFETCH(qint64, rgb);
    const auto converted = rgbOf(held);
    // nullopt is mapped to -1 so that both outcomes fit one column.
    QCOMPARE(converted ? qint64(*converted) : qint64(-1), rgb);
}

// Half-width characters count 1 and full-width ones 2, so A社-1 gives 1+2+1+1 = 5. 𠮷 is one code
// point held in two UTF-16 units and counts 2, not 4.
void TestXlsx::textWidth_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("units");
    QTest::newRow("ASCII") << "No." << 3.0;
    QTest::newRow("kanji") << "山田太郎" << 8.0;
    QTest::newRow("full-width digits and space") << "１２　" << 6.0;
    QTest::newRow("half-width katakana") << "ｶﾀｶﾅ" << 4.0;
    QTest::newRow("mixed") << "A社-1" << 5.0;
    QTest::newRow("beyond the basic plane") << "𠮷野" << 4.0;
}

void TestXlsx::textWidth() {
    QFETCH(QString, text);
    QFETCH(double, units);
    QCOMPARE(textWidthUnits(text), units);
}

// The proposed name is the base name, an underscore, the date as eight digits in year, month, day
// order, and .xlsx. The / and : characters in the base name become underscores.
void TestXlsx::proposedFileName() {
    QCOMPARE(proposedSheetFileName(QStringLiteral("BUMON"), QDate(2024, 1, 31)),
             QStringLiteral("BUMON_20240131.xlsx"));
    QCOMPARE(proposedSheetFileName(QStringLiteral("a/b:c"), QDate(2024, 12, 1)),
             QStringLiteral("a_b_c_20241201.xlsx"));
}

QTEST_APPLESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
