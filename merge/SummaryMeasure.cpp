/*
 * Maps each summary measure to the name the user sees and types, and back again. It also tells
 * which measures are summed from voucher lines and which Mkamoku field the others read.
 */
#include "SummaryMeasure.h"

namespace marubo {

const QList<SummaryMeasure>& summaryMeasures() {
    static const QList<SummaryMeasure> all = {
        SummaryMeasure::Debit,          SummaryMeasure::Credit, SummaryMeasure::Difference,
        SummaryMeasure::BroughtForward, SummaryMeasure::Budget, SummaryMeasure::LastYearActual};
    return all;
}

QString measureName(SummaryMeasure measure) {
    switch (measure) {
    case SummaryMeasure::Debit:
        return QStringLiteral("借方");
    case SummaryMeasure::Credit:
        return QStringLiteral("貸方");
    case SummaryMeasure::Difference:
        return QStringLiteral("差引");
    case SummaryMeasure::BroughtForward:
        return QStringLiteral("期首繰越");
    case SummaryMeasure::Budget:
        return QStringLiteral("予算");
    case SummaryMeasure::LastYearActual:
        return QStringLiteral("前年実績");
    }
    return {};
}

// Searches the six measures in order and compares names exactly, so an unknown or differently
// spelled name gives nullopt.
std::optional<SummaryMeasure> measureNamed(QStringView name) {
    for (SummaryMeasure measure : summaryMeasures())
        if (measureName(measure) == name)
            return measure;
    return std::nullopt;
}

bool readsLines(SummaryMeasure measure) {
    return measure == SummaryMeasure::Debit || measure == SummaryMeasure::Credit ||
           measure == SummaryMeasure::Difference;
}

QString masterField(SummaryMeasure measure) {
    // Gives an empty string for 借方, 貸方 and 差引, which have no master field; a master measure's
    // field name is the same as its display name.
    return readsLines(measure) ? QString() : measureName(measure);
}

QString sumOutOfRangeText(SummaryMeasure measure, const QString& where) {
    return QStringLiteral("%1の合計が、扱える金額の範囲（±922,337,203,685,477）を超えます%2。")
        .arg(measureName(measure),
             where.isEmpty() ? QString() : QStringLiteral("（%1）").arg(where));
}

} // namespace marubo
