#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace marubo {

// What the consolidated view adds up per account and department. The first
// three come from the voucher lines, the others from the account masters.
enum class SummaryMeasure {
    Debit,          // 借方: Lkingaku of the lines whose Lcode is the account
    Credit,         // 貸方: Rkingaku of the lines whose Rcode is the account
    Difference,     // 差引: 借方 − 貸方
    BroughtForward, // 期首繰越 of Mkamoku
    Budget,         // 予算 of Mkamoku
    LastYearActual, // 前年実績 of Mkamoku
};

// Every measure, in the order the window offers them.
const QList<SummaryMeasure>& summaryMeasures();
// Its name as the user sees and types it: "借方", "貸方", "差引", "期首繰越", "予算", "前年実績".
QString measureName(SummaryMeasure measure);
std::optional<SummaryMeasure> measureNamed(QStringView name);
// Whether it is summed from the voucher lines (else from the account masters).
bool readsLines(SummaryMeasure measure);
// The Mkamoku field a master measure reads.
QString masterField(SummaryMeasure measure);
// The message for a sum of the measure beyond the range of amounts; `where`
// (may be empty) names the figure.
QString sumOutOfRangeText(SummaryMeasure measure, const QString& where);

} // namespace marubo
