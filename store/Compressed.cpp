#include "Compressed.h"

#include "DataFileBytes.h"
#include "OwnFiles.h"
#include "util/UserError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <functional>
#include <memory>
#include <zstd.h>

namespace marubo::store {

namespace {

constexpr qsizetype kChunk = 1 << 20;

// Twenty records of an A level must stay well within six times its size, and
// a run's fixed cost small beside the merge's (measured on merged A levels,
// README): level 9 compresses small files to 27 % in a few hundredths of a
// second, level 7 larger ones to 27 % at 50 MB a second; stronger levels gain
// little more and cost a merge's time.
int levelFor(qint64 size) {
    return size <= 4 * kChunk ? 9 : 7;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

UserError unreadable(const QString& path) {
    return UserError(QStringLiteral("ファイル「%1」を読めません。").arg(native(path)));
}

// Compresses what `read` gives (a count of bytes, 0 at the end) into `to`.
StoredCopy compress(const QString& to, qint64 size,
                    const std::function<qsizetype(char*, qsizetype)>& read) {
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!context)
        throw std::bad_alloc();
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, levelFor(size));
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    // Parameters fitted to the size: a small file needs no large tables.
    ZSTD_CCtx_setPledgedSrcSize(context.get(), quint64(size));
    OutputFile out(to);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output(qsizetype(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    StoredCopy copy;
    for (bool last = false; !last;) {
        const qsizetype count = read(input.data(), input.size());
        last = count == 0;
        copy.size += count;
        ZSTD_inBuffer in{input.constData(), size_t(count), 0};
        const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
        for (bool done = false; !done;) {
            ZSTD_outBuffer chunk{output.data(), size_t(output.size()), 0};
            const size_t left = ZSTD_compressStream2(context.get(), &chunk, &in, mode);
            if (ZSTD_isError(left))
                throw UserError(QStringLiteral("ファイル「%1」を圧縮できません。").arg(native(to)));
            out.write(output.constData(), qsizetype(chunk.pos));
            digest.addData(QByteArrayView(output.constData(), qsizetype(chunk.pos)));
            done = last ? left == 0 : in.pos == in.size;
        }
    }
    out.finish();
    copy.digest = QString::fromLatin1(digest.result().toHex());
    return copy;
}

} // namespace

StoredCopy storeDataFile(SqliteDb& db, const QString& to) {
    DataFileBytes bytes(db);
    qint64 offset = 0;
    return compress(to, bytes.size(), [&](char* buffer, qsizetype capacity) {
        const qsizetype count = bytes.read(offset, buffer, capacity);
        offset += count;
        return count;
    });
}

StoredCopy storeFile(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw unreadable(from);
    return compress(to, in.size(), [&](char* buffer, qsizetype capacity) {
        const qint64 count = in.read(buffer, capacity);
        if (count < 0)
            throw unreadable(from);
        return qsizetype(count);
    });
}

void expandStoredFile(const QString& from, const QString& to, const QString& broken) {
    QFile in(regularFileIn(QFileInfo(from).absolutePath(), QFileInfo(from).fileName()));
    if (in.fileName().isEmpty() || !in.open(QIODevice::ReadOnly))
        throw UserError(broken);
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!context)
        throw std::bad_alloc();
    OutputFile out(to);
    QByteArray input(qsizetype(ZSTD_DStreamInSize()), Qt::Uninitialized);
    QByteArray output(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    size_t pending = 1; // bytes the frame still needs; 0 once it is whole
    for (;;) {
        const qint64 count = in.read(input.data(), input.size());
        if (count < 0)
            throw UserError(broken);
        if (count == 0)
            break;
        ZSTD_inBuffer chunk{input.constData(), size_t(count), 0};
        while (chunk.pos < chunk.size) {
            if (pending == 0)
                throw UserError(broken); // more than one frame: not ours
            ZSTD_outBuffer expanded{output.data(), size_t(output.size()), 0};
            pending = ZSTD_decompressStream(context.get(), &expanded, &chunk);
            if (ZSTD_isError(pending))
                throw UserError(broken);
            out.write(output.constData(), qsizetype(expanded.pos));
        }
    }
    // The frame may still hold output once the input is all read.
    while (pending != 0) {
        ZSTD_inBuffer none{nullptr, 0, 0};
        ZSTD_outBuffer expanded{output.data(), size_t(output.size()), 0};
        pending = ZSTD_decompressStream(context.get(), &expanded, &none);
        if (ZSTD_isError(pending) || expanded.pos == 0)
            throw UserError(broken); // cut short
        out.write(output.constData(), qsizetype(expanded.pos));
    }
    out.finish();
}

QString fileDigest(const QString& path) {
    QFile in(regularFileIn(QFileInfo(path).absolutePath(), QFileInfo(path).fileName()));
    if (in.fileName().isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!digest.addData(&in))
        return {};
    return QString::fromLatin1(digest.result().toHex());
}

} // namespace marubo::store
