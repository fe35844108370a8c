#pragma once

#include "foundation/QorType.h"
#include "platform/DateTime.h"
#include "platform/Guid.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>

// Little-endian records over any stream. Readers start at the position and
// leave it just after what they read; writers append at the position.
//
// Every value read is checked against what the stream still holds: a short
// value or payload raises EReadError, and a length or count larger than the
// remaining bytes raises it before anything is allocated. A negative length
// reads as empty; a negative array count raises ERangeError.

uint8_t ReadByte(TStream& stream);
int WriteByte(uint8_t value, TStream& stream);
void SkipByte(TStream& stream);

// Any byte other than 0 reads as true.
bool ReadBoolean(TStream& stream);
int WriteBoolean(bool value, TStream& stream);
void SkipBoolean(TStream& stream);

int32_t ReadInteger(TStream& stream);
int WriteInteger(int32_t value, TStream& stream);
int WriteZeroInteger(TStream& stream);
void SkipInteger(TStream& stream);

uint32_t ReadCardinal(TStream& stream);
int WriteCardinal(uint32_t value, TStream& stream);

int64_t ReadInt64(TStream& stream);
int WriteInt64(int64_t value, TStream& stream);

double ReadDouble(TStream& stream);
int WriteDouble(double value, TStream& stream);

TDateTime ReadDateTime(TStream& stream);
int WriteDateTime(TDateTime value, TStream& stream);
void SkipDateTime(TStream& stream);

int ReadGUID(TStream& stream, TGUID& guid);
void WriteGUID(const TGUID& guid, TStream& stream);
void SkipGUID(TStream& stream);
bool SameGUID(const TGUID& a, const TGUID& b);

// Sized block: int32 n, then n bytes. n <= 0 leaves target untouched;
// otherwise target holds exactly the payload, positioned at 0.
int32_t ReadStream(TStream& stream, TMemoryStream& target);
// Writes the whole of source and leaves source positioned at its end.
int32_t WriteStream(TStream& source, TStream& stream);
void SkipStream(TStream& stream);
int64_t StreamRecordSize(const TStream& source);
int32_t ReadStreamEncoded(TStream& stream, TMemoryStream& target);
int32_t WriteStreamEncoded(TStream& source, TStream& stream);

// String record: int32 n, then FF FF and n - 2 bytes of UTF-8, or, in the
// older form, n bytes of ANSI text. The empty string is n = 0.
void ReadString(TStream& stream, QString& text);
int32_t WriteString(const QString& text, TStream& stream);
void SkipString(TStream& stream);
int64_t StringRecordSize(const QString& text);
void ReadStringEncoded(TStream& stream, QString& text);
int32_t WriteStringEncoded(const QString& text, TStream& stream);

void ReadIntArray(TStream& stream, TIntArray& values);
void WriteIntArray(const TIntArray& values, TStream& stream);

// The keyless, self-inverse scramble: byte k of a chunk is XORed with k mod
// 256. Chunks are kScrambleChunkSize bytes, a multiple of 256, so the result
// is the same as scrambling the whole payload in one piece.
constexpr int kScrambleChunkSize = 61440;
void XorBlock(uint8_t* buffer, int count);
// Copies count bytes from source to dest through the scramble; count 0
// copies the whole source from its start. Returns the count copied.
int64_t CopyStreamEncoded(TStream& dest, TStream& source, int64_t count);
int64_t CopyStreamDecoded(TStream& dest, TStream& source, int64_t count);
