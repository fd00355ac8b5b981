/*
 * Reads zip archives and raw DEFLATE streams. readZip walks the central directory from the end
 * record and finds each entry's local header and data. It copies stored data as is, passes
 * deflated data to inflateRaw, and checks the result's length against the directory. inflateRaw
 * reads blocks through Bits, builds canonical codes with Huffman and expands literals and
 * back-references in inflateCodes. A read past the data or a bad code throws Broken, which both
 * public functions turn into an empty optional.
 */
#include "ZipReader.h"

#include <array>
#include <stdexcept>

namespace marubo::test {

namespace {

struct Broken : std::runtime_error {
    Broken() : std::runtime_error("broken stream") {}
};

// Bits of a DEFLATE stream, lowest bit first.
class Bits {
public:
    // Keeps a reference, so data must outlive the reader; inflateRaw's argument does.
    explicit Bits(const QByteArray& data) : data_(data) {}

    // Bits come lowest first. Leftover bits sit in buffer_, and whole bytes are added above them
    // until count bits are there. For example, with 3 bits left, take(5) loads one byte, returns
    // the low 5 of the 11 and keeps 6. take(0) reads nothing and returns 0, which the tables' zero
    // extra-bit entries rely on.
    int take(int count) {
        quint32 value = buffer_;
        while (filled_ < count) {
            if (pos_ >= data_.size())
                throw Broken();
            value |= quint32(quint8(data_[pos_++])) << filled_;
            filled_ += 8;
        }
        buffer_ = value >> count;
        filled_ -= count;
        return int(value & ((1u << count) - 1));
    }
    // take only loads whole bytes, so dropping the leftover bits puts the next byte() on the first
    // whole byte after the block header.
    void toByteBoundary() {
        buffer_ = 0;
        filled_ = 0;
    }
    // Reads straight from pos_ and ignores buffer_, so it is only right after toByteBoundary.
    quint8 byte() {
        if (pos_ >= data_.size())
            throw Broken();
        return quint8(data_[pos_++]);
    }

private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
    quint32 buffer_ = 0;
    int filled_ = 0;
};

// A canonical Huffman code: how many codes of each length, and the symbols in
// code order.
struct Huffman {
    std::array<int, 16> count{};
    std::array<int, 320> symbol{};

    // Lengths must be 0 to 15, since they index count. Symbols are placed by length, then by
    // symbol value. For example, lengths {2,1,3,3} give count[1]=1, count[2]=1 and count[3]=2,
    // with symbols in the order 1, 0, 2, 3, that is codes 0, 10, 110, 111. count[0] is cleared so
    // unused symbols take no code.
    Huffman(const int* lengths, int n) {
        for (int i = 0; i < n; ++i)
            ++count[size_t(lengths[i])];
        std::array<int, 16> offset{};
        for (int len = 1; len < 15; ++len)
            offset[size_t(len + 1)] = offset[size_t(len)] + count[size_t(len)];
        for (int i = 0; i < n; ++i) {
            if (lengths[i] != 0)
                symbol[size_t(offset[size_t(lengths[i])]++)] = i;
        }
        count[0] = 0;
    }

