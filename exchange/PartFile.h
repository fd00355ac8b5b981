#pragma once

#include <QString>

namespace marubo::exchange {

// A file written under a name of its own beside its target and put in place
// by commit(), so that the target is replaced whole or not at all: for
// writers that need a file name rather than a device. Until commit(), and
// after any failure, what is at the target stays as it was; an uncommitted
// part is removed.
class PartFile {
public:
    // Creates the part beside `target`. Throws ExchangeError(`failure`) when
    // the folder takes no file, and, followed by the reason that names it,
    // when nothing may be written at `target` (see outputRefusal: a link, a
    // folder, a device, a database).
    PartFile(const QString& target, const QString& failure);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const QString& path() const { return path_; }
    // Puts the part in the target's place. Throws ExchangeError(`failure`).
    void commit();

private:
    QString target_;
    QString failure_;
    QString path_;
};

} // namespace marubo::exchange
