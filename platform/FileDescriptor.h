/*
 * Owns one POSIX file descriptor and is move-only; -1 means that it holds none.
 */
#pragma once

#include <unistd.h>

#include <utility>

// An open file descriptor, closed when the object goes.
class TFileDescriptor
{
public:
    explicit TFileDescriptor(int ADescriptor = -1)
        : FDescriptor(ADescriptor)
    {
    }
    ~TFileDescriptor()
    {
        // Any negative value counts as no descriptor, so a failed open is never closed.
        if (FDescriptor >= 0)
            close(FDescriptor);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    TFileDescriptor(TFileDescriptor&& AOther) noexcept
        : FDescriptor(std::exchange(AOther.FDescriptor, -1))
    {
    }
    // Swapping hands the old descriptor to AOther, so it is closed when AOther is destroyed, not
    // at once.
    TFileDescriptor& operator=(TFileDescriptor&& AOther) noexcept
    {
        std::swap(FDescriptor, AOther.FDescriptor);
        return *this;
    }

    int Get() const { return FDescriptor; }
    bool IsOpen() const { return FDescriptor >= 0; }
    // The descriptor, no longer closed by this object.
    int Release() { return std::exchange(FDescriptor, -1); }

private:
    int FDescriptor;
};
