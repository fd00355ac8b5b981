/*
 * Chooses the sentence a person sees for an exception that ended an action, most specific kind
 * first.
 */
#include "UserError.h"

#include <new>

namespace marubo {

QString failureText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const UserError*>(&error))
        return own->message();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("メモリが足りないため、処理を続けられませんでした。"
                              "ほかのプログラムを終了してから、もう一度やり直してください。");
    // Any other exception gets the fixed sentence, never its own what() text.
    return unexpectedFailureText();
}

QString unexpectedFailureText() {
    return QStringLiteral("予期しないエラーのため、処理を中断しました。"
                          "もう一度やり直しても同じときは、販売元にお問い合わせください。");
}

} // namespace marubo
