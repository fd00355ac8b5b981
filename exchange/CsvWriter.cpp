/*
 * Gathers the encoded text in pending_, starting with the little-endian byte-order mark FF FE.
 * pending_ is written to the QSaveFile whenever it holds 64 KiB or more; commit() writes the rest
 * and then has QSaveFile put the file in place.
 */
#include "CsvWriter.h"

#include "ExchangeError.h"
#include "SafeFile.h"

namespace marubo::exchange {

namespace {
constexpr qsizetype kFlushSize = 1 << 16;
} // namespace

CsvWriter::CsvWriter(const QString& path) : file_(path) {
    if (const QString refusal = outputRefusal(path); !refusal.isEmpty())
        throw ExchangeError(kCannotCreateCsv + u'\n' + refusal);
    if (!file_.open(QIODevice::WriteOnly))
        throw ExchangeError(kCannotCreateCsv);
    // The mark is put in by hand, as the encoder is built without a flag to write one.
    pending_ = QByteArray("\xFF\xFE", 2);
}

void CsvWriter::writeLine(const QString& line) {
    pending_ += encoder_.encode(line);
    pending_ += encoder_.encode(u"\r\n");
    if (pending_.size() >= kFlushSize)
        flush();
}

void CsvWriter::flush() {
    // A short write throws before pending_ is cleared, and nothing is committed.
    if (file_.write(pending_) != pending_.size())
        throw ExchangeError(kCsvExportFailed);
    pending_.clear();
}

void CsvWriter::commit() {
    flush();
    if (!file_.commit())
        throw ExchangeError(kCsvExportFailed);
}

} // namespace marubo::exchange
