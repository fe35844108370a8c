#pragma once

#include <QString>

#include <QFile>

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

class QByteArray;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream with a position, in the manner of the records it carries:
// Read and Write may deliver less than asked, ReadBuffer and WriteBuffer
// deliver all or raise. The position may lie beyond the end; reads there
// deliver nothing.
class TStream
{
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t size) = 0;
    virtual int64_t Position() const = 0;

    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // The bytes from the position to the end when the stream keeps them in
    // memory, else nothing; lets bulk work skip a copy.
    virtual std::span<const uint8_t> MemoryAtPosition() const { return {}; }
    // Room for count bytes at the position, written in place by the caller,
    // who then moves the position past them; nullptr when the stream keeps
    // no memory of its own.
    virtual uint8_t* MemoryForWrite(int64_t /*count*/) { return nullptr; }
    // Bytes between the position and the end; 0 when the position lies beyond it.
    int64_t Remaining() const;

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);

    // Copies count bytes from source's position; count 0 copies the whole
    // source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// Leaves the elements a vector grows by uninitialised, so that room made for
// a write is not cleared first only to be overwritten.
template <typename T>
struct TUninitializedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = TUninitializedAllocator<U>;
    };

    TUninitializedAllocator() = default;
    template <typename U>
    TUninitializedAllocator(const TUninitializedAllocator<U>&) noexcept
    {
    }

    template <typename U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const QByteArray& bytes);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t size) override;
    int64_t Position() const override { return FPosition; }
    std::span<const uint8_t> MemoryAtPosition() const override;
    uint8_t* MemoryForWrite(int64_t count) override;

    void Clear();
    // Room for size bytes in all, so that writes up to it never move the
    // bytes already held; the size stays as it is.
    void Reserve(int64_t size);
    // Hands the bytes from the position on to target, in place of what it
    // held, at position 0, without a second copy of them; this stream is
    // left empty.
    void MoveRestTo(TMemoryStream& target);
    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    QByteArray Bytes() const;

    void LoadFromStream(TStream& source);
    void LoadFromFile(const QString& fileName);
    void SaveToStream(TStream& target) const;
    void SaveToFile(const QString& fileName) const;

private:
    // Bytes a write has not reached are zero; only room handed out for a
    // write is left as it comes.
    std::vector<uint8_t, TUninitializedAllocator<uint8_t>> FData;
    int64_t FPosition = 0;
};

enum class TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// Records are read a few bytes at a time, so reads go through a buffer and
// the size is kept from the opening on, each updated by the stream's own
// writes and SetSize: changes that others make to the file while it is open
// go unseen. Writes go straight to the file.
class TFileStream : public TStream
{
public:
    // Reads of at least this many bytes bypass the buffer.
    static constexpr int64_t kBufferSize = 64 * 1024;

    // Raises EFOpenError, or EFCreateError for fmCreate, when the file
    // cannot be opened.
    TFileStream(const QString& fileName, TFileMode mode);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return FSize; }
    void SetSize(int64_t size) override;
    int64_t Position() const override { return FPosition; }

    const QString& FileName() const { return FFileName; }

private:
    // Reads from the position into the buffer; false when nothing came.
    bool FillBuffer();
    // Up to count bytes of the file at offset; 0 when none could be read.
    int64_t ReadAt(int64_t offset, uint8_t* target, int64_t count);
    bool MoveFileTo(int64_t offset);
    void DiscardBuffer() { FBufferLength = 0; }

    QString FFileName;
    QFile FFile;
    int64_t FPosition = 0;
    int64_t FSize = 0;
    // Where the file's own offset stands; -1 when unknown.
    int64_t FFileOffset = 0;
    std::vector<uint8_t> FBuffer;
    int64_t FBufferStart = 0;
    int64_t FBufferLength = 0;
};
