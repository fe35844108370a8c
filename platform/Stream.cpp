/*
 * Implements the byte streams declared in Stream.h. ReadBuffer, WriteBuffer and CopyFrom, written
 * once in TStream, turn the possibly short Read and Write of any stream into calls that deliver
 * everything or raise. TMemoryStream keeps its bytes in a vector with a position that may lie past
 * the end, and zero-fills any gap that a write or SetSize opens. TFileStream keeps its own
 * position and size and serves small reads from a 64 KiB buffer filled at the position. It records
 * where the QFile's offset stands, so a seek is issued only when that differs; writes drop the
 * buffer and go straight to the file.
 */
#include "Stream.h"

#include "Exceptions.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

int64_t TStream::Remaining() const
{
    // Size minus position, never negative: size 10 at position 14 gives 0, not -4.
    return std::max<int64_t>(0, Size() - Position());
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of zero or less asks for nothing and never raises; otherwise any shortfall raises
    // EReadError.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Count 0 rewinds the source and takes its whole size, so a source left at its end is still
    // copied in full; any other count reads on from where the source stands.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int64_t kChunk = 61440;
    // The buffer is only as large as needed: a copy of 100 bytes allocates 100, not a whole chunk.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kChunk)));
    // Chunks of at most 61440 bytes: 150000 bytes go as 61440, 61440 and 27120. A short read or
    // write raises partway, so a returned count means every byte was copied.
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, kChunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

TMemoryStream::TMemoryStream(const QByteArray& bytes)
    : FData(bytes.begin(), bytes.end())
{
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // A position at or past the end, or a count of zero or less, gives n <= 0, and the buffer is
    // not touched.
    const int64_t n = std::min(count, Remaining());
    if (n <= 0)
        return 0;
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // MemoryForWrite grows the vector as needed and fills any gap before the position, so the copy
    // always lands in bytes the stream owns.
    std::memcpy(MemoryForWrite(count), buffer, static_cast<size_t>(count));
    FPosition += count;
    return count;
}

uint8_t* TMemoryStream::MemoryForWrite(int64_t count)
{
    // A negative count counts as 0, so this only ever grows. At size 4, position 6 and count 2,
    // end is 8: bytes 4 and 5 are zeroed, and 6 and 7 are left for the caller to fill.
    const int64_t end = FPosition + std::max<int64_t>(count, 0);
    if (end > Size()) {
        const int64_t oldSize = Size();
        // Through TUninitializedAllocator the new bytes come uninitialised; only the gap is
        // cleared below.
        FData.resize(static_cast<size_t>(end));
        // A position beyond the end leaves a gap that reads as zeros.
        if (FPosition > oldSize)
            std::memset(FData.data() + oldSize, 0, static_cast<size_t>(FPosition - oldSize));
    }
    // Valid until the vector next grows; growing may move the bytes.
    return FData.data() + FPosition;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    // The position may be set past the end; only a negative result is cut, to 0.
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    case TSeekOrigin::soEnd: FPosition = Size() + offset; break;
    }
    FPosition = std::max<int64_t>(0, FPosition);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t size)
{
    // Growing zeroes the new bytes itself, since the allocator leaves them as they come. Shrinking
    // pulls the position in: at position 10, SetSize(4) leaves it at 4.
    if (size < 0)
        throw ERangeError();
    const int64_t oldSize = Size();
    FData.resize(static_cast<size_t>(size));
    if (size > oldSize)
        std::memset(FData.data() + oldSize, 0, static_cast<size_t>(size - oldSize));
    FPosition = std::min(FPosition, size);
}

std::span<const uint8_t> TMemoryStream::MemoryAtPosition() const
{
    // No bytes remain at or past the end, so an empty span goes back, as for streams without
    // memory.
    if (FPosition >= Size())
        return {};
    return { FData.data() + FPosition, FData.size() - static_cast<size_t>(FPosition) };
}

