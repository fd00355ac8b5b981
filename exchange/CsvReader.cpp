/*
 * Reads a CSV file record by record. The constructor opens the path as a regular file and lets
 * detectText look through it by way of FileChunks to learn the encoding and the number of lines,
 * then rewinds and skips the byte-order mark. next() takes physical lines from nextLine() and
 * gives them to parser_ until a record is complete. nextLine() decodes 64 KiB pieces into buffer_
 * through readMore() only when it finds no line break in what it holds, and at_ marks how much of
 * buffer_ has been handed out. lineNumber_ counts lines from 1; it gives each record its lines and
 * the line that an error names.
 */
#include "CsvReader.h"

#include "SafeFile.h"

namespace marubo::exchange {

namespace {
// The number of bytes asked of the file on each read: 65536.
constexpr qint64 kPieceSize = 1 << 16;
} // namespace

// Hands out the file's raw bytes in pieces, first to detectText and then to readMore(). An empty
// piece means the end of the file, and a failed seek or read throws kCannotReadCsv.
class CsvReader::FileChunks : public ByteChunks {
public:
    explicit FileChunks(QFile& file) : file_(file) {}
    void rewind() override {
        if (!file_.seek(0))
            throw ExchangeError(kCannotReadCsv);
    }
    QByteArray next() override {
        QByteArray piece(kPieceSize, Qt::Uninitialized);
        const qint64 read = file_.read(piece.data(), kPieceSize);
        if (read < 0)
            throw ExchangeError(kCannotReadCsv);
        // At the end of the file read is 0, so the piece comes back empty and readMore() takes
        // that as the end.
        piece.truncate(read);
        return piece;
    }

private:
    QFile& file_;
};

// TooLong leaves the switch, so the last return gives its text; that return also covers any value
// the switch does not name.
QString CsvRecordError::describe(Problem problem, qint64 line) {
    switch (problem) {
    case Problem::OpenQuote:
        return QStringLiteral("ＣＳＶ（%1行目）の引用符「\"」が閉じていません。").arg(line);
    case Problem::StrayQuote:
        return QStringLiteral("ＣＳＶ（%1行目）の引用符「\"」の対応が取れていません。").arg(line);
    case Problem::TextAfterQuote:
        return QStringLiteral("ＣＳＶ（%1行目）の引用符「\"」で囲んだ値の後に、"
                              "区切りでない文字があります。")
            .arg(line);
    case Problem::TooLong:
        break;
    }
    return QStringLiteral("ＣＳＶ（%1行目）の行が長すぎます。").arg(line);
}

CsvRecordError::CsvRecordError(Problem problem, qint64 line)
    : ExchangeError(describe(problem, line)), problem_(problem), line_(line) {}

CsvReader::CsvReader(const QString& path) {
    if (!openRegularFile(file_, path))
        throw ExchangeError(kCannotReadCsv);
    chunks_ = std::make_unique<FileChunks>(file_);
    const std::optional<DetectedText> detected = detectText(*chunks_);
    if (!detected)
        throw ExchangeError(kCannotReadCsv);
    lines_ = detected->lines;
    decoder_ = decoderFor(detected->encoding.encoding);
    // detectText has read ahead through the file, so the reading starts again at byte 0. The
    // mark's bytes are then consumed so that the decoder never sees them as text.
    chunks_->rewind();
    if (detected->encoding.markSize > 0 &&
        file_.read(detected->encoding.markSize).size() != detected->encoding.markSize)
        throw ExchangeError(kCannotReadCsv);
}

CsvReader::~CsvReader() = default;

// Once the file has ended, endOfFile_ stays set and no more reads are made.
bool CsvReader::readMore() {
    if (endOfFile_)
        return false;
    const QByteArray piece = chunks_->next();
    if (piece.isEmpty()) {
        endOfFile_ = true;
        return false;
    }
    // Only the unsplit rest is kept.
    buffer_.remove(0, at_);
    // Positions in buffer_ move when the text before at_ is removed, so callers keep their places
    // relative to at_ and rebuild them after a read.
    at_ = 0;
    buffer_ += decoder_.decode(piece);
    return true;
}

bool CsvReader::nextLine(QStringView& line, QStringView& lineBreak) {
    // When the parser is inside a quoted value, an overlong line belongs to that open value, so it
    // is reported as OpenQuote at the line where the record began.
    auto tooLong = [this] {
        return CsvRecordError(parser_.inQuotes() ? CsvRecordError::Problem::OpenQuote
                                                 : CsvRecordError::Problem::TooLong,
                              recordStart_);
    };
    qsizetype searched = at_; // where the search for a break goes on
    for (;;) {
        const QChar* text = buffer_.constData();
        qsizetype end = searched;
        while (end < buffer_.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        // The limit is checked before a break has been found, so a file with no breaks cannot grow
        // buffer_ without end. The length counts only text from at_, without the break.
        if (end - at_ > kMaxRecordLength)
            throw tooLong();
        if (end < buffer_.size()) {
            // A CR at the end of the text read so far may be the first half of a CR LF.
            if (buffer_[end] == u'\r' && end + 1 == buffer_.size() && !endOfFile_) {
                const qsizetype kept = end - at_;
                // The search goes on from the same place after the read. For example, with at_ 100
                // and end 130, kept is 30; after the read at_ is 0 and the search goes on at 30.
                // If nothing more can be read, the CR alone is taken as the break.
                if (readMore()) {
                    searched = at_ + kept;
                    continue;
                }
            }
            // CR LF is a 2-character break; a lone CR or a lone LF is 1 character.
            const qsizetype breakSize =
                buffer_[end] == u'\r' && end + 1 < buffer_.size() && buffer_[end + 1] == u'\n' ? 2
                                                                                               : 1;
            line = QStringView(buffer_).sliced(at_, end - at_);
            lineBreak = QStringView(buffer_).sliced(end, breakSize);
            at_ = end + breakSize;
            return true;
        }
        const qsizetype kept = end - at_;
        // No break was found in the text held so far. If the file has ended, the rest becomes the
        // last line, with an empty break, and false follows only when nothing is left.
        if (!readMore()) {
            if (at_ == buffer_.size())
                return false;
            line = QStringView(buffer_).sliced(at_);
            lineBreak = QStringView();
            at_ = buffer_.size();
            return true;
        }
        searched = at_ + kept;
    }
}

bool CsvReader::next(CsvRecord& record) {
    record.values.clear();
    record.firstLine = record.lastLine = 0;
    // Set before any line is read, so an overlong first line thrown from nextLine() can still name
    // this record's line.
    recordStart_ = lineNumber_ + 1;
    QStringView line, lineBreak;
    while (nextLine(line, lineBreak)) {
        ++lineNumber_;
        if (record.firstLine == 0)
            record.firstLine = lineNumber_;
        // addLine is true once a record is complete. A quoted value that holds line breaks keeps
        // it false across several lines.
        if (parser_.addLine(line, lineBreak)) {
            if (parser_.strayQuote())
                throw CsvRecordError(CsvRecordError::Problem::StrayQuote, record.firstLine);
            if (parser_.textAfterQuote())
                throw CsvRecordError(CsvRecordError::Problem::TextAfterQuote, record.firstLine);
            record.values = parser_.values();
            record.lastLine = lineNumber_;
            return true;
        }
        // An unfinished record that has grown past the limit across several lines is reported as
        // an open quote at its first line.
        if (parser_.heldLength() > kMaxRecordLength)
            throw CsvRecordError(CsvRecordError::Problem::OpenQuote, record.firstLine);
    }
    if (record.firstLine != 0) // the file ended inside a quoted value
        throw CsvRecordError(CsvRecordError::Problem::OpenQuote, record.firstLine);
    return false;
}

} // namespace marubo::exchange
