/*
 * Creates an empty part file beside the target under a name no file has yet, and gives its path to
 * a writer. commit() renames the part over the target. The destructor removes any part not
 * committed, so a failure leaves the target as it was.
 */
#include "PartFile.h"

#include "ExchangeError.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace marubo::exchange {

PartFile::PartFile(const QString& target, const QString& failure)
    : target_(QFileInfo(target).absoluteFilePath()), failure_(failure) {
    if (const QString refusal = outputRefusal(target_); !refusal.isEmpty())
        throw ExchangeError(failure_ + u'\n' + refusal);
    const QFileInfo info(target_);
    // Tries n = 0, 1, ... until a name is free. For example, for target report.xlsx in process
    // 4242, the first name tried is .report.xlsx.4242-0.part.
    for (int n = 0; path_.isEmpty() || QFileInfo::exists(path_); ++n)
        path_ = info.absoluteDir().filePath(QStringLiteral(".%1.%2-%3.part")
                                                .arg(info.fileName())
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(n));
    QFile part(path_);
    // NewOnly fails if a file of that name has appeared since the check. path_ is then cleared so
    // that the destructor does not remove a file this object did not make.
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        path_.clear();
        throw ExchangeError(failure_);
    }
}

PartFile::~PartFile() {
    if (!path_.isEmpty())
        QFile::remove(path_);
}

void PartFile::commit() {
    // std::rename replaces the target in one step. On failure path_ stays set, so the destructor
    // removes the part.
    if (path_.isEmpty() || std::rename(QFile::encodeName(path_).constData(),
                                       QFile::encodeName(target_).constData()) != 0)
        throw ExchangeError(failure_);
    // Cleared so that the destructor leaves the renamed file alone.
    path_.clear();
}

} // namespace marubo::exchange
