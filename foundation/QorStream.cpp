/*
 * Implements the little-endian record readers and writers, the sized blocks and string records
 * built on them, and the XOR scramble used by the encoded variants. Scalars go through two
 * byte-order templates. Strings and blocks share a length reader that refuses lengths beyond the
 * remaining bytes before anything is allocated. Encoded strings scramble only their UTF-8 payload.
 * Encoded blocks pass the whole payload through CopyStreamEncoded, which works chunk by chunk and,
 * where both streams expose memory, scrambles straight from one into the other. The scramble is
 * self-inverse, so decoding and encoding are the same call.
 */
#include "QorStream.h"

#include "platform/AnsiCodePage.h"
#include "platform/Exceptions.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Assembles from the last byte down so that the first byte lands lowest: bytes 01 02 00 00 give
// 513. Working in the unsigned type keeps the shifts defined for a signed T.
template <typename T>
T ReadLittleEndian(TStream& stream)
{
    uint8_t bytes[sizeof(T)];
    stream.ReadBuffer(bytes, sizeof(T));
    std::make_unsigned_t<T> value = 0;
    for (int i = int(sizeof(T)) - 1; i >= 0; --i)
        value = static_cast<std::make_unsigned_t<T>>(value << 8 | bytes[i]);
    return static_cast<T>(value);
}

// Emits the lowest byte first, the mirror of ReadLittleEndian, and returns the byte count written,
// which the public writers pass on.
template <typename T>
int WriteLittleEndian(T value, TStream& stream)
{
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(bits & 0xFF);
        bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
    }
    stream.WriteBuffer(bytes, sizeof(T));
    return int(sizeof(T));
}

void Skip(TStream& stream, int64_t count)
{
    stream.Seek(count, TSeekOrigin::soCurrent);
}

// A length field read from the stream, checked against what the stream holds.
int32_t ReadPayloadLength(TStream& stream)
{
    const int32_t n = ReadInteger(stream);
    // A negative length passes this check; every caller treats n <= 0 as an empty record.
    if (n > stream.Remaining())
        throw EReadError();
    return n;
}

// Each chunk restarts the pattern at its own offset, which stays aligned because
// kScrambleChunkSize is a multiple of 256, so the result equals XorBlock over the whole array.
void Scramble(QByteArray& bytes)
{
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    for (qsizetype offset = 0; offset < bytes.size(); offset += kScrambleChunkSize)
        XorBlock(data + offset, int(std::min<qsizetype>(kScrambleChunkSize, bytes.size() - offset)));
}

QByteArray ReadPayload(TStream& stream, int64_t count, bool encoded)
{
    // Left uninitialised because ReadBuffer fills every byte; the scramble, when asked for, runs
    // after the read.
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), count);
    if (encoded)
        Scramble(bytes);
    return bytes;
}

void ReadAnsiText(int32_t count, TStream& stream, QString& text, bool encoded)
{
    text = AnsiToUnicode(ReadPayload(stream, count, encoded));
}

void ReadStringRecord(TStream& stream, QString& text, bool encoded)
{
    text.clear();
    const int32_t n = ReadPayloadLength(stream);
    if (n <= 0)
        return;
    // Only a record of two or more bytes can carry the FF FF marker, so a one-byte record is
    // always read as ANSI.
    if (n >= 2) {
        uint8_t marker[2];
        stream.ReadBuffer(marker, 2);
        // The marker is stored unscrambled, so it is checked before any decoding, and the scramble
        // then starts at the first payload byte.
        if (marker[0] == 0xFF && marker[1] == 0xFF) {
            text = QString::fromUtf8(ReadPayload(stream, n - 2, encoded));
            return;
        }
        // These two bytes are not the marker but belong to the ANSI text, so the position steps
        // back and all n bytes are read.
        Skip(stream, -2);
    }
    ReadAnsiText(n, stream, text, encoded);
}

int32_t WriteStringRecord(const QString& text, TStream& stream, bool encoded)
{
    QByteArray utf8 = text.toUtf8();
    // The empty string is written as the length 0 alone, with no marker.
    if (utf8.isEmpty()) {
        WriteZeroInteger(stream);
        return 0;
    }
    if (utf8.size() > INT32_MAX - 2)
        throw ERangeError();
    // n counts the marker: "é" is 2 UTF-8 bytes, so n is 4 and the record takes 8 bytes, as
    // StringRecordSize reports.
    const auto n = int32_t(utf8.size() + 2);
    WriteInteger(n, stream);
    static const uint8_t kMarker[2] = { 0xFF, 0xFF };
    stream.WriteBuffer(kMarker, 2);
    // Scrambled only after the plain marker is written, matching ReadStringRecord, which reads the
    // marker plain.
    if (encoded)
        Scramble(utf8);
    stream.WriteBuffer(utf8.constData(), utf8.size());
    return n;
}

