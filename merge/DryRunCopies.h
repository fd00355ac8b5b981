#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <utility>

namespace marubo {

// Copies of an A level and of the B levels its department list names, in a
// temporary folder, for a merge that changes no file of the user's: the copy
// of the A level lists the copies of the B levels in place of the originals.
// A folder named twice (or the A level's own) is copied once, so the run's
// checks see what they would see on the originals; a department whose folder
// is missing keeps its path. The copies go when the object goes.
class DryRunCopies {
public:
    // `startDir` resolves department paths written relative to it. Throws
    // UserError when the copies cannot be made.
    DryRunCopies(const QString& aLevel, const QString& startDir, int busyTimeoutMs);

    QString aLevel() const { return aLevel_; }
    // A start-up directory of the dry run's own: its work folder and records.
    QString startFolder() const { return startFolder_; }
    // The text with every copy's folder replaced by the user's folder it copies.
    QString inOriginalTerms(const QString& text) const;

private:
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/marubo-dry-run-XXXXXX")};
    QString aLevel_;
    QString startFolder_;
    QList<std::pair<QString, QString>> copies_; // copy folder, original folder
};

} // namespace marubo
