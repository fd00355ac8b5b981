#pragma once

#include "SummaryMeasure.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace marubo {

class ALevelBooks;

// A column of the consolidated view: one department, or the A level's own rows.
struct SummaryColumn {
    qint64 number = 0; // the department's number; 0 for the A level's own
    QString name;      // from the department list; "A階層" for 0
    QString folder;    // the department's folder as the list gives it
    bool listed = true;

    // "1:さくら園", "0:A階層".
    QString title() const;
};

// A row of the consolidated view.
struct SummaryAccount {
    bool hasCode = true; // false: the row of lines (or master rows) without an account code
    QString code;
    QString name; // 科目名 from the account masters; empty for an account only lines have
};

// The sums of one measure per account and department, exact to the
// ten-thousandth: amounts are integers of ten-thousandths (MONEY), summed
// without floating point and checked against overflow.
struct Summary {
    SummaryMeasure measure = SummaryMeasure::Debit;
    QString folder;               // the A level
    QList<SummaryColumn> columns; // by number; one per number that has rows for the measure
    QList<SummaryAccount>
        accounts;              // by code (as stored, byte by byte); the row without a code first
    std::vector<qint64> cells; // accounts × columns, row by row
    std::vector<qint64> rowTotals; // per account
    std::vector<qint64> columnTotals;
    qint64 total = 0;
    qint64 rowsRead = 0; // lines (or account rows) the pass went through

    qint64 cell(qsizetype account, qsizetype column) const {
        return cells[size_t(account * columns.size() + column)];
    }
    // The column of a number, or -1.
    qsizetype columnOf(qint64 number) const;
};

// How far a pass has got: rows done and about how many there are. Returning
// false cancels it (SummaryCancelled).
using SummaryProgress = std::function<bool(qint64 done, qint64 estimate)>;

class SummaryCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The sums of one measure, or why it cannot be given.
struct SummaryOutcome {
    SummaryMeasure measure = SummaryMeasure::Debit;
    std::optional<Summary> summary;
    QString failure; // when there is no summary
};

// The sums of `measures`, all read in one snapshot of the A level, with one
// pass over the voucher lines (all line measures at once, and the account
// codes they name) and at most one over Mkamoku. Every measure lists the same
// accounts: those of the account masters (every B_ID) and those any voucher
// line names, on either side (so the lines are read for the master measures
// too); a row for lines or master rows without an account code is added only
// when its sums are not all zero. A value that is not an amount or a
// department number (named with its row), a sum beyond the range of amounts or
// a master field the A level lacks fails only the measures that read it (差引
// reads both sides); what keeps every measure from being read (the books, the
// lines) throws UserError.
QList<SummaryOutcome> summarizeEach(ALevelBooks& books, const QList<SummaryMeasure>& measures,
                                    const SummaryProgress& progress = {});
// The same, throwing UserError for the first measure that fails.
QList<Summary> summarize(ALevelBooks& books, const QList<SummaryMeasure>& measures,
                         const SummaryProgress& progress = {});
Summary summarize(ALevelBooks& books, SummaryMeasure measure, const SummaryProgress& progress = {});

} // namespace marubo
