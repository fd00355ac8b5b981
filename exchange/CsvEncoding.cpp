#include "CsvEncoding.h"

#include <QStringEncoder>

namespace marubo::exchange {

namespace {

// Counts lines in decoded text given in pieces (a CR LF may be split).
class LineCounter {
public:
    void add(QStringView text) {
        for (const QChar c : text) {
            if (c == u'\n') {
                if (!afterCr_)
                    ++breaks_;
                afterCr_ = false;
                textAfterBreak_ = false;
            } else if (c == u'\r') {
                ++breaks_;
                afterCr_ = true;
                textAfterBreak_ = false;
            } else {
                afterCr_ = false;
                textAfterBreak_ = true;
            }
        }
    }
    qint64 lines() const { return breaks_ + (textAfterBreak_ ? 1 : 0); }

private:
    qint64 breaks_ = 0;
    bool afterCr_ = false;
    bool textAfterBreak_ = false;
};

// Fed after the last piece: a character cut off at the end of the file then
// shows as an error of the decoder.
QByteArray terminator(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return QByteArray("\n\0", 2);
    case TextEncoding::Utf16BE:
        return QByteArray("\0\n", 2);
    default:
        return QByteArray("\n");
    }
}

bool isUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// UTF-16 without a byte-order mark, told by its zero bytes: the high bytes of
// the ASCII characters (commas, quotes, digits, line breaks) are zero, so in
// little-endian text many odd offsets hold zeros and hardly any even ones,
// and the other way round in big-endian text. The pattern must be clear in
// the first bytes; none when it is not, or when the length is odd.
std::optional<TextEncoding> unmarkedUtf16(const QByteArray& sample, qint64 size) {
    if (size % 2 != 0)
        return std::nullopt;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        if (sample[i] == '\0')
            ++(i % 2 ? oddZeros : evenZeros);
    }
    const qsizetype quarterOfPairs = sample.size() / 2 / 4;
    if (oddZeros >= quarterOfPairs && oddZeros > 3 * evenZeros)
        return TextEncoding::Utf16LE;
    if (evenZeros >= quarterOfPairs && evenZeros > 3 * oddZeros)
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

// Decodes every piece; the number of lines when all decode cleanly (and, for
// UTF-16 without a mark, hold no NUL, which such text never has).
std::optional<qint64> checkDecoding(ByteChunks& bytes, FileEncoding file, bool refuseNul) {
    bytes.rewind();
    QStringDecoder decoder = decoderFor(file.encoding);
    LineCounter counter;
    qint64 size = 0;
    qsizetype skip = file.markSize;
    for (QByteArray piece = bytes.next(); !piece.isEmpty(); piece = bytes.next()) {
        size += piece.size();
        QByteArrayView view(piece);
        const qsizetype skipped = qMin(skip, view.size());
        view = view.sliced(skipped);
        skip -= skipped;
        const QString text = decoder.decode(view);
        if (decoder.hasError() || (refuseNul && text.contains(QChar(0))))
            return std::nullopt;
        counter.add(text);
    }
    if (isUtf16(file.encoding) && (size - file.markSize) % 2 != 0)
        return std::nullopt;
    const QString rest = decoder.decode(terminator(file.encoding)); // decoded when taken
    if (decoder.hasError())
        return std::nullopt;
    return counter.lines();
}

class MemoryChunks : public ByteChunks {
public:
    explicit MemoryChunks(const QByteArray& bytes) : bytes_(bytes) {}
    void rewind() override { at_ = 0; }
    QByteArray next() override {
        const QByteArray piece = bytes_.mid(at_, kPiece);
        at_ += piece.size();
        return piece;
    }

private:
    static constexpr qsizetype kPiece = 1 << 16;
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

} // namespace

QStringDecoder decoderFor(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE);
    case TextEncoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE);
    case TextEncoding::Windows31J:
        // Files from Japanese Windows programs (CP932).
        return QStringDecoder("windows-31j");
    case TextEncoding::Utf8:
        break;
    }
    return QStringDecoder(QStringDecoder::Utf8);
}

std::optional<DetectedText> detectText(ByteChunks& bytes) {
    bytes.rewind();
    const QByteArray first = bytes.next();
    auto checked = [&](FileEncoding file, bool refuseNul) -> std::optional<DetectedText> {
        const std::optional<qint64> lines = checkDecoding(bytes, file, refuseNul);
        if (!lines)
            return std::nullopt;
        return DetectedText{file, *lines};
    };
    if (first.startsWith("\xEF\xBB\xBF"))
        return checked({TextEncoding::Utf8, 3}, false);
    if (first.startsWith("\xFF\xFE"))
        return checked({TextEncoding::Utf16LE, 2}, false);
    if (first.startsWith("\xFE\xFF"))
        return checked({TextEncoding::Utf16BE, 2}, false);

    // Without a mark: one pass looks for zero bytes (no character of UTF-8 or
    // Windows-31J text) and tries UTF-8 on the way.
    bytes.rewind();
    QStringDecoder utf8 = decoderFor(TextEncoding::Utf8);
    LineCounter counter;
    bool zeros = false, utf8Clean = true;
    qint64 size = 0;
    for (QByteArray piece = bytes.next(); !piece.isEmpty(); piece = bytes.next()) {
        size += piece.size();
        zeros = zeros || piece.contains('\0');
        if (!utf8Clean || zeros)
            continue;
        counter.add(QString(utf8.decode(piece)));
        utf8Clean = !utf8.hasError();
    }
    if (zeros) {
        const std::optional<TextEncoding> utf16 = unmarkedUtf16(first.left(512), size);
        if (!utf16)
            return std::nullopt;
        return checked({*utf16, 0}, true);
    }
    if (utf8Clean) {
        const QString rest = utf8.decode(terminator(TextEncoding::Utf8));
        if (!utf8.hasError())
            return DetectedText{{TextEncoding::Utf8, 0}, counter.lines()};
    }
    return checked({TextEncoding::Windows31J, 0}, false);
}

QByteArray encodeCsvFile(const QStringList& lines) {
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    QByteArray bytes = encoder.encode(text);
    if (lines.isEmpty())
        bytes = QByteArray("\xFF\xFE", 2); // the mark alone
    return bytes;
}

std::optional<QString> decodeCsvFile(const QByteArray& bytes) {
    MemoryChunks chunks(bytes);
    const std::optional<DetectedText> detected = detectText(chunks);
    if (!detected)
        return std::nullopt;
    QStringDecoder decoder = decoderFor(detected->encoding.encoding);
    return decoder.decode(QByteArrayView(bytes).sliced(detected->encoding.markSize));
}

QStringList splitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace marubo::exchange