void TMemoryStream::Clear()
{
    FData.clear();
    // The capacity is given up as well, not just the size.
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::Reserve(int64_t size)
{
    if (size < 0)
        throw ERangeError();
    // Only capacity changes; size and position stay as they are.
    FData.reserve(static_cast<size_t>(size));
}

void TMemoryStream::MoveRestTo(TMemoryStream& target)
{
    // The bytes before the position are dropped; a position past the end drops everything. When
    // target is this stream, what is left stays here, at position 0.
    FData.erase(FData.begin(), FData.begin() + static_cast<std::ptrdiff_t>(std::min(FPosition, Size())));
    FPosition = 0;
    if (&target == this)
        return;
    // The swap hands the vector over without copying its bytes. Target's old bytes land here and
    // are freed by Clear.
    target.FData.swap(FData);
    target.FPosition = 0;
    Clear();
}

QByteArray TMemoryStream::Bytes() const
{
    // All bytes, whatever the position.
    return QByteArray(reinterpret_cast<const char*>(FData.data()), static_cast<qsizetype>(FData.size()));
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    // The whole source is read from its start, whatever its position. SetSize zeroes the room
    // first, so a short read still raises EReadError without leaving unset bytes. Any previous
    // content is replaced.
    source.SetPosition(0);
    const int64_t size = source.Size();
    SetSize(size);
    FPosition = 0;
    source.ReadBuffer(FData.data(), size);
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& target) const
{
    // Every byte from the start, whatever this stream's position, written at target's position.
    target.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const QString& fileName) const
{
    TFileStream file(fileName, TFileMode::fmCreate);
    SaveToStream(file);
}

TFileStream::TFileStream(const QString& fileName, TFileMode mode)
    : FFileName(fileName)
    , FFile(fileName)
{
    // QFile's own buffering is switched off: this class buffers reads itself and tracks the file's
    // offset in FFileOffset.
    QIODevice::OpenMode openMode = QIODevice::Unbuffered;
    switch (mode) {
    case TFileMode::fmOpenRead: openMode |= QIODevice::ReadOnly; break;
    // The open modes fail when the file is missing. fmCreate makes the file, or cuts an existing
    // one to nothing.
    case TFileMode::fmOpenWrite: openMode |= QIODevice::WriteOnly | QIODevice::ExistingOnly; break;
    case TFileMode::fmOpenReadWrite: openMode |= QIODevice::ReadWrite | QIODevice::ExistingOnly; break;
    case TFileMode::fmCreate: openMode |= QIODevice::ReadWrite | QIODevice::Truncate; break;
    }
    if (!FFile.open(openMode)) {
        if (mode == TFileMode::fmCreate)
            throw EFCreateError::ForFile(fileName, FFile.errorString());
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, FFile.errorString()));
    }
    // The size is read once here; from then on only this stream's own Write and SetSize change it.
    FSize = FFile.size();
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    auto* target = static_cast<uint8_t*>(buffer);
    // At a position past FSize, wanted is negative, the loop never runs, and 0 is returned.
    const int64_t wanted = std::min(count, FSize - FPosition);
    int64_t delivered = 0;
    while (delivered < wanted) {
        const int64_t left = wanted - delivered;
        // Each pass takes one of three paths. A position inside the buffered window copies from
        // the buffer; a miss of at least kBufferSize reads straight into the caller's memory; a
        // smaller miss refills the buffer at the position and loops again. With 65536 bytes
        // buffered from 0, a read of 100 at 65530 copies 6 bytes, refills at 65536, then copies
        // 94.
        const int64_t offset = FPosition - FBufferStart;
        int64_t n = 0;
        if (offset >= 0 && offset < FBufferLength) {
            n = std::min(left, FBufferLength - offset);
            std::memcpy(target + delivered, FBuffer.data() + offset, static_cast<size_t>(n));
        } else if (left >= kBufferSize) {
            n = ReadAt(FPosition, target + delivered, left);
        } else {
            if (!FillBuffer())
                break;
            continue;
        }
        // A failed read ends the loop, so the caller sees a short count.
        if (n <= 0)
            break;
        delivered += n;
        FPosition += n;
    }
    return delivered;
}

bool TFileStream::FillBuffer()
{
    FBuffer.resize(static_cast<size_t>(kBufferSize));
    FBufferStart = FPosition;
    // The buffer starts at the position and holds at most kBufferSize bytes, fewer near the end of
    // the file.
    FBufferLength = ReadAt(FPosition, FBuffer.data(), std::min(FSize - FPosition, kBufferSize));
    return FBufferLength > 0;
}

int64_t TFileStream::ReadAt(int64_t offset, uint8_t* target, int64_t count)
{
    if (!MoveFileTo(offset))
        return 0;
    const qint64 n = FFile.read(reinterpret_cast<char*>(target), count);
    if (n <= 0) {
        // After a failed read, where the file's offset stands is unknown, so the next MoveFileTo
        // seeks again.
        FFileOffset = -1;
        return 0;
    }
    FFileOffset += n;
    return n;
}

bool TFileStream::MoveFileTo(int64_t offset)
{
    // Consecutive reads and writes find the file already in place and skip the seek.
    if (FFileOffset == offset)
        return true;
    FFileOffset = FFile.seek(offset) ? offset : -1;
    return FFileOffset == offset;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || !MoveFileTo(FPosition))
        return 0;
    // Buffered bytes may overlap the range written, so they are dropped rather than served stale.
    DiscardBuffer();
    const qint64 n = FFile.write(static_cast<const char*>(buffer), count);
    if (n <= 0) {
        FFileOffset = -1;
        return 0;
    }
    FFileOffset += n;
    FPosition += n;
    // A write past the old end grows the size the stream reports.
    FSize = std::max(FSize, FPosition);
    return n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t target = offset;
    // The file is not touched here; the next read or write moves it through MoveFileTo. As with
    // the memory stream, only a negative position is cut, to 0.
    if (origin == TSeekOrigin::soCurrent)
        target += FPosition;
    else if (origin == TSeekOrigin::soEnd)
        target += FSize;
    FPosition = std::max<int64_t>(0, target);
    return FPosition;
}

void TFileStream::SetSize(int64_t size)
{
    // A negative size raises EWriteError.
    if (size < 0)
        throw EWriteError();
    DiscardBuffer();
    // Resizing may move the file's offset.
    FFileOffset = -1;
    if (!FFile.resize(size))
        throw EWriteError();
    FSize = size;
    // Shrinking pulls the position in to the new end.
    FPosition = std::min(FPosition, size);
}
