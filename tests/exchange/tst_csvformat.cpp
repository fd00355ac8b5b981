/*
 * Checks the delimited-text reader and writer through their free functions: parseCsvText splits
 * text into records of values, csvLine writes one record, encodeCsvFile and decodeCsvFile turn
 * whole files into bytes and back, and the line, trim and number helpers handle single strings. Qt
 * Test calls each slot named X_data first to build a table of rows, then runs slot X once per row,
 * fetching the columns by name. Refusal cases expect an ExchangeError to be thrown instead of
 * partial records. No application object is created, because QTEST_APPLESS_MAIN runs the slots
 * directly.
 */
#include "exchange/CsvEncoding.h"
#include "exchange/CsvFormat.h"
#include "exchange/ExchangeError.h"

#include <QtTest>

using namespace marubo::exchange;

// Qt Test runs each private slot as a test case; a slot ending in _data is not a test itself but
// supplies the rows for the slot of the same name without that ending.
class TestCsvFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitting_data();
    void splitting();
    void records_data();
    void records();
    void openQuoteAtTheEnd();
    void strayQuotes_data();
    void strayQuotes();
    void exportedLines_data();
    void exportedLines();
    void exportedValuesReadBack();
    void plainNumbers_data();
    void plainNumbers();
    void exportFile();
    void decoding_data();
    void decoding();
    void lines_data();
    void lines();
};

// One line may mix both separators: in "a,b\tc" the bare comma still splits even though a tab is
// present, while either character inside quotes stays part of the value.
void TestCsvFormat::splitting_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("empty line") << "" << QStringList{};
    QTest::newRow("two commas") << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("final comma") << "a,b," << QStringList{"a", "b", ""};
    QTest::newRow("quoted comma") << "\"x,y\",z" << QStringList{"x,y", "z"};
    QTest::newRow("tab separated, quoted commas") << "\"a,b\"\t\"c\"" << QStringList{"a,b", "c"};
    QTest::newRow("tab separated, bare comma") << "a,b\tc" << QStringList{"a", "b", "c"};
    QTest::newRow("tab inside quotes kept") << "\"a\tb\"\t\"c\"" << QStringList{"a\tb", "c"};
    QTest::newRow("tab inside quotes, comma file") << "\"a\tb\",c" << QStringList{"a\tb", "c"};
    // A separator at the very start yields an empty first value, just as a final comma yields an
    // empty last one.
    QTest::newRow("leading tab: empty first value") << "\t\"a\"" << QStringList{"", "a"};
    QTest::newRow("spaces kept") << "\" a b \",c d" << QStringList{" a b ", "c d"};
    // Values are never trimmed: blanks inside and outside quotes reach the result as written.
    QTest::newRow("leading spaces kept") << "  a,b" << QStringList{"  a", "b"};
    QTest::newRow("marker-like text kept") << "x!#$%&()=~|y" << QStringList{"x!#$%&()=~|y"};
    QTest::newRow("doubled quotes")
        << "\"he said \"\"hi\"\"\",x" << QStringList{"he said \"hi\"", "x"};
    QTest::newRow("only a doubled quote") << "\"\"\"\"" << QStringList{"\""};
    // Control characters vanish from the values instead of splitting or ending them. The literal
    // is broken into pieces because a hex escape would otherwise swallow the following hex digit
    // ("\x02a" or "\x03b").
    QTest::newRow("control characters skipped") << "\x01\x02"
                                                   "a,\x03"
                                                   "b"
                                                << QStringList{"a", "b"};
    // The NUL is appended as a QChar because a string literal would end there. Everything after
    // it, ",c" included, is dropped.
    QTest::newRow("NUL ends the line")
        << QStringLiteral("a,b") + QChar(0) + QStringLiteral(",c") << QStringList{"a", "b"};
    QTest::newRow("japanese") << "コード,部門名,データパス名"
                              << QStringList{"コード", "部門名", "データパス名"};
    QTest::newRow("empty quoted") << "\"\",\"\"" << QStringList{"", ""};
}

// records.value(0) returns an empty list when no record came back, which is how the empty line
// matches its empty expectation. The size check then allows exactly one record for any non-empty
// line, so no row may spill into a second record.
void TestCsvFormat::splitting() {
    QFETCH(QString, line);
    QFETCH(QStringList, values);
    const QList<QStringList> records = parseCsvText(line);
    QCOMPARE(records.value(0), values);
    QCOMPARE(records.size(), line.isEmpty() ? 0 : 1);
}

