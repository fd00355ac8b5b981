/*
 * Turns a chosen folder into the form kept in HeadM and writes it there. pathSeenFrom shortens a
 * folder that lies inside the start-up directory. writeRememberedPath checks the length against
 * the PathName1 field before editing the single row. rememberPathIn first runs the HeadM script,
 * then opens the table and writes into it.
 */
#include "RememberedPath.h"

#include "store/Query.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/WorkScripts.h"
#include "util/PathText.h"

#include <QDir>

namespace marubo {

QString pathSeenFrom(const QString& startDir, const QString& folder) {
    QString path = QDir::toNativeSeparators(folder);
    // With startDir /work and folder /work/A, inside is /work/ and the result is A/. The folder
    // /work itself does not start with /work/, so it stays whole and comes back as /work/.
    const QString inside = withTrailingSeparator(QDir::toNativeSeparators(startDir));
    // Only a folder inside the start-up directory is written relative to it.
    if (!startDir.isEmpty() && path.startsWith(inside) && path.size() > inside.size())
        path = path.mid(inside.size());
    return withTrailingSeparator(path);
}

bool writeRememberedPath(store::Table& headM, const QString& path) {
    const QString remembered = withTrailingSeparator(path);
    store::Field& field = headM.fieldByName(QStringLiteral("PathName1"));
    // A field size of zero skips the length check, so any path is written.
    if (field.size() > 0 && remembered.size() > field.size())
        return false;
    // first() positions on the single row, and edit() then changes that row.
    headM.first();
    headM.edit(); // on a table without rows this inserts the one row
    field.setAsString(remembered);
    headM.post();
    return true;
}

QString pathTooLongToRememberText(const QString& path, int limit) {
    return QStringLiteral("データパス名「%1」は %2 文字で、覚えておける %3 文字を超えるため、"
                          "次に起動したときには表示されません（今回はこのパス名を使います）。")
        .arg(QDir::toNativeSeparators(path))
        .arg(path.size())
        .arg(limit);
}

void rememberPathIn(const QString& startDir, const QString& path) {
    store::Session session;
    store::Query makeHeadM(session, startDir);
    // The script runs before open(), so the table exists by the time it is opened. The boolean
    // from the write is discarded here, so an overlong path simply stays unwritten.
    makeHeadM.setSql(store::headMScript());
    makeHeadM.execSql();
    store::Table headM(session, startDir, QStringLiteral("headM"));
    headM.open();
    writeRememberedPath(headM, path);
}

} // namespace marubo
