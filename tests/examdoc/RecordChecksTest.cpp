/*
 * Checks that ReadReplyData turns each failure raised in its callback into
 * EQorIncorrectFileFormat: a string or block longer than the stream, a negative count, or a count
 * whose entries outrun the bytes left.
 */
#include "examdoc/RecordChecks.h"
#include "foundation/QorStream.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyData, StreamErrorsBecomeTheFormatError)
{
    TMemoryStream stream(HexBytes("05 00 00 00 FF FF 41"));
    EXPECT_THROW(ReadReplyData([&] {
        QString text;
        ReadString(stream, text);
    }),
        EQorIncorrectFileFormat);
    TMemoryStream huge(HexBytes("FF FF FF 7F 00"));
    EXPECT_THROW(ReadReplyData([&] { SkipBlockChecked(huge); }), EQorIncorrectFileFormat);
    TMemoryStream negative(HexBytes("FF FF FF FF"));
    EXPECT_THROW(ReadReplyData([&] { ReadCount(negative, 1); }), EQorIncorrectFileFormat);
    // Three entries of two bytes need six bytes, so five bytes after the count fail and six pass.
    TMemoryStream tooMany(HexBytes("03 00 00 00 01 02 03 04 05"));
    EXPECT_THROW(ReadReplyData([&] { ReadCount(tooMany, 2); }), EQorIncorrectFileFormat);
    TMemoryStream fits(HexBytes("03 00 00 00 01 02 03 04 05 06"));
    EXPECT_EQ(ReadCount(fits, 2), 3);
}

} // namespace