// A quoted value may span line breaks, and those breaks stay in the value exactly as they were,
// CR, LF and CR LF alike. An unquoted empty line still counts as a record, one with no values.
void TestCsvFormat::records_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::newRow("line break inside quotes") << "\"a\r\nb\",c\r\n\"d\",e\r\n"
                                              << QList<QStringList>{{"a\r\nb", "c"}, {"d", "e"}};
    QTest::newRow("LF and CR kept as they are") << "\"1\n2\r3\"\n"
                                                << QList<QStringList>{{"1\n2\r3"}};
    QTest::newRow("value ending in a break")
        << "\"x\r\n\"\t\"y\"" << QList<QStringList>{{"x\r\n", "y"}};
    QTest::newRow("empty lines inside quotes") << "\"\n\n\"" << QList<QStringList>{{"\n\n"}};
    // After a break inside quotes, the reader must still treat a doubled quote at the start of the
    // next line as an escaped quote, not as the closing one.
    QTest::newRow("doubled quote at the start of a continued line")
        << "\"a\n\"\"b\"\"\",c" << QList<QStringList>{{"a\n\"b\"", "c"}};
    QTest::newRow("empty line between records") << "a\n\nb" << QList<QStringList>{{"a"}, {}, {"b"}};
}

void TestCsvFormat::records() {
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    QCOMPARE(parseCsvText(text), records);
}

void TestCsvFormat::openQuoteAtTheEnd() {
    // A quote that never closes is an error, not a value that swallows the
    // rest of the file into the next columns.
    QVERIFY_THROWS_EXCEPTION(ExchangeError, parseCsvText(QStringLiteral("\"abc,d")));
    // Here the lines after the open quote look well formed, yet the error must still come instead
    // of three lines being folded into one value.
    QVERIFY_THROWS_EXCEPTION(ExchangeError, parseCsvText(QStringLiteral("a,b\n\"c,d\ne,f\ng,h\n")));
}

// Each row holds a quote that neither opens a whole value nor forms a doubled pair, or holds text
// right after a closing quote. A single space counts as such text, so blanks around quotes are not
// forgiven.
void TestCsvFormat::strayQuotes_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("a quote inside a bare value") << "5\" disk,x";
    QTest::newRow("a bare value ending in a quote") << "1,abc\",x";
    QTest::newRow("an inner quote not doubled") << "\"1\",\"部門\"名\",\"B01\"";
    QTest::newRow("a quote in what follows a closing quote") << "\"abc\"def\",x";
    // The quote before abc would close at the one before ghi, leaving ghi right after a closing
    // quote. The error therefore surfaces two lines after the stray quote.
    QTest::newRow("a quote that takes the next lines into its value")
        << "1,\"abc,x\n2,def,y\n3,\"ghi\",z\n";
    QTest::newRow("in a later record") << "a,b\nc,d\"\ne,f";
    QTest::newRow("text after a closing quote") << "\"a\"b,c";
    QTest::newRow("a space after a closing quote") << "\"a\" ,b";
    QTest::newRow("a quoted value then another, no separator") << "5\t\"abc\"x\t\"y\"";
}

// A quote that does not pair leaves the values after it in doubt: refused,
// not shifted into other columns.
void TestCsvFormat::strayQuotes() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ExchangeError, parseCsvText(text));
}

// Each column pairs an index with an optional value. csvLine quotes every present value and
// doubles its inner quotes, writes nullopt as nothing between separators, and still leaves an
// empty place before the first tab when index 0 is absent.
void TestCsvFormat::exportedLines_data() {
    QTest::addColumn<QList<CsvColumnValue>>("columns");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("line");
    QTest::newRow("all columns") << QList<CsvColumnValue>{{0, "1"}, {1, "本部"}, {2, "B01/"}}
                                 << "\t"
                                 << "\"1\"\t\"本部\"\t\"B01/\"";
    QTest::newRow("first column hidden") << QList<CsvColumnValue>{{1, "本部"}, {2, "x"}} << "\t"
                                         << "\t\"本部\"\t\"x\"";
    QTest::newRow("column without a field")
        << QList<CsvColumnValue>{{0, "a"}, {1, std::nullopt}, {2, "c"}} << ","
        << "\"a\",,\"c\"";
    QTest::newRow("quote doubled") << QList<CsvColumnValue>{{0, "5\" disk"}} << ","
                                   << "\"5\"\" disk\"";
    QTest::newRow("spaces and breaks written as they are")
        << QList<CsvColumnValue>{{0, " a\r\nb "}} << "\t"
        << "\" a\r\nb \"";
}

void TestCsvFormat::exportedLines() {
    QFETCH(QList<CsvColumnValue>, columns);
    QFETCH(QString, separator);
    QFETCH(QString, line);
    QCOMPARE(csvLine(columns, separator), line);
}

