/*
 * Builds the dry run's temporary folders: a copy of the A level's data file, one copy of each
 * distinct B-level data file its BUMON rows name, and a link per department to the right copy,
 * whose name replaces that row's Path in the copied A level. copies_ pairs each copy folder with
 * the absolute folder it stands for, and names_ pairs each dry-run name with the user's spelling.
 * The constructor fills both; inOriginalTerms later uses them to turn the run's messages back into
 * the user's folders. The user's files are only read, as the sources of backupFile.
 */
#include "DryRunCopies.h"

#include "DepartmentList.h"
#include "store/DataSetFile.h"
#include "store/EngineError.h"
#include "store/FileBackup.h"
#include "store/Sqlite.h"
#include "util/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace marubo {

namespace {

// cleanPath drops any final separator, and one is added back in native form, so the result matches
// texts that end a folder with a separator.
QString withSeparator(const QString& folder) {
    return withTrailingSeparator(QDir::toNativeSeparators(QDir::cleanPath(folder)));
}

const QString kWorkFolder = QStringLiteral("WKData");

// Whether `folder` is `original`, also where `original` does not exist yet:
// the user's work folder, which the run makes before its checks.
bool standsFor(const QString& folder, const QString& original) {
    // When the original exists, sameFolder alone decides. When it does not exist yet, the two
    // count as one if their last names are equal and their parents are the same folder, as with
    // X/../start/WKData against start/WKData.
    if (sameFolder(folder, original))
        return true;
    if (QFileInfo::exists(original))
        return false;
    const QFileInfo named(QDir::cleanPath(folder)), missing(QDir::cleanPath(original));
    return named.fileName() == missing.fileName() && sameFolder(named.path(), missing.path());
}

} // namespace

DryRunCopies::DryRunCopies(const QString& aLevel, const QString& startDir, int busyTimeoutMs) {
    const auto refuse = [](const QString& reason) {
        return UserError(QStringLiteral("試算用の写しを作れないため、試算を始めません。\n") +
                         reason);
    };
    // dir_ is created as the member is built, so a failure shows only here, through isValid.
    if (!dir_.isValid())
        throw refuse(QStringLiteral("一時フォルダを作れません（%1）。").arg(dir_.errorString()));
    const QDir root(dir_.path());
    startFolder_ = root.filePath(QStringLiteral("start"));
    aLevel_ = root.filePath(QStringLiteral("A"));
    const QString work = QDir(startFolder_).filePath(kWorkFolder);
    root.mkpath(work);
    root.mkpath(aLevel_);
    const QString originalA = QDir(aLevel).absolutePath();
    // The checks of the run see the same folders as on the originals.
    copies_ << std::pair(aLevel_, originalA)
            << std::pair(work, QDir(startDir).absoluteFilePath(kWorkFolder));
    // names_ keeps the user's spelling as given, not made absolute, so messages show the paths as
    // they were typed.
    names_ << std::pair(aLevel_, QDir::toNativeSeparators(aLevel))
           << std::pair(work, QDir::toNativeSeparators(QDir(startDir).filePath(kWorkFolder)));
    try {
        store::backupFile(store::tablesFilePath(originalA), store::tablesFilePath(aLevel_),
                          busyTimeoutMs);

        // Every listed folder with a data file stands for a copy, under a
        // name of the department's own.
        store::SqliteDb list(store::tablesFilePath(aLevel_), false, busyTimeoutMs);
        // Every row is read before any update, and the reading statement is released before BEGIN,
        // so no read is still open while the rows change.
        store::SqliteStatement rows(list, QStringLiteral("SELECT rowid, Path FROM BUMON"));
        QList<std::pair<qint64, QString>> paths;
        while (rows.step())
            paths << std::pair(rows.columnInt64(0), rows.column(1).toString());
        rows = store::SqliteStatement();
        list.exec(QStringLiteral("BEGIN"));
        for (const auto& [row, path] : paths) {
            if (path.isEmpty())
                continue;
            // Paths are resolved against the user's start-up directory, not the current directory.
            const QString folder =
                QDir(startDir).absoluteFilePath(QDir::fromNativeSeparators(path));
            QString copy;
            // The first pair whose original this folder stands for wins; the A level and the work
            // folder come first, so a department naming either is sent to their copy.
            for (const auto& [copied, original] : copies_)
                if (copy.isEmpty() && standsFor(folder, original))
                    copy = copied;
            if (copy.isEmpty() && !QFileInfo::exists(store::tablesFilePath(folder)))
                continue; // missing, or no data: the run says so by the original path
            if (copy.isEmpty()) {
                // Copies are numbered by the count of pairs so far: with the A level and the work
                // folder already in, the first B copy is B2.
                copy = root.filePath(QStringLiteral("B%1").arg(copies_.size()));
                root.mkpath(copy);
                store::backupFile(store::tablesFilePath(folder), store::tablesFilePath(copy),
                                  busyTimeoutMs);
                copies_ << std::pair(copy, QDir(folder).absolutePath());
            }
            // A name of its own for each department, r with names_'s size padded to four digits:
            // the first department gets r0002, since names_ already holds two pairs. Two
            // departments sharing a copy still show as two folders.
            const QString name =
                root.filePath(QStringLiteral("r%1").arg(names_.size(), 4, 10, QChar(u'0')));
            if (!QFile::link(copy, name))
                throw UserError(QStringLiteral("一時フォルダ「%1」に書き込めません。")
                                    .arg(QDir::toNativeSeparators(root.path())));
            names_ << std::pair(name, QDir::toNativeSeparators(path));
            store::SqliteStatement point(
                list, QStringLiteral("UPDATE BUMON SET Path = ? WHERE rowid = ?"));
            point.bind(1, withSeparator(name));
            point.bindInt64(2, row);
            point.step();
        }
        // The Path updates of every department are committed together.
        list.exec(QStringLiteral("COMMIT"));
    } catch (const UserError& error) {
        throw refuse(error.message());
    }
}

QString DryRunCopies::inOriginalTerms(const QString& text) const {
    // Each name of the dry run, with and without its final separator, as the
    // user wrote the folder; longer names first, so that none is replaced
    // inside another.
    QList<std::pair<QString, QString>> replacements;
    for (const auto& [name, spelled] : names_) {
        replacements << std::pair(withSeparator(name), withTrailingSeparator(spelled));
        replacements << std::pair(QDir::toNativeSeparators(QDir::cleanPath(name)), spelled);
    }
    for (const auto& [copy, original] : copies_) {
        replacements << std::pair(withSeparator(copy), withSeparator(original));
        replacements << std::pair(QDir::toNativeSeparators(QDir::cleanPath(copy)),
                                  QDir::toNativeSeparators(QDir::cleanPath(original)));
    }
    // Longer first: a copy folder B1 would otherwise be replaced inside B12. stable_sort keeps
    // entries of equal length in the order they were added.
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const auto& x, const auto& y) { return x.first.size() > y.first.size(); });
    QString result = text;
    for (const auto& [from, to] : replacements)
        result.replace(from, to);
    return result;
}

} // namespace marubo
