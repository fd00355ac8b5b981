#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <utility>

namespace marubo {

// Copies of an A level and of the B levels its department list names, in a
// temporary folder, for a merge that changes no file of the user's. The copy
// of the A level lists, for each department, a name of its own for the copy
// of its folder, so that the run's checks and messages come out as on the
// originals: a folder named twice (by any spelling, a link included) is
// copied once and reached by both names; a department that names the A level
// or the user's work folder names the copy of the A level or the dry run's own
// work folder; a department whose folder is missing keeps its path. The copies
// go when the object goes.
class DryRunCopies {
public:
    // `aLevel` as the user gave it; `startDir` is the user's start-up
    // directory: department paths written relative to it are resolved there,
    // and its work folder is the one a department may not name. Throws
    // UserError when the copies cannot be made.
    DryRunCopies(const QString& aLevel, const QString& startDir, int busyTimeoutMs);

    QString aLevel() const { return aLevel_; }
    // A start-up directory of the dry run's own: its work folder and records.
    QString startFolder() const { return startFolder_; }
    // The text with every folder of the dry run named as the user's list and
    // path box name the folder it stands for.
    QString inOriginalTerms(const QString& text) const;

private:
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/marubo-dry-run-XXXXXX")};
    QString aLevel_;
    QString startFolder_;
    QList<std::pair<QString, QString>> copies_; // copy folder, the user's folder (absolute)
    QList<std::pair<QString, QString>> names_;  // the dry run's name, the user's spelling
};

} // namespace marubo