// Values chosen to be awkward (quotes, both separators, blanks, CR LF, a lone LF, an empty string)
// go through csvLine and back through parseCsvText with each separator. Two copies are joined by
// CR LF, so a break inside a value must not end the record.
void TestCsvFormat::exportedValuesReadBack() {
    const QStringList values{"5\" disk", "a, b", " spaced ",   "",   "部門\"名\"", "a\tb",
                             "1\r\n2",   "\n",   "!#$%&()=~|", "\"", "\t "};
    for (const QString& separator : {QStringLiteral("\t"), QStringLiteral(",")}) {
        QList<CsvColumnValue> columns;
        for (qsizetype i = 0; i < values.size(); ++i)
            columns << CsvColumnValue{i, values[i]};
        const QString text = csvLine(columns, separator) + QStringLiteral("\r\n") +
                             csvLine(columns, separator) + QStringLiteral("\r\n");
        QCOMPARE(parseCsvText(text), (QList<QStringList>{values, values}));
    }
    // trimControl strips tabs, spaces and CR LF from both ends, and text made only of blanks
    // becomes empty.
    QCOMPARE(trimControl(QStringLiteral("\t  値 \r\n")), QStringLiteral("値"));
    QCOMPARE(trimControl(QStringLiteral(" \t ")), QString());
}

// plainNumber returns text only when a number needs rewriting. Group commas are removed;
// full-width digits, comma, point and minus, and the minus sign U+2212, become ASCII; blanks
// including U+3000 are trimmed. Text that is already plain, grouped other than in threes, starts
// with a point, or is empty or a lone sign gives nullopt.
void TestCsvFormat::plainNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain"); // empty: none
    QTest::newRow("thousands") << "1,000"
                               << "1000";
    QTest::newRow("negative with decimals") << "-2,500.5"
                                            << "-2500.5";
    QTest::newRow("millions") << "12,345,678"
                              << "12345678";
    QTest::newRow("full-width") << "１２３４"
                                << "1234";
    QTest::newRow("full-width with separators and sign") << "－２，５００．５"
                                                         << "-2500.5";
    QTest::newRow("minus sign") << "−300"
                                << "-300";
    QTest::newRow("blanks around") << " 1,000 "
                                   << "1000";
    QTest::newRow("ideographic space") << "\u3000１\u3000"
                                       << "1";
    QTest::newRow("point first") << ".5"
                                 << "";
    QTest::newRow("already plain") << "1000"
                                   << "";
    QTest::newRow("wrong grouping") << "1,00"
                                    << "";
    QTest::newRow("grouping after the point") << "1.000,5"
                                              << "";
    QTest::newRow("text") << "abc"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("sign alone") << "-"
                                << "";
}

// value_or turns nullopt into an empty QString, so a row expecting "" checks that no number was
// found. The halfWidthDigits check is the same on every row: full-width digits, slash and minus
// become ASCII and nothing is removed.
void TestCsvFormat::plainNumbers() {
    QFETCH(QString, text);
    QFETCH(QString, plain);
    const std::optional<QString> result = plainNumber(text);
    QCOMPARE(result.value_or(QString()), plain);
    QCOMPARE(halfWidthDigits(QStringLiteral("２０１８／０３－３１")), QStringLiteral("2018/03-31"));
}

