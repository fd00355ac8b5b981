#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringEncoder>

namespace marubo::exchange {

// Writes a CSV file line by line: UTF-16 little-endian with its byte-order
// mark, CR LF after every line. The file is written under another name and
// put in place by commit(), so that an earlier file is replaced whole or not
// at all; without commit() it stays as it was.
class CsvWriter {
public:
    // Throws ExchangeError(kCannotCreateCsv) when the file cannot be created,
    // and, followed by the reason that names it, when nothing may be written
    // at `path` (see outputRefusal: a link, a folder, a device, a database).
    explicit CsvWriter(const QString& path);
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Throw ExchangeError(kCsvExportFailed) when writing fails.
    void writeLine(const QString& line);
    void commit();

private:
    void flush();

    QSaveFile file_;
    QStringEncoder encoder_{QStringEncoder::Utf16LE};
    QByteArray pending_;
};

} // namespace marubo::exchange