int32_t ReadBlock(TStream& stream, TMemoryStream& target, bool encoded)
{
    const int32_t n = ReadPayloadLength(stream);
    // A zero or negative length returns at once, leaving target with whatever it held.
    if (n <= 0)
        return n;
    target.Clear();
    // The length was checked against what the stream holds.
    target.Reserve(n);
    if (encoded)
        CopyStreamDecoded(target, stream, n);
    else
        target.CopyFrom(stream, n);
    // Rewound so the caller reads the payload from its start.
    target.SetPosition(0);
    return n;
}

int32_t WriteBlock(TStream& source, TStream& stream, bool encoded)
{
    // Checked before narrowing so that the length field cannot wrap.
    if (source.Size() > INT32_MAX)
        throw ERangeError();
    const auto n = int32_t(source.Size());
    WriteInteger(n, stream);
    // An empty source writes only the length; the guard also keeps n from reaching
    // CopyStreamEncoded as 0, which there would mean the whole stream.
    if (n > 0) {
        source.SetPosition(0);
        if (encoded)
            CopyStreamEncoded(stream, source, n);
        else
            stream.CopyFrom(source, n);
    }
    return n;
}

} // namespace

uint8_t ReadByte(TStream& stream) { return ReadLittleEndian<uint8_t>(stream); }
int WriteByte(uint8_t value, TStream& stream) { return WriteLittleEndian(value, stream); }
void SkipByte(TStream& stream) { Skip(stream, 1); }

bool ReadBoolean(TStream& stream) { return ReadByte(stream) != 0; }
int WriteBoolean(bool value, TStream& stream) { return WriteByte(value ? 1 : 0, stream); }
void SkipBoolean(TStream& stream) { Skip(stream, 1); }

int32_t ReadInteger(TStream& stream) { return ReadLittleEndian<int32_t>(stream); }
int WriteInteger(int32_t value, TStream& stream) { return WriteLittleEndian(value, stream); }
int WriteZeroInteger(TStream& stream) { return WriteInteger(0, stream); }
void SkipInteger(TStream& stream) { Skip(stream, 4); }

uint32_t ReadCardinal(TStream& stream) { return ReadLittleEndian<uint32_t>(stream); }
int WriteCardinal(uint32_t value, TStream& stream) { return WriteLittleEndian(value, stream); }

int64_t ReadInt64(TStream& stream) { return ReadLittleEndian<int64_t>(stream); }
int WriteInt64(int64_t value, TStream& stream) { return WriteLittleEndian(value, stream); }

double ReadDouble(TStream& stream)
{
    // The eight bytes are the IEEE bit pattern; memcpy moves it into a double without
    // reinterpreting it through a pointer cast.
    const auto bits = ReadLittleEndian<uint64_t>(stream);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int WriteDouble(double value, TStream& stream)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteLittleEndian(bits, stream);
}

// TDateTime is stored as its double value, so a date takes the same eight bytes.
TDateTime ReadDateTime(TStream& stream) { return ReadDouble(stream); }
int WriteDateTime(TDateTime value, TStream& stream) { return WriteDouble(value, stream); }
void SkipDateTime(TStream& stream) { Skip(stream, 8); }

int ReadGUID(TStream& stream, TGUID& guid)
{
    uint8_t bytes[TGUID::kByteSize];
    stream.ReadBuffer(bytes, sizeof bytes);
    guid = TGUID::FromBytes(bytes);
    return TGUID::kByteSize;
}

void WriteGUID(const TGUID& guid, TStream& stream)
{
    uint8_t bytes[TGUID::kByteSize];
    guid.ToBytes(bytes);
    stream.WriteBuffer(bytes, sizeof bytes);
}

void SkipGUID(TStream& stream) { Skip(stream, TGUID::kByteSize); }

bool SameGUID(const TGUID& a, const TGUID& b) { return a == b; }

int32_t ReadStream(TStream& stream, TMemoryStream& target) { return ReadBlock(stream, target, false); }
int32_t WriteStream(TStream& source, TStream& stream) { return WriteBlock(source, stream, false); }
int32_t ReadStreamEncoded(TStream& stream, TMemoryStream& target) { return ReadBlock(stream, target, true); }
int32_t WriteStreamEncoded(TStream& source, TStream& stream) { return WriteBlock(source, stream, true); }

void SkipStream(TStream& stream)
{
    // Serves both sized blocks and string records, since each starts with an int32 length that
    // counts every byte after it; n <= 0 skips nothing more.
    const int32_t n = ReadInteger(stream);
    if (n > 0)
        Skip(stream, n);
}

