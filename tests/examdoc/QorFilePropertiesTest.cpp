/*
 * Tests that TQorFileProperties reads and writes the exam file header in layout 11, which stores
 * dates and times as doubles, and layout 21, which stores them as 64-bit Unix seconds.
 * TFilePropertiesBuilder produces reference bytes, and Read parses them back through
 * ReadFromStream. The tests also check UnixFromLocalDateTime and LocalDateTimeFromUnix, which
 * convert between local time and Unix seconds. Each test that depends on local time pins the
 * process zone with TZoneScope, so results do not depend on the machine running them.
 */
#include "examdoc/QorFileProperties.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "platform/Exceptions.h"
#include "tests/support/Bytes.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/ExamDataBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

// Central European time with its daylight saving rules, written out so that
// the tests need no zone database.
const char* const kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Pins the process's time zone for one test and restores it after.
class TZoneScope
{
public:
    // Copies any current TZ value before overwriting it, so the destructor can put back exactly
    // what the process had. An unset TZ is remembered as an empty optional rather than as an empty
    // string.
    explicit TZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            FOld = old;
        // The third argument 1 overwrites an existing TZ. tzset then makes the C library re-read
        // the variable; without it, later local-time conversions could keep the previous zone.
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the saved zone, or removes TZ when there was none, and calls tzset again so that
    // later tests see the process zone rather than this test's.
    ~TZoneScope()
    {
        if (FOld)
            setenv("TZ", FOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Copying is deleted so that only one object ever restores the saved value.
    TZoneScope(const TZoneScope&) = delete;
    TZoneScope& operator=(const TZoneScope&) = delete;

private:
    std::optional<std::string> FOld;
};

// Parses bytes as one properties record in the given layout from a fresh memory stream. When
// position is given, it receives how far the read got, which lets a test check that a read
// consumes the whole record and nothing beyond it.
std::unique_ptr<TQorFileProperties> Read(const QByteArray& bytes, int layout, int64_t* position = nullptr)
{
    auto properties = std::make_unique<TQorFileProperties>();
    TMemoryStream stream(bytes);
    properties->ReadFromStream(stream, layout);
    if (position)
        *position = stream.Position();
    return properties;
}

class FileProperties : public testing::Test
{
protected:
    TClientStoreFixture FStore;
};

} // namespace

TEST_F(FileProperties, LocalDatesLayoutGoldenBytes)
{
    // Pinning UTC keeps any local-time conversion done on read from depending on the machine's
    // zone.
    TZoneScope zone("UTC0");
    const QByteArray bytes = TFilePropertiesBuilder()
                                 .Exam("N", "T")
                                 .PassingScore(700)
                                 .TimeLimit(90)
                                 .Created(2.0, 0.5)
                                 .Modified(1.0, 0.25)
                                 .ShowDescription()
                                 .Password("pw")
                                 .Reserved("AB")
                                 .Record(11);
    // The password string 04 00 00 00 FF FF 70 76 ("pw", 77 XOR 1 = 76) is
    // itself the payload of a scrambled block: 04^0 00^1 00^2 00^3 FF^4 FF^5
    // 70^6 76^7 = 04 01 02 03 FB FA 76 71.
    EXPECT_EQ(bytes, HexBytes("00"                          // qftStandard
                              "03 00 00 00 FF FF 4E"        // ExamNumber "N"
                              "03 00 00 00 FF FF 54"        // ExamTitle "T"
                              "BC 02 00 00"                 // PassingScore 700
                              "5A 00 00 00"                 // TimeLimit 90
                              "00 00 00 00"                 // FileVersion ""
                              "00 00 00 00 00 00 00 40"     // created date 2.0
                              "00 00 00 00 00 00 E0 3F"     // created time 0.5
                              "00 00 00 00 00 00 F0 3F"     // modified date 1.0
                              "00 00 00 00 00 00 D0 3F"     // modified time 0.25
                              "01 01"                       // ShowDescription, UsePassword
                              "08 00 00 00 04 01 02 03 FB FA 76 71"
                              "02 00 00 00 41 42"));        // reserved block, plain
    // The read must stop exactly at the end of the reserved block, and the scrambled password
    // block must come back as the plain "pw".
    int64_t position = 0;
    const auto properties = Read(bytes, 11, &position);
    EXPECT_EQ(position, bytes.size());
    EXPECT_EQ(properties->Password(), QStringLiteral("pw"));
    EXPECT_EQ(properties->PassingScore(), 700);
    EXPECT_EQ(properties->CreatedTime(), 0.5);
    EXPECT_EQ(properties->ReservedBlockStream().Bytes(), QByteArray("AB"));
}

TEST_F(FileProperties, UnixDatesLayoutGoldenBytes)
{
    TZoneScope zone("UTC0");
    // CreatedUnix(86400, -1) stores one day after the epoch as the date and one second before it
    // as the time. Layout 21 writes each as a little-endian signed 64-bit integer, so -1 becomes
    // eight FF bytes.
    const QByteArray bytes = TFilePropertiesBuilder().CaseStudy().CreatedUnix(86400, -1).ModifiedUnix(0, 1).Record(21);
    EXPECT_EQ(bytes, HexBytes("01"                          // qftCaseStudy
                              "00 00 00 00 00 00 00 00"     // ExamNumber, ExamTitle
                              "00 00 00 00 00 00 00 00"     // PassingScore, TimeLimit
                              "00 00 00 00"                 // FileVersion
                              "80 51 01 00 00 00 00 00"     // 86400
                              "FF FF FF FF FF FF FF FF"     // -1
                              "00 00 00 00 00 00 00 00"
                              "01 00 00 00 00 00 00 00"
                              "00 00"                       // no description, no password block
                              "00 00 00 00"));
    const auto properties = Read(bytes, 21);
    EXPECT_EQ(properties->FileType(), qftCaseStudy);
    EXPECT_EQ(properties->CreatedDateUnix(), 86400);
    EXPECT_EQ(properties->CreatedTimeUnix(), -1);
    // In UTC, 86400 seconds is 2 January 1970. TDateTime counts days from 30 December 1899, so the
    // epoch is 25569 and one day later is 25570.0.
    EXPECT_EQ(properties->CreatedDate(), 25570.0);
    EXPECT_EQ(properties->ModifiedTimeUnix(), 1);
}

TEST_F(FileProperties, BothLayoutsHaveTheSameLength)
{
    TFilePropertiesBuilder builder;
    builder.Exam("70-210", "Exam").FileVersion("1.0").Password("secret");
    // Layout 11 writes each date and time as an 8-byte double and layout 21 as an 8-byte integer,
    // so the records differ in content but not in length. That equal length is what lets
    // PassDataReading, which is given no layout, land at the end of either.
    EXPECT_EQ(builder.Record(11).size(), builder.Record(21).size());
}

TEST_F(FileProperties, UnixZeroIsMidnightUtcInLocalTime)
{
    // EET-2 puts local time two hours ahead of UTC, so Unix 0 reads as 02:00 on 1 January 1970
    // local time, while the Unix accessors still return the stored 0.
    TZoneScope zone("EET-2");
    const QByteArray bytes = TFilePropertiesBuilder().CreatedUnix(0, 0).ModifiedUnix(0, 0).Record(21);
    const auto properties = Read(bytes, 21);
    EXPECT_DOUBLE_EQ(properties->CreatedDate(), EncodeDateTime(1970, 1, 1, 2));
    EXPECT_DOUBLE_EQ(properties->ModifiedTime(), EncodeDateTime(1970, 1, 1, 2));
    EXPECT_EQ(properties->CreatedDateUnix(), 0);
    EXPECT_EQ(properties->ModifiedTimeUnix(), 0);
}

TEST_F(FileProperties, DatesBeforeTheEpochAreNegative)
{
    TZoneScope zone("UTC0");
    // 1960-06-01 lies 3501 days before the epoch, and 3501 × 86400 = 302486400 seconds, so the
    // derived Unix value is negative rather than clamped.
    const QByteArray bytes = TFilePropertiesBuilder().Created(EncodeDateTime(1960, 6, 1), 0.5).Record(11);
    const auto properties = Read(bytes, 11);
    // For the time, 25569 days plus half a day before the epoch gives 2209161600 − 43200 =
    // 2209118400 seconds before it.
    EXPECT_EQ(properties->CreatedDateUnix(), -302486400);
    // 0.5 is noon of 30 December 1899.
    EXPECT_EQ(properties->CreatedTimeUnix(), -2209118400);
}

TEST_F(FileProperties, LocalTimeConversionsAcrossDaylightSaving)
{
    // kCentralEurope is UTC+1 in winter and UTC+2 in summer, and the expected Unix values below
    // follow from those offsets.
    TZoneScope zone(kCentralEurope);
    struct Row
    {
        const char* name;
        TDateTime local;
        int64_t unix;
    };
    // Winter 10:00 is 09:00 UTC, and summer 10:00 is 08:00 UTC. 02:30 on 29 October occurs twice
    // and is taken as standard time, 01:30 UTC. 02:30 on 26 March does not exist and yields 0, as
    // do NaN and a day number past the year 9999. Fractions of a second are cut, and before the
    // epoch the cut goes towards zero: 00:59:58.5 local is −1.5 s, giving −1.
    const Row rows[] = {
        { "Winter", EncodeDateTime(2023, 1, 15, 10), 1673773200 },
        { "Summer", EncodeDateTime(2023, 7, 15, 10), 1689408000 },
        { "RepeatedHourCountsAsStandardTime", EncodeDateTime(2023, 10, 29, 2, 30), 1698543000 },
        { "SkippedHourFails", EncodeDateTime(2023, 3, 26, 2, 30), 0 },
        { "MillisecondsAreCut", EncodeDateTime(2023, 1, 15, 10, 0, 0, 999), 1673773200 },
        { "BeforeTheEpochTowardsZero", EncodeDateTime(1970, 1, 1, 0, 59, 58, 500), -1 },
        { "NotANumber", std::nan(""), 0 },
        { "BeyondTheYear9999", 3e6, 0 },
    };
    // The row name is streamed into the failure message so that a broken row identifies itself.
    for (const Row& row : rows)
        EXPECT_EQ(UnixFromLocalDateTime(row.local), row.unix) << row.name;
    EXPECT_DOUBLE_EQ(LocalDateTimeFromUnix(1689408000), EncodeDateTime(2023, 7, 15, 10));
    // Converting back, the repeated hour again comes out as 02:30 local, so 1698543000 maps the
    // same way in both directions.
    EXPECT_DOUBLE_EQ(LocalDateTimeFromUnix(1698543000), EncodeDateTime(2023, 10, 29, 2, 30));
}

TEST_F(FileProperties, BothLayoutsRoundTripAcrossADaylightSavingChange)
{
    TZoneScope zone(kCentralEurope);
    const TDateTime winter = EncodeDateTime(2023, 1, 15, 10, 20, 30);
    const TDateTime summer = EncodeDateTime(2023, 7, 15, 22, 5);
    TFilePropertiesBuilder builder;
    // Created gets the winter day and its time-of-day fraction separately, while Modified gets the
    // full summer instant as both date and time. The two dates therefore fall on opposite sides of
    // a daylight saving change.
    builder.Exam("1", "Exam").Created(std::floor(winter), winter - std::floor(winter)).Modified(summer, summer);

    // Each layout must reproduce the same local values and Unix seconds, and writing the parsed
    // object back must give the original bytes. This shows that the conversions on read and write
    // undo each other across the change of offset.
    for (const int layout : { 11, 21 }) {
        const QByteArray bytes = builder.Record(layout);
        const auto properties = Read(bytes, layout);
        EXPECT_DOUBLE_EQ(properties->CreatedDate(), std::floor(winter)) << layout;
        // A time-of-day fraction such as 10:20:30 is not exact in binary, so after passing through
        // whole seconds it may differ in the last bits.
        EXPECT_NEAR(properties->CreatedTime(), winter - std::floor(winter), 1e-9) << layout;
        EXPECT_DOUBLE_EQ(properties->ModifiedDate(), summer) << layout;
        EXPECT_EQ(properties->CreatedDateUnix(), 1673737200) << layout; // 2023-01-14 23:00 UTC
        EXPECT_EQ(properties->ModifiedDateUnix(), 1689451500) << layout; // 20:05 UTC
        TMemoryStream again;
        properties->WriteToStream(again, layout);
        EXPECT_EQ(again.Bytes(), bytes) << layout;
    }
}

TEST_F(FileProperties, NoPasswordBlockWithoutUsePassword)
{
    const QByteArray bytes = TFilePropertiesBuilder().Reserved("R").Record(11);
    // The flag is followed directly by the reserved block.
    EXPECT_EQ(bytes.right(7), HexBytes("00 00 01 00 00 00 52"));
    // The password set before reading survives because, as this checks, ReadFromStream replaces
    // Password only when UsePassword is stored true.
    TQorFileProperties properties;
    properties.SetPassword("kept");
    TMemoryStream stream(bytes);
    properties.ReadFromStream(stream, 11);
    EXPECT_EQ(properties.Password(), QStringLiteral("kept"));
    EXPECT_EQ(properties.ReservedBlockStream().Bytes(), QByteArray("R"));
}

TEST_F(FileProperties, EmptyReservedBlockEmptiesTheStream)
{
    TQorFileProperties properties;
    // The stream is filled before reading so the test can tell a replaced stream from an appended
    // one: an empty stored block must leave size 0, not the three old bytes.
    properties.ReservedBlockStream().WriteBuffer("old", 3);
    TMemoryStream stream(TFilePropertiesBuilder().Record(11));
    properties.ReadFromStream(stream, 11);
    EXPECT_EQ(properties.ReservedBlockStream().Size(), 0);
}

TEST_F(FileProperties, OtherLayoutsReadAndWriteNothing)
{
    TMemoryStream stream(TFilePropertiesBuilder().Exam("1", "x").Record(11));
    TQorFileProperties properties;
    // Layout 12 is neither 11 nor 21, so ReadFromStream consumes nothing and leaves the fields at
    // their defaults; writing with layout 20 likewise emits nothing.
    properties.ReadFromStream(stream, 12);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_TRUE(properties.ExamTitle().isEmpty());
    TMemoryStream out;
    properties.WriteToStream(out, 20);
    EXPECT_EQ(out.Size(), 0);
}

TEST_F(FileProperties, PassDataReadingSkipsEitherLayout)
{
    for (const int layout : { 11, 21 }) {
        for (const bool password : { false, true }) {
            TFilePropertiesBuilder builder;
            builder.Exam("7", "Title").Reserved("xyz");
            if (password)
                builder.Password("p");
            const QByteArray bytes = builder.Record(layout);
            // The appended tail shows that the skip stops at the end of the record instead of
            // reading on.
            TMemoryStream stream(bytes + "tail");
            TQorFileProperties::PassDataReading(stream);
            EXPECT_EQ(stream.Position(), bytes.size()) << layout << password;
            // Every prefix from one byte up to one byte short must throw, both when skipping and
            // when reading, so no truncation is taken for a complete record.
            for (qsizetype length = 1; length < bytes.size(); ++length) {
                TMemoryStream cut(bytes.left(length));
                EXPECT_THROW(TQorFileProperties::PassDataReading(cut), Exception) << length;
                EXPECT_THROW(Read(bytes.left(length), layout), Exception) << length;
            }
        }
    }
}

TEST_F(FileProperties, CorruptBlocksAreRefused)
{
    // Builds the fields before the two flags with empty strings and zero numbers: type byte,
    // number, title, passing score, time limit, file version, and the four layout-11 date and time
    // doubles.
    const auto head = [] {
        TRecordBytes bytes;
        bytes.Byte(0).EncodedStr("").EncodedStr("").Int(0).Int(0).EncodedStr("");
        for (int i = 0; i < 4; ++i)
            bytes.Double(0);
        return bytes;
    };
    // The password block's string claims more than the block holds.
    EXPECT_THROW(Read(head().Bool(false).Bool(true).EncodedBlock(TRecordBytes().Int(9).Raw("ab")).Int(0), 11),
                 EQorIncorrectFileFormat);
    // A file type the enumeration does not have is kept as stored and goes
    // back unchanged: on the live road it would otherwise stop the exam.
    QByteArray unknownType = head().Bool(false).Bool(false).Int(0);
    // Byte 0 is the file type; 2 is past qftStandard (00) and qftCaseStudy (01) from the golden
    // records above.
    unknownType[0] = 2;
    const auto unknown = Read(unknownType, 11);
    EXPECT_EQ(int(unknown->FileType()), 2);
    TMemoryStream written;
    unknown->WriteToStream(written, 11);
    // Memory and Size are compared as one byte array, so the written record must match byte for
    // byte, type 2 included.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(written.Memory()), int(written.Size())), unknownType);
    // An empty password block holds the empty password.
    EXPECT_TRUE(Read(head().Bool(false).Bool(true).Int(0).Int(0), 11)->Password().isEmpty());
}
