#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <optional>

namespace marubo::exchange {

// The encodings of the CSV files the grids read, and how a file's is told:
// by its byte-order mark (UTF-8, UTF-16 LE or BE); without one, UTF-16 LE or
// BE when its zero bytes show it, else UTF-8 when the whole file decodes
// cleanly as UTF-8, else Windows-31J. A file that decodes cleanly in none of
// these (zero bytes that show no UTF-16 pattern, for one) is no text.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows31J };

struct FileEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    qsizetype markSize = 0; // bytes of the byte-order mark to skip
};

// A file's bytes in pieces, from its start again when asked.
class ByteChunks {
public:
    virtual ~ByteChunks() = default;
    virtual void rewind() = 0;
    // The next piece; empty at the end. Throws ExchangeError when reading fails.
    virtual QByteArray next() = 0;
};

struct DetectedText {
    FileEncoding encoding;
    qint64 lines = 0; // ending at CR LF, LF or CR; a final break adds none
};

// Reads the bytes through (twice at most) to tell their encoding and check
// that all of them decode in it; none when they are no text.
std::optional<DetectedText> detectText(ByteChunks& bytes);

// A decoder for the encoding that keeps its state from one piece to the next.
QStringDecoder decoderFor(TextEncoding encoding);

// The export file's bytes: UTF-16 little-endian with its byte-order mark, CR
// LF after every line.
QByteArray encodeCsvFile(const QStringList& lines);

// The text of a whole file's bytes, told as above; none when they are no text.
std::optional<QString> decodeCsvFile(const QByteArray& bytes);

// Lines of a text, ending at CR LF, LF or CR; a final line break adds no line.
QStringList splitTextLines(const QString& text);

} // namespace marubo::exchange