// Four bytes of length plus the payload.
int64_t StreamRecordSize(const TStream& source) { return source.Size() + 4; }

void ReadString(TStream& stream, QString& text) { ReadStringRecord(stream, text, false); }
int32_t WriteString(const QString& text, TStream& stream) { return WriteStringRecord(text, stream, false); }
void ReadStringEncoded(TStream& stream, QString& text) { ReadStringRecord(stream, text, true); }
int32_t WriteStringEncoded(const QString& text, TStream& stream) { return WriteStringRecord(text, stream, true); }
void SkipString(TStream& stream) { SkipStream(stream); }

int64_t StringRecordSize(const QString& text)
{
    // A non-empty string takes 4 length bytes, 2 marker bytes and its UTF-8; the empty one takes
    // only the length, as WriteStringRecord writes it.
    const qsizetype bytes = text.toUtf8().size();
    return bytes > 0 ? bytes + 6 : 4;
}

void ReadIntArray(TStream& stream, TIntArray& values)
{
    const int32_t count = ReadInteger(stream);
    if (count < 0)
        throw ERangeError();
    // Multiplied in 64 bits so that a large count cannot overflow, and checked before assign
    // allocates: a count of 1,000,000 over a 100-byte stream raises EReadError with nothing
    // reserved.
    if (int64_t(count) * 4 > stream.Remaining())
        throw EReadError();
    values.assign(size_t(count), 0);
    for (int32_t& value : values)
        value = ReadInteger(stream);
}

void WriteIntArray(const TIntArray& values, TStream& stream)
{
    if (values.size() > size_t(INT32_MAX))
        throw ERangeError();
    WriteInteger(int32_t(values.size()), stream);
    for (int32_t value : values)
        WriteInteger(value, stream);
}

namespace {

// dest = source XOR the key; a 256-byte key pattern lets the compiler XOR
// whole vectors at a time. dest may equal source.
void XorCopy(uint8_t* dest, const uint8_t* source, int count)
{
    static constexpr auto kPattern = [] {
        std::array<uint8_t, 256> pattern {};
        for (int k = 0; k < 256; ++k)
            pattern[k] = uint8_t(k);
        return pattern;
    }();
    int offset = 0;
    // Whole 256-byte runs first, then a tail of under 256 bytes that starts the pattern again at
    // 0, so each byte meets the pattern at its offset mod 256.
    for (; offset + 256 <= count; offset += 256)
        for (int k = 0; k < 256; ++k)
            dest[offset + k] = source[offset + k] ^ kPattern[k];
    for (int k = 0; offset + k < count; ++k)
        dest[offset + k] = source[offset + k] ^ kPattern[k];
}

} // namespace

void XorBlock(uint8_t* buffer, int count)
{
    XorCopy(buffer, buffer, count);
}

int64_t CopyStreamEncoded(TStream& dest, TStream& source, int64_t count)
{
    // A zero count means the whole source, rewound to its start; a nonzero count copies from the
    // current position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Made only when a stream keeps no memory to work in.
    std::vector<uint8_t> buffer;
    // Sized once to the smaller of count and a chunk, which every n fits.
    const auto chunkBuffer = [&buffer, count] {
        if (buffer.empty())
            buffer.resize(size_t(std::min<int64_t>(count, kScrambleChunkSize)));
        return buffer.data();
    };
    for (int64_t left = count; left > 0;) {
        const int n = int(std::min<int64_t>(left, kScrambleChunkSize));
        // The source's memory from its position onward; when it is empty or too short for this
        // chunk, the chunk goes through the buffer instead.
        const std::span<const uint8_t> memory = source.MemoryAtPosition();
        if (int64_t(memory.size()) >= n) {
            // Straight from memory to memory when both streams allow it: one pass instead of three.
            if (uint8_t* target = dest.MemoryForWrite(n)) {
                XorCopy(target, memory.data(), n);
                // Writing through the pointer does not move dest, so it is advanced by hand; the
                // source is advanced the same way below.
                dest.Seek(n, TSeekOrigin::soCurrent);
            } else {
                XorCopy(chunkBuffer(), memory.data(), n);
                dest.WriteBuffer(buffer.data(), n);
            }
            source.Seek(n, TSeekOrigin::soCurrent);
        } else {
            // For a source without memory: read, scramble in place, then write, three passes over
            // the chunk.
            source.ReadBuffer(chunkBuffer(), n);
            XorBlock(buffer.data(), n);
            dest.WriteBuffer(buffer.data(), n);
        }
        left -= n;
    }
    return count;
}

int64_t CopyStreamDecoded(TStream& dest, TStream& source, int64_t count)
{
    // The scramble is its own inverse, so decoding is encoding.
    return CopyStreamEncoded(dest, source, count);
}
