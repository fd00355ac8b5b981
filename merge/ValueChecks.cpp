/*
 * Builds the messages that stop a merge when a number read from a B level is bad. Each stop
 * function names where the value was read and states the range it missed. It then appends the
 * common closing sentence and throws MergeStop.
 */
#include "ValueChecks.h"

#include <limits>

namespace marubo {

namespace {

QString numberText(double value) {
    // NaN is the only value unequal to itself; it and the two infinities are shown as words
    // instead of QString::number output.
    if (value != value)
        return QStringLiteral("（数値でない値）");
    if (value == std::numeric_limits<double>::infinity())
        return QStringLiteral("無限大");
    if (value == -std::numeric_limits<double>::infinity())
        return QStringLiteral("マイナス無限大");
    // Seventeen significant digits tell any double apart from its neighbours, so a value just
    // beyond a limit does not print as the limit itself.
    return QString::number(value, 'g', 17);
}

const QString kStopped = QStringLiteral("データを確認してください。併合処理を中断します。");

} // namespace

void stopForAmount(const QString& where, double value) {
    throw MergeStop(QStringLiteral("%1 の値 %2 は、金額として扱える範囲"
                                   "（±922,337,203,685,477.5807 まで）にありません。")
                        .arg(where, numberText(value)) +
                    kStopped);
}

void stopForUnreadableAmount(const QString& where, const QString& value) {
    throw MergeStop(QStringLiteral("%1 の値「%2」は、金額として読めません。").arg(where, value) +
                    kStopped);
}

void stopForOverflow(const QString& where) {
    throw MergeStop(QStringLiteral("%1 で、金額を合計すると扱える範囲"
                                   "（±922,337,203,685,477.5807 まで）を超えます。")
                        .arg(where) +
                    kStopped);
}

void stopForRatio(const QString& where, double value) {
    throw MergeStop(QStringLiteral("%1 の按分比率 %2 は、扱える範囲"
                                   "（±2,147,483,647 まで）にありません。")
                        .arg(where, numberText(value)) +
                    kStopped);
}

void stopForSubDepartmentCode(const QString& where, double value) {
    throw MergeStop(QStringLiteral("%1 の部門コード %2 は、伝票の部門欄（FlgT）に入る範囲"
                                   "（-32768 から 32767 まで）にありません。")
                        .arg(where, numberText(value)) +
                    kStopped);
}

void stopForLineTag(const QString& where, const QString& value) {
    throw MergeStop(QStringLiteral("%1 の値「%2」は、部門コード（-32768 から 32767 までの整数）"
                                   "ではありません。")
                        .arg(where, value) +
                    kStopped);
}

} // namespace marubo
