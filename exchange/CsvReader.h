#pragma once

#include "CsvEncoding.h"
#include "CsvFormat.h"
#include "ExchangeError.h"

#include <QFile>
#include <QStringDecoder>
#include <memory>

namespace marubo::exchange {

// The most characters one record may hold (16 MiB of text): far more than any
// row of a data set, few enough to keep a broken file from filling the memory.
inline constexpr qsizetype kMaxRecordLength = 8 * 1024 * 1024;

struct CsvRecord {
    QStringList values;
    qint64 firstLine = 0; // the physical lines it was read from, counted from 1
    qint64 lastLine = 0;
};

// A record that cannot be read: a quote left open up to the end of the file,
// a stray quote or text after a closing quote (see CsvFormat.h), or more than kMaxRecordLength
// characters. The lines before it were read.
class CsvRecordError : public ExchangeError {
public:
    enum class Problem { OpenQuote, StrayQuote, TextAfterQuote, TooLong };
    CsvRecordError(Problem problem, qint64 line);
    // What is said of such a record at line `line`, numbered as the caller
    // numbers the file's lines.
    static QString describe(Problem problem, qint64 line);
    Problem problem() const { return problem_; }
    qint64 line() const { return line_; } // the physical line the record starts in

private:
    Problem problem_;
    qint64 line_;
};

// Reads a CSV file record by record, in pieces, so that a file of any length
// takes little memory (see CsvFormat.h for the rules and CsvEncoding.h for
// the encodings).
class CsvReader {
public:
    // Opens and checks the file: a regular file whose bytes are text in one of
    // the encodings read. Throws ExchangeError(kCannotReadCsv) otherwise,
    // for a device, a FIFO or a folder without reading from it.
    explicit CsvReader(const QString& path);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Physical lines of the file.
    qint64 lineCount() const { return lines_; }
    // The next record; false at the end of the file. Throws CsvRecordError.
    bool next(CsvRecord& record);

private:
    class FileChunks;
    // The next physical line and the break that ended it (empty at the end of
    // the file); views valid until the next call. False at the end.
    bool nextLine(QStringView& line, QStringView& lineBreak);
    bool readMore();

    QFile file_;
    std::unique_ptr<FileChunks> chunks_;
    QStringDecoder decoder_;
    qint64 lines_ = 0;

    QString buffer_; // decoded text not yet split into lines
    qsizetype at_ = 0;
    bool endOfFile_ = false;
    qint64 lineNumber_ = 0;
    qint64 recordStart_ = 0; // the line the record being read starts in
    CsvRecordParser parser_;
};

} // namespace marubo::exchange