    // Reads code bits one at a time, first bit most significant. first is the lowest code of the
    // current length and index the number of symbols with shorter codes. With the codes above,
    // bits 1 then 0: at length 1 the code 1 is not below 0 + 1, so first becomes 2. At length 2
    // the code 2 is below 2 + 1, giving symbol[1 + 0] = 0. No match within 15 bits throws.
    int decode(Bits& bits) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= 15; ++len) {
            code |= bits.take(1);
            const int n = count[size_t(len)];
            if (code - n < first)
                return symbol[size_t(index + (code - first))];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        throw Broken();
    }
};

// Base and extra-bit count per length symbol, indexed by symbol minus 257.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Base and extra-bit count per distance code 0 to 29.
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Symbols below 256 are bytes and 256 ends the block. Others give a length and then a distance,
// each as a base plus extra bits. The copy goes byte by byte, so a distance shorter than the
// length repeats recent output: distance 1 with length 4 writes the last byte four times. out
// spans all blocks, so references may reach into earlier blocks but not before the start.
void inflateCodes(Bits& bits, QByteArray& out, const Huffman& lengths, const Huffman& distances) {
    for (;;) {
        const int symbol = lengths.decode(bits);
        if (symbol < 256) {
            out.append(char(symbol));
            continue;
        }
        if (symbol == 256)
            return;
        const int l = symbol - 257;
        if (l >= 29)
            throw Broken();
        const int length = kLengthBase[l] + bits.take(kLengthExtra[l]);
        const int d = distances.decode(bits);
        if (d >= 30)
            throw Broken();
        const int distance = kDistanceBase[d] + bits.take(kDistanceExtra[d]);
        if (distance > out.size())
            throw Broken();
        for (int i = 0; i < length; ++i)
            out.append(out[out.size() - distance]);
    }
}

// Fixed code lengths: symbols 0-143 get 8 bits, 144-255 get 9, 256-279 get 7 and 280-287 get 8.
// All 30 distance codes get 5 bits.
void inflateFixed(Bits& bits, QByteArray& out) {
    int lengths[288];
    for (int i = 0; i < 288; ++i)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    int distances[30];
    for (int& d : distances)
        d = 5;
    inflateCodes(bits, out, Huffman(lengths, 288), Huffman(distances, 30));
}

// The header gives 257-288 length codes, 1-32 distance codes and 4-19 code-length codes; more than
// 286 or 30 is rejected. The literal and distance lengths are read as one run, so a repeat may
// cross from one to the other. 16 repeats the previous length 3-6 times, 17 writes 3-10 zeros and
// 18 writes 11-138 zeros. lengths has room for 286 + 30.
void inflateDynamic(Bits& bits, QByteArray& out) {
    static constexpr int order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int nlen = bits.take(5) + 257;
    const int ndist = bits.take(5) + 1;
    const int ncode = bits.take(4) + 4;
    if (nlen > 286 || ndist > 30)
        throw Broken();
    int codeLengths[19] = {};
    for (int i = 0; i < ncode; ++i)
        codeLengths[order[i]] = bits.take(3);
    const Huffman codes(codeLengths, 19);

    int lengths[320] = {};
    int index = 0;
    while (index < nlen + ndist) {
        const int symbol = codes.decode(bits);
        if (symbol < 16) {
            lengths[index++] = symbol;
            continue;
        }
        int value = 0, repeat = 0;
        if (symbol == 16) {
            if (index == 0)
                throw Broken();
            value = lengths[index - 1];
            repeat = 3 + bits.take(2);
        } else if (symbol == 17) {
            repeat = 3 + bits.take(3);
        } else {
            repeat = 11 + bits.take(7);
        }
        if (index + repeat > nlen + ndist)
            throw Broken();
        while (repeat--)
            lengths[index++] = value;
    }
    inflateCodes(bits, out, Huffman(lengths, nlen), Huffman(lengths + nlen, ndist));
}

// Little-endian unsigned value of size bytes; bytes 0x34 0x12 read as 2 bytes give 0x1234.
// Out-of-range reads throw.
quint32 le(const QByteArray& data, qsizetype at, int size) {
    if (at < 0 || at + size > data.size())
        throw Broken();
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

} // namespace

// Blocks are read until one has its final bit set. Bytes after that block are ignored.
std::optional<QByteArray> inflateRaw(const QByteArray& data) {
    try {
        Bits bits(data);
        QByteArray out;
        bool last = false;
        while (!last) {
            last = bits.take(1) == 1;
            switch (bits.take(2)) {
            case 0: {
                bits.toByteBoundary();
                const int length = bits.byte() | (bits.byte() << 8);
                const int inverted = bits.byte() | (bits.byte() << 8);
                // A stored block's length must equal the complement of the next two bytes in 16
                // bits, or the stream is refused.
                if (length != (~inverted & 0xFFFF))
                    return std::nullopt;
                for (int i = 0; i < length; ++i)
                    out.append(char(bits.byte()));
                break;
            }
            case 1:
                inflateFixed(bits, out);
                break;
            case 2:
                inflateDynamic(bits, out);
                break;
            default:
                return std::nullopt;
            }
        }
        return out;
    } catch (const Broken&) {
        return std::nullopt;
    }
}

// The search starts 22 bytes from the end, the smallest end record, and moves back past any
// archive comment. An archive shorter than that starts below zero and is refused. The end record
// holds the entry count at +10 and the directory's offset at +16.
std::optional<QMap<QString, QByteArray>> readZip(const QByteArray& archive) {
    try {
        // The end record: the last "PK\5\6" from the end.
        qsizetype end = archive.size() - 22;
        while (end >= 0 && le(archive, end, 4) != 0x06054b50)
            --end;
        if (end < 0)
            return std::nullopt;
        const quint32 entries = le(archive, end + 10, 2);
        qsizetype at = le(archive, end + 16, 4);

        QMap<QString, QByteArray> files;
        for (quint32 i = 0; i < entries; ++i) {
            if (le(archive, at, 4) != 0x02014b50)
                return std::nullopt;
            const quint32 method = le(archive, at + 10, 2);
            const quint32 packed = le(archive, at + 20, 4);
            const quint32 size = le(archive, at + 24, 4);
            const quint32 nameLength = le(archive, at + 28, 2);
            const quint32 extraLength = le(archive, at + 30, 2);
            const quint32 commentLength = le(archive, at + 32, 2);
            const qsizetype local = le(archive, at + 42, 4);
            const QString name = QString::fromUtf8(archive.mid(at + 46, nameLength));
            // A central entry is 46 fixed bytes followed by its name, extra field and comment.
            at += 46 + nameLength + extraLength + commentLength;

            if (le(archive, local, 4) != 0x04034b50)
                return std::nullopt;
            // Local headers carry their own name and extra lengths, which may differ from the
            // central ones, so they are read again here.
            const qsizetype data =
                local + 30 + le(archive, local + 26, 2) + le(archive, local + 28, 2);
            // Without this check, mid would silently return fewer bytes than packed.
            if (data + packed > archive.size())
                return std::nullopt;
            const QByteArray bytes = archive.mid(data, packed);
            std::optional<QByteArray> content;
            // Methods other than stored (0) and deflated (8) leave content empty, so the archive
            // is refused.
            if (method == 0)
                content = bytes;
            else if (method == 8)
                content = inflateRaw(bytes);
            if (!content || quint32(content->size()) != size)
                return std::nullopt;
            // A repeated name keeps the later entry's bytes.
            files.insert(name, *content);
        }
        return files;
    } catch (const Broken&) {
        return std::nullopt;
    }
}

} // namespace marubo::test