// The encoded file starts with the UTF-16 little-endian byte order mark FF FE, and each character
// then takes two bytes, low byte first. Every line, the last included, ends in CR LF, and an empty
// list still yields the two-byte mark.
void TestCsvFormat::exportFile() {
    const QByteArray bytes = encodeCsvFile({QStringLiteral("\"a\""), QStringLiteral("\"部\"")});
    QCOMPARE(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // Bytes 2 to 7 are the three characters of the first line, each followed by its zero high
    // byte.
    QCOMPARE(bytes.mid(2, 6), QByteArray("\"\0a\0\"\0", 6));
    QVERIFY(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    QCOMPARE(decodeCsvFile(bytes), std::optional<QString>(QStringLiteral("\"a\"\r\n\"部\"\r\n")));
    QCOMPARE(encodeCsvFile({}), QByteArray("\xFF\xFE", 2));
}

// Each readable row holds the same text in a different encoding, with and without a byte order
// mark, and decodeCsvFile must return that text. Truncated characters, misplaced zero bytes and
// bytes that are not text must give nullopt instead of a guessed decoding.
void TestCsvFormat::decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("text");
    const QString text = QStringLiteral("code,部門名～");
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << true << text;
    QTest::newRow("utf-8 without mark") << text.toUtf8() << true << text;
    // The encoders are built without the WriteBom flag, so the rows that need a mark prepend it by
    // hand.
    QStringEncoder little(QStringEncoder::Utf16LE), big(QStringEncoder::Utf16BE);
    QTest::newRow("utf-16le") << QByteArray("\xFF\xFE") + QByteArray(little.encode(text)) << true
                              << text;
    QTest::newRow("utf-16be") << QByteArray("\xFE\xFF") + QByteArray(big.encode(text)) << true
                              << text;
    // 部門名 and the full-width tilde in Windows-31J (the tilde is 81 60 there).
    QTest::newRow("windows-31j") << QByteArray("code,\x95\x94\x96\xE5\x96\xBC\x81\x60") << true
                                 << text;
    // Without a mark: told by the zero bytes of the ASCII characters.
    QTest::newRow("utf-16le without mark") << QByteArray(little.encode(text)) << true << text;
    QTest::newRow("utf-16be without mark") << QByteArray(big.encode(text)) << true << text;
    const QString lines = QStringLiteral("\"コード\"\t\"部門名\"\r\n\"1\"\t\"本部\u3000一課\"\r\n");
    // In little-endian order U+3000 and U+4E00 put a zero byte first, where ASCII puts its zero
    // second. Zeros therefore appear in both byte positions, and detection must still settle on
    // little-endian.
    QTest::newRow("utf-16le lines with zero low bytes (U+3000, U+4E00)")
        << QByteArray(little.encode(lines)) << true << lines;
    // Dropping one byte leaves an odd count, which no UTF-16 text can have.
    QTest::newRow("utf-16le cut short")
        << QByteArray(little.encode(text)).chopped(1) << false << QString();
    QTest::newRow("utf-8 cut inside a character")
        << QByteArray("\xEF\xBB\xBF") + text.toUtf8().chopped(1) << false << QString();
    QTest::newRow("windows-31j cut inside a character")
        << QByteArray("code,\x95\x94\x96") << false << QString();
    // The length 16 is given explicitly so the array keeps the embedded zero byte; otherwise it
    // would stop at the zero. One zero among single-byte text is refused.
    QTest::newRow("utf-8 with a zero byte")
        << QByteArray("code,name\r\n1,\0x\r\n", 16) << false << QString();
    QTest::newRow("zero bytes in no pattern")
        << QByteArray("PK\x03\x04\x14\0\0\0\x08\0\0\0!\0", 14) << false << QString();
    // The zeros sit where little-endian ASCII puts them, but one whole pair is zero, a U+0000
    // character, and that is refused too.
    QTest::newRow("zero pairs in utf-16 order")
        << QByteArray("a\0b\0\0\0c\0", 8) << false << QString();
    QTest::newRow("not text") << QByteArray("\x81\x20\xFF\xFF\xFE", 5) << false << QString();
    // Empty input counts as readable and gives empty text.
    QTest::newRow("empty") << QByteArray() << true << QString();
    // Larger than one piece of the reader, so that a character and a CR LF
    // cross from one piece to the next.
    const QString long1 = QString(65535, QLatin1Char('x')) + QStringLiteral("\r\n部門") +
                          QString(70000, QLatin1Char('y'));
    // The CR falls at byte offset 65535 and the LF at 65536, and the decoded text must keep them
    // together as written.
    QTest::newRow("utf-8 in several pieces") << long1.toUtf8() << true << long1;
    // The two bytes of the first double-byte character fall at offsets 65535 and 65536, on either
    // side of that point.
    QTest::newRow("windows-31j in several pieces")
        << QByteArray(65535, 'x') + QByteArray("\x95\x94\x96\xE5") + QByteArray(70000, 'y') << true
        << QString(65535, QLatin1Char('x')) + QStringLiteral("部門") +
               QString(70000, QLatin1Char('y'));
}

// The text is compared only for readable rows, since nullopt holds no value to dereference.
void TestCsvFormat::decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QString, text);
    const std::optional<QString> decoded = decodeCsvFile(bytes);
    QCOMPARE(decoded.has_value(), readable);
    if (readable)
        QCOMPARE(*decoded, text);
}

// splitTextLines accepts CR LF, LF and a lone CR as breaks. A final break ends the last line
// instead of starting an empty one, yet text that is only a break gives one empty line, and empty
// text gives none.
void TestCsvFormat::lines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("mixed ends") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("final break") << "a\r\n" << QStringList{"a"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only a break") << "\r\n" << QStringList{""};
    QTest::newRow("empty line inside") << "a\n\nb" << QStringList{"a", "", "b"};
}

void TestCsvFormat::lines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitTextLines(text), lines);
}

// The class is declared in this .cpp file, so its Q_OBJECT code comes from the included .moc file
// that moc generates from this source.
QTEST_APPLESS_MAIN(TestCsvFormat)
#include "tst_csvformat.moc"
