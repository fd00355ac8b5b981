#include "EngineError.h"

namespace marubo::store {

EngineError::EngineError(Kind kind, const QString& message) : UserError(message), kind_(kind) {}

EngineError keyViolation(const QString& table, const EngineError& refusal,
                         const QStringList& keyParts) {
    const QString detail = refusal.message().section(QLatin1Char('\n'), -1);
    if (!detail.contains(QStringLiteral("UNIQUE")))
        return EngineError(
            EngineError::Kind::KeyViolation,
            QStringLiteral("テーブル「%1」の制約に合わないため、このレコードは保存できません。\n%2")
                .arg(table, detail));
    return EngineError(
        EngineError::Kind::KeyViolation,
        QStringLiteral("テーブル「%1」に同じキー（%2）のレコードがすでにあります。\n%3")
            .arg(table, keyParts.join(QStringLiteral(", ")), detail));
}

} // namespace marubo::store
