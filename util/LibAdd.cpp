#include "LibAdd.h"

namespace marubo {

qsizetype FindPos(const QString& search, const QString& text) {
    if (search.isEmpty() || text.isEmpty())
        return 0;
    return text.indexOf(search, 0, Qt::CaseSensitive) + 1;
}

QString ReplaceAll(const QString& text, const QString& search, const QString& replacement) {
    if (search.isEmpty() || text.isEmpty())
        return text;
    if (replacement.contains(search, Qt::CaseSensitive)) {
        QString once = text;
        return once.replace(search, replacement, Qt::CaseSensitive);
    }
    // One pass that gives what searching again from the beginning after every
    // replacement gives: the text done so far never holds the search text, so
    // the first occurrence is always the one that ends where the done text
    // ends. Such an occurrence is taken off the done text, and the replacement
    // goes back in front of what is still to be read, where it is read again
    // together with its neighbours. Each character is read once, apart from
    // the replacements' own.
    const qsizetype m = search.size();
    QString done;
    done.reserve(text.size());
    QString pending; // replacement characters to read again, in reverse order
    qsizetype next = 0;
    while (next < text.size() || !pending.isEmpty()) {
        if (!pending.isEmpty()) {
            done += pending.back();
            pending.chop(1);
        } else {
            done += text[next++];
        }
        if (done.size() >= m && QStringView(done).right(m) == search) {
            done.chop(m);
            for (qsizetype i = replacement.size() - 1; i >= 0; --i)
                pending += replacement[i];
        }
    }
    return done;
}

} // namespace marubo
