#pragma once

#include "util/UserError.h"

#include <QString>

namespace marubo::exchange {

// The texts of the exchange operations' reports.
inline const QString kNothingToExport = QStringLiteral("出力するデータがありません。");
inline const QString kCannotCreateCsv = QStringLiteral("ＣＳＶファイルが作成できません。");
inline const QString kCsvExportFailed = QStringLiteral("ＣＳＶ出力中にエラーが発生しました。");
inline const QString kNothingToImport = QStringLiteral("書込可能なデータがありません。");
inline const QString kCannotReadCsv = QStringLiteral("ＣＳＶファイルが読み込みできません。");
inline const QString kCsvImportFailed = QStringLiteral("ＣＳＶ読込中にエラーが発生しました。");
inline const QString kSheetFailed = QStringLiteral("Ｅｘｃｅｌ出力中にエラーが発生しました。");

// A failure of an exchange operation, with the Japanese text the user is shown.
class ExchangeError : public UserError {
public:
    using UserError::UserError;
};

} // namespace marubo::exchange
