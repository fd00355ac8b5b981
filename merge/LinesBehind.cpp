/*
 * Finds the voucher lines of the A level's denpyou1 behind one figure of the consolidated view,
 * and sums and counts them. linesBehind builds a WHERE on Lcode, Rcode or both from the measure,
 * reads the table in one pass inside an ALevelBooks::Snapshot, then checks each row again in code
 * for its department and for which side matched. Stored values that cannot be read go to
 * books.badLineValue, and every addition is checked for overflow.
 */
#include "LinesBehind.h"

#include "ALevelBooks.h"
#include "StoredValues.h"
#include "util/UserError.h"

namespace marubo {

namespace {

// Reads the column as UTF-8 with the length SQLite reports; a NULL column has no text and 0 bytes,
// which gives an empty string.
QString textAt(sqlite3_stmt* row, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                             sqlite3_column_bytes(row, column));
}

// The condition on one side's code: the account, or no code at all.
QString sideCondition(const QString& field, bool hasCode) {
    // The code is bound once as ?1, so the same parameter serves both sides of the OR; without a
    // code, NULL and the empty text both count as no code.
    return hasCode ? QStringLiteral("%1 = ?1").arg(field)
                   : QStringLiteral("(%1 IS NULL OR %1 = '')").arg(field);
}

// Repeats one side's SQL condition in code: under 差引 a row passes the WHERE when either side
// matches, and each side must be counted on its own. A NULL column has 0 bytes, as the no-code
// case asks; a code is compared byte for byte with its UTF-8 form.
bool sideMatches(sqlite3_stmt* row, int column, const FigureCell& figure, const QByteArray& code) {
    if (figure.allAccounts)
        return true;
    const int bytes = sqlite3_column_bytes(row, column);
    if (!figure.hasCode)
        return bytes == 0;
    return bytes == code.size() &&
           memcmp(sqlite3_column_text(row, column), code.constData(), size_t(bytes)) == 0;
}

} // namespace

LinesOfFigure linesBehind(ALevelBooks& books, const FigureCell& figure, qsizetype keep) {
    if (!readsLines(figure.measure))
        throw UserError(QStringLiteral("%1は科目（Mkamoku）の値で、その元になる伝票明細は"
                                       "ありません。")
                            .arg(measureName(figure.measure)));
    // Every measure but Credit reads the debit side, and every measure but Debit reads the credit
    // side, so Difference reads both.
    const bool debit = figure.measure != SummaryMeasure::Credit;
    const bool credit = figure.measure != SummaryMeasure::Debit;
    QString condition = debit ? sideCondition(QStringLiteral("Lcode"), figure.hasCode) : QString();
    if (figure.allAccounts)
        condition = QStringLiteral("1");
    else if (credit) {
        const QString creditCondition = sideCondition(QStringLiteral("Rcode"), figure.hasCode);
        condition = condition.isEmpty()
                        ? creditCondition
                        : QStringLiteral("(%1 OR %2)").arg(condition, creditCondition);
    }
    const ALevelBooks::Snapshot snapshot(books);
    // No index helps the condition; reading the table in order is one pass.
    store::SqliteStatement lines(
        books.db(),
        QStringLiteral("SELECT rowid, FlgT, hizuke, SNo, Sub_No, Lcode, LHcode, Rcode, RHcode, "
                       "Lkingaku, Rkingaku, tekiyou1, tekiyou2 FROM denpyou1 NOT INDEXED "
                       "WHERE %1 ORDER BY hizuke, SNo, Sub_No, FlgT")
            .arg(condition),
        QStringLiteral("A階層の伝票明細（denpyou1）を読めません。"));
    if (figure.hasCode && !figure.allAccounts)
        lines.bind(1, figure.code);
    const QByteArray code = figure.code.toUtf8();
    sqlite3_stmt* row = lines.handle();
    LinesOfFigure result;
    while (lines.step()) {
        const qint64 rowid = sqlite3_column_int64(row, 0);
        LineBehind line;
        if (!storedNumber(row, 1, line.number))
            books.badLineValue(rowid, QStringLiteral("FlgT"), kNumberKind);
        // The department is filtered here, after FlgT is read and checked, not in the SQL.
        if (figure.number && line.number != *figure.number)
            continue;
        if (!storedAmount(row, 9, line.debit))
            books.badLineValue(rowid, QStringLiteral("Lkingaku"), kAmountKind);
        if (!storedAmount(row, 10, line.credit))
            books.badLineValue(rowid, QStringLiteral("Rkingaku"), kAmountKind);
        const bool countsDebit = debit && sideMatches(row, 5, figure, code);
        const bool countsCredit = credit && sideMatches(row, 7, figure, code);
        if (!countsDebit && !countsCredit)
            continue;
        // The credit counts against the debit in 差引, for itself in 貸方.
        const bool creditSubtracted = figure.measure == SummaryMeasure::Difference;
        // Under 差引 a line with the account on both sides, debit 50000 and credit 20000, counts
        // 30000; under 貸方 only its credit side matches, so it counts 20000. The running sum is
        // also checked for overflow.
        if ((countsDebit && __builtin_add_overflow(line.counted, line.debit, &line.counted)) ||
            (countsCredit && creditSubtracted &&
             __builtin_sub_overflow(line.counted, line.credit, &line.counted)) ||
            (countsCredit && !creditSubtracted &&
             __builtin_add_overflow(line.counted, line.credit, &line.counted)) ||
            __builtin_add_overflow(result.sum, line.counted, &result.sum))
            throw UserError(sumOutOfRangeText(figure.measure, {}));
        ++result.count;
        // Once `keep` lines are held, later lines still add to count and sum; keep 0 holds none,
        // and a negative keep holds all.
        if (keep >= 0 && result.lines.size() >= keep)
            continue; // counted and summed, not kept
        line.date = textAt(row, 2);
        line.voucher = sqlite3_column_int64(row, 3);
        line.line = sqlite3_column_int64(row, 4);
        line.debitCode = textAt(row, 5);
        line.debitSubCode = textAt(row, 6);
        line.creditCode = textAt(row, 7);
        line.creditSubCode = textAt(row, 8);
        line.text1 = textAt(row, 11);
        line.text2 = textAt(row, 12);
        result.lines << line;
    }
    return result;
}

} // namespace marubo
