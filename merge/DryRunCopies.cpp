#include "DryRunCopies.h"

#include "DepartmentList.h"
#include "store/DataSetFile.h"
#include "store/EngineError.h"
#include "store/FileBackup.h"
#include "store/Sqlite.h"
#include "util/PathText.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace marubo {

namespace {

QString withSeparator(const QString& folder) {
    return withTrailingSeparator(QDir::toNativeSeparators(QDir::cleanPath(folder)));
}

} // namespace

DryRunCopies::DryRunCopies(const QString& aLevel, const QString& startDir, int busyTimeoutMs) {
    const auto refuse = [](const QString& reason) {
        return UserError(QStringLiteral("試算用の写しを作れないため、試算を始めません。\n") + reason);
    };
    if (!dir_.isValid())
        throw refuse(QStringLiteral("一時フォルダを作れません（%1）。").arg(dir_.errorString()));
    const QDir root(dir_.path());
    startFolder_ = root.filePath(QStringLiteral("start"));
    aLevel_ = root.filePath(QStringLiteral("A"));
    root.mkpath(startFolder_);
    root.mkpath(aLevel_);
    const QString originalA = QDir(aLevel).absolutePath();
    try {
        store::backupFile(store::tablesFilePath(originalA), store::tablesFilePath(aLevel_),
                          busyTimeoutMs);
        copies_ << std::pair(aLevel_, originalA);

        // Every listed folder with a data file is copied, and the copy's list
        // names the copies.
        store::SqliteDb list(store::tablesFilePath(aLevel_), false, busyTimeoutMs);
        store::SqliteStatement rows(list, QStringLiteral("SELECT rowid, Path FROM BUMON"));
        QList<std::pair<qint64, QString>> paths;
        while (rows.step())
            paths << std::pair(rows.columnInt64(0), rows.column(1).toString());
        rows = store::SqliteStatement();
        list.exec(QStringLiteral("BEGIN"));
        for (const auto& [row, path] : paths) {
            if (path.isEmpty())
                continue;
            const QString folder = QDir(startDir).absoluteFilePath(QDir::fromNativeSeparators(path));
            if (!QFileInfo::exists(store::tablesFilePath(folder)))
                continue; // missing, or no data: the run says so by the original path
            QString copy;
            for (const auto& [copied, original] : copies_)
                if (sameFolder(folder, original))
                    copy = copied;
            if (copy.isEmpty()) {
                copy = root.filePath(QStringLiteral("B%1").arg(copies_.size()));
                root.mkpath(copy);
                store::backupFile(store::tablesFilePath(folder), store::tablesFilePath(copy),
                                  busyTimeoutMs);
                copies_ << std::pair(copy, QDir(folder).absolutePath());
            }
            store::SqliteStatement point(list,
                                         QStringLiteral("UPDATE BUMON SET Path = ? WHERE rowid = ?"));
            point.bind(1, withSeparator(copy));
            point.bindInt64(2, row);
            point.step();
        }
        list.exec(QStringLiteral("COMMIT"));
    } catch (const store::EngineError& error) {
        throw refuse(error.message());
    }
}

QString DryRunCopies::inOriginalTerms(const QString& text) const {
    QString result = text;
    // Longer paths first, so that a folder is never replaced inside another's.
    QList<std::pair<QString, QString>> byLength = copies_;
    std::sort(byLength.begin(), byLength.end(),
              [](const auto& x, const auto& y) { return x.first.size() > y.first.size(); });
    for (const auto& [copy, original] : byLength) {
        result.replace(withSeparator(copy), withSeparator(original));
        result.replace(QDir::toNativeSeparators(QDir::cleanPath(copy)),
                       QDir::toNativeSeparators(QDir::cleanPath(original)));
    }
    return result;
}

} // namespace marubo
