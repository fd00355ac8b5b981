#pragma once

#include "SummaryMeasure.h"

#include <QList>
#include <QString>
#include <optional>

namespace marubo {

class ALevelBooks;

// A voucher line of the A level behind a figure of the consolidated view.
struct LineBehind {
    QString date;       // hizuke as stored (YYYY-MM-DD)
    qint64 voucher = 0; // SNo: the A-level voucher number
    qint64 line = 0;    // Sub_No
    QString debitCode, debitSubCode, creditCode, creditSubCode;
    qint64 debit = 0, credit = 0; // Lkingaku, Rkingaku in ten-thousandths
    qint64 counted = 0;           // what the line adds to the figure
    QString text1, text2;         // tekiyou1, tekiyou2
    qint64 number = 0;            // FlgT: its department (0: the A level's own)
};

// Which figure: an account (none for the row of lines without a code; every
// account for the 合計 row) and a department number (none for the 合計
// column: every department).
struct FigureCell {
    SummaryMeasure measure = SummaryMeasure::Debit;
    bool hasCode = true;
    QString code;
    std::optional<qint64> number;
    bool allAccounts = false; // the 合計 row: every line of the department(s)
};

struct LinesOfFigure {
    QList<LineBehind> lines; // by date, voucher, line; the first `keep` of them
    qint64 count = 0;        // every line behind the figure
    qint64 sum = 0;          // of `counted` over every line: the figure as the lines give it now
};

// The voucher lines behind a figure of a line measure, read in one snapshot:
// 借方 the lines whose Lcode is the account, 貸方 those whose Rcode is, 差引
// both (a line counts its debit less its credit); for the 合計 row every
// line, on the measure's side(s). Their sum is computed as
// the view's sums are, so it equals the figure while the A level is
// unchanged. Only the first `keep` lines are kept (all when negative), so
// that a figure of millions of lines takes little memory; all are counted and
// summed. Throws UserError for a master measure (no lines are behind it) and
// for values the view could not sum either.
LinesOfFigure linesBehind(ALevelBooks& books, const FigureCell& figure, qsizetype keep = -1);

} // namespace marubo
