#pragma once

#include "foundation/QorExceptions.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <utility>

// Checks shared by the readers of exam records. Exam data comes from the
// network and from files, so a count or length taken from it is trusted only
// after it has been held against what the stream still holds. Indexes into
// lists are left to the code that uses them.

// EQorIncorrectFileFormat with the text of "INVALID_FILE_FORMAT".
[[noreturn]] void RaiseIncorrectFileFormat();

// A list count followed by entries of at least minEntrySize bytes each; a
// negative count or one the remaining bytes cannot hold is a format error.
int32_t ReadCount(TStream& stream, int64_t minEntrySize);
// As ReadCount, for the records whose readers have always taken a negative
// count as no entries.
int32_t ReadCountOrNone(TStream& stream, int64_t minEntrySize);

// Runs a reader of reply data. Replies come from the network, so a stream
// that ends early or announces more than it holds raises
// EQorIncorrectFileFormat instead of the stream's own errors.
void ReadReplyData(const std::function<void()>& reader);

// Passes over count bytes, or raises EReadError when fewer remain, so that a
// skip ends exactly where a read would.
void SkipChecked(TStream& stream, int64_t count);
// Sized block or string record; a length of 0 or less has no payload.
void SkipBlockChecked(TStream& stream);

// Runs parse on the content of a block that was read whole into memory: a
// short read inside it means the block contradicts itself, which is a
// format error rather than a record cut short.
template <typename Parse>
decltype(auto) ParseBlockContent(TMemoryStream& block, Parse&& parse)
{
    block.SetPosition(0);
    try {
        return std::forward<Parse>(parse)(static_cast<TStream&>(block));
    } catch (const EReadError&) {
        RaiseIncorrectFileFormat();
    }
}
