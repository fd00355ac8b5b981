/*
 * Checks FindPos and ReplaceAll against tables of cases and against a reference built from
 * repeated searching. FindPos gives the 1-based position of the first occurrence, with case
 * counted, or 0 when there is none or either string is empty. ReplaceAll returns a new string and
 * leaves its argument alone. Occurrences formed with neighbours are replaced as well, as "aaaa"
 * with aa to a gives "a", while "a" to "aa" applies once per original "a". The exhaustive test
 * compares it with replacedStepByStep on every a/b text up to eight letters.
 */
#include "util/LibAdd.h"

#include <QtTest>

using namespace marubo;

class TestLibAdd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findPos_data();
    void findPos();
    void replaceAll_data();
    void replaceAll();
    void replaceAllAsSearchingFromTheStart();
};

namespace {

// ReplaceAll as its rule reads: search from the beginning, replace the first
// occurrence, and again until none is left.
QString replacedStepByStep(QString text, const QString& search, const QString& replacement) {
    // Each pass searches from index 0 again, so "aab" with ab to b gives "ab" and then "b". The
    // loop ends only when no occurrence is left, so it is given only pairs that shrink or reorder
    // the text.
    for (qsizetype p = text.indexOf(search); p >= 0; p = text.indexOf(search))
        text.replace(p, search.size(), replacement);
    return text;
}

} // namespace

void TestLibAdd::findPos_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("second place") << "bc"
                                  << "abcbc" << qsizetype(2);
    // "a" at the front gives 1: positions count from 1, which leaves 0 for not found.
    QTest::newRow("first character") << "a"
                                     << "abc" << qsizetype(1);
    QTest::newRow("empty search") << ""
                                  << "abc" << qsizetype(0);
    QTest::newRow("empty text") << "a"
                                << "" << qsizetype(0);
    QTest::newRow("case differs") << "A"
                                  << "abc" << qsizetype(0);
    QTest::newRow("not there") << "x"
                               << "abc" << qsizetype(0);
    // Positions count UTF-16 characters, so 集計 starts at the third.
    QTest::newRow("japanese") << "集計"
                              << "階層集計" << qsizetype(3);
    QTest::newRow("tab") << "\t"
                         << "a\tb" << qsizetype(2);
}

void TestLibAdd::findPos() {
    QFETCH(QString, search);
    QFETCH(QString, text);
    QFETCH(qsizetype, expected);
    QCOMPARE(FindPos(search, text), expected);
}

void TestLibAdd::replaceAll_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("adjacent blanks") << "a  b"
                                     << " "
                                     << ","
                                     << "a,,b";
    // aaaa becomes aaa, then aa, then a, as each result is searched again.
    QTest::newRow("formed again") << "aaaa"
                                  << "aa"
                                  << "a"
                                  << "a";
    QTest::newRow("formed with neighbour") << "aab"
                                           << "ab"
                                           << "b"
                                           << "b";
    QTest::newRow("tab to comma") << "a\tb\tc"
                                  << "\t"
                                  << ","
                                  << "a,b,c";
    QTest::newRow("blank marker") << "x y z"
                                  << " "
                                  << "!#$%&()=~|"
                                  << "x!#$%&()=~|y!#$%&()=~|z";
    QTest::newRow("marker back") << "x!#$%&()=~|y"
                                 << "!#$%&()=~|"
                                 << " "
                                 << "x y";
    QTest::newRow("empty search") << "abc"
                                  << ""
                                  << "x"
                                  << "abc";
    QTest::newRow("empty text") << ""
                                << "a"
                                << "x"
                                << "";
    QTest::newRow("no occurrence") << "abc"
                                   << "z"
                                   << "x"
                                   << "abc";
    // The "a"s a replacement brings are not searched again: each of the two "a"s is doubled once,
    // giving four.
    QTest::newRow("replacement holds search") << "aa"
                                              << "a"
                                              << "aa"
                                              << "aaaa";
    // abbcc loses its bc to give abc, which forms bc again and leaves a.
    QTest::newRow("formed across two replacements") << "abbcc"
                                                    << "bc"
                                                    << ""
                                                    << "a";
    // A million one-character replacements, each growing to ten characters, giving ten million
    // characters in all.
    QTest::newRow("a million blanks")
        << QString(1000000, QLatin1Char(' ')) << " "
        << "!#$%&()=~|" << QStringLiteral("!#$%&()=~|").repeated(1000000);
    QTest::newRow("to empty") << "a-b-c"
                              << "-"
                              << ""
                              << "abc";
}

void TestLibAdd::replaceAll() {
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    const QString before = text;
    QCOMPARE(ReplaceAll(text, search, replacement), expected);
    // The argument is left as it was.
    QCOMPARE(text, before);
}

void TestLibAdd::replaceAllAsSearchingFromTheStart() {
    // Every text of up to eight letters a and b, with pairs whose replacements
    // form new occurrences with their neighbours.
    const QList<QPair<QString, QString>> pairs = {{"ab", "b"},   {"aa", "a"}, {"ba", "ab"},
                                                  {"aab", "ba"}, {"a", ""},   {"bab", "bb"}};
    // Bit i of bits picks 'b' when set, so lengths 0 to 8 give 511 texts, each tried with all six
    // pairs.
    for (int length = 0; length <= 8; ++length) {
        for (int bits = 0; bits < (1 << length); ++bits) {
            QString text;
            for (int i = 0; i < length; ++i)
                text += (bits >> i) & 1 ? u'b' : u'a';
            for (const auto& [search, replacement] : pairs)
                QCOMPARE(ReplaceAll(text, search, replacement),
                         replacedStepByStep(text, search, replacement));
        }
    }
}

QTEST_APPLESS_MAIN(TestLibAdd)
#include "tst_libadd.moc"
