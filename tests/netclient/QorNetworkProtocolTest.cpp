/*
 * Tests the packet layer: exact header bytes, the verdict on each corrupted header byte,
 * request/reply pairing, percent rounding, and the assembler that rebuilds a reply from reads
 * split at any point. Packets come from EncodePacket under a pinned computer name, so their hashes
 * are reproducible. Flip and Rehashed damage them; Rehashed recomputes HeaderHash, so only the
 * body checks can catch its changes. FeedInPieces drives an assembler either through Feed alone or
 * through the BodyRoom/BodyFilled pair, and logs what each piece produced. Most assembler tests
 * run both modes on a fresh assembler.
 */
#include "netclient/QorNetworkProtocol.h"
#include "platform/ComputerName.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

// The computer name packets carry, fixed for the test's lifetime.
class ComputerNameOverride
{
public:
    // The name goes into the header and therefore into HeaderHash, so pinning it keeps the
    // expected bytes stable. The destructor passes nullptr to clear the source, so an override
    // must outlive every encode call that relies on it.
    explicit ComputerNameOverride(const QString& name)
    {
        SetComputerNameSource([name] { return name; });
    }
    ~ComputerNameOverride() { SetComputerNameSource(nullptr); }
};

// Byte i is (i * 7 + 3) & 0xFF, so index 0 gives 3, 1 gives 10 and 37 gives 262 & 0xFF = 6.
// Because 7 and 256 share no factor, each 256-byte run holds every value once, and a byte
// delivered at the wrong offset changes the body.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

// A valid reply of type 2 around the body, made the way every sender makes it.
QByteArray Packet(const QByteArray& body, TPacketType type = 2)
{
    // The override lives only for this call, so the name is pinned exactly while the header and
    // its hashes are computed.
    const ComputerNameOverride name(QStringLiteral("SERVER"));
    return EncodePacket(type, body);
}

// Rewrites the header of packet and gives it a fresh, valid HeaderHash.
QByteArray Rehashed(QByteArray packet, const std::function<void(TPacketHeader&)>& change)
{
    // The packet must hold at least kPacketHeaderSize bytes. The header is decoded, changed, given
    // a recomputed HeaderHash and written back over the first kPacketHeaderSize bytes. The body is
    // left as it was, so a changed DataSize or DataHash passes the header check and is judged only
    // once body bytes arrive.
    TPacketHeader header = TPacketHeader::FromBytes(reinterpret_cast<const uint8_t*>(packet.constData()));
    change(header);
    header.HeaderHash = ComputeHeaderHash(header);
    packet.replace(0, kPacketHeaderSize, header.ToBytes());
    return packet;
}

TEST(PacketHeader, EmptyRequestGoldenBytes)
{
    const ComputerNameOverride name(QStringLiteral("WS-01"));
    TPacketHeaderHolder holder(1);
    // The holder's size and data hash are set by hand here, since no body is passed to it.
    holder.SetDataSize(0);
    holder.SetDataHash(MD5Digest(QByteArray()));
    const QByteArray expected = HexBytes(
        // Signature "QORPROT" and a zero unit, UTF-16LE
        "51 00 4F 00 52 00 50 00 52 00 4F 00 54 00 00 00"
        // ProtocolVersion 1, ProgramVersion 1
        "01 00 00 00 01 00"
        // ComputerName "WS-01", the rest of the 34 bytes zero
        "57 00 53 00 2D 00 30 00 31 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        // PacketType 1, DataSize 0
        "01 00 00 00 00 00 00 00"
        // Reserved
        "00 00 00 00 00 00 00 00 00 00 00 00"
        // DataHash: MD5 of no bytes
        "D4 1D 8C D9 8F 00 B2 04 E9 80 09 98 EC F8 42 7E"
        // HeaderHash: MD5 of the 108 bytes with these 16 zeroed
        "43 5C C7 09 0F 8D F6 A6 44 75 8A 17 34 32 20 04");
    // HeaderHash covers every other header byte, including the pinned name, so any change to the
    // name or to the field layout breaks this comparison.
    EXPECT_EQ(holder.PacketHeader().ToBytes(), expected);
}

TEST(PacketHeader, LongComputerNameIsCutToSixteenUnits)
{
    const ComputerNameOverride name(QStringLiteral("WORKSTATION-NUMBER-42"));
    const QByteArray expected = HexBytes(
        "51 00 4F 00 52 00 50 00 52 00 4F 00 54 00 00 00"
        "01 00 00 00 01 00"
        // "WORKSTATION-NUMB" and the terminating zero unit
        "57 00 4F 00 52 00 4B 00 53 00 54 00 41 00 54 00 49 00 4F 00 4E 00 2D 00 4E 00 55 00 4D 00 42 00 00 00"
        // PacketType 3, DataSize 3
        "03 00 00 00 03 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00"
        // MD5 of "abc"
        "90 01 50 98 3C D2 4F B0 D6 96 3F 7D 28 E1 7F 72"
        "88 BD 59 7F 80 63 05 01 A4 F9 C5 EA E5 67 04 03");
    // The encoded packet is the header followed directly by the raw body. The ComputerName field
    // holds 16 units plus a terminating zero unit, so the 21-unit name loses its last 5 units.
    EXPECT_EQ(EncodePacket(3, QByteArrayLiteral("abc")), expected + QByteArrayLiteral("abc"));
}

TEST(PacketHeader, DecodesEveryField)
{
    // Type 20 differs from the helper's default of 2, so the check on PacketType shows that the
    // field is really decoded from the bytes.
    const QByteArray bytes = Packet(QByteArrayLiteral("xyz"), 20);
    TPacketHeader header;
    ASSERT_EQ(ParsePacketHeader(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), header),
        THeaderCheck::hcValid);
    EXPECT_EQ(header.Signature, PacketHeaderSignature());
    EXPECT_EQ(header.ProtocolVersion, 1u);
    EXPECT_EQ(header.ProgramVersion, 1u);
    EXPECT_EQ(header.ComputerNameText(), QStringLiteral("SERVER"));
    EXPECT_EQ(header.PacketType, 20u);
    EXPECT_EQ(header.DataSize, 3u);
    // This is the MD5 of the body "xyz", given in the uppercase text form that MD5DigestToString
    // produces.
    EXPECT_EQ(MD5DigestToString(header.DataHash), QStringLiteral("D16FB36F0911F878998C136191AF705E"));
    // Re-encoding the parsed header gives the first 108 bytes back, so FromBytes and ToBytes undo
    // each other.
    EXPECT_EQ(header.ToBytes(), bytes.left(kPacketHeaderSize));
}

TEST(PacketHeader, DigestTextIsThirtyTwoUpperCaseDigits)
{
    EXPECT_EQ(MD5DigestToString(MD5Digest(QByteArrayLiteral("abc"))), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(MD5DigestToString(MD5Digest(QByteArray())), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(PacketHeader, StreamDigestCoversTheWholeStreamAndKeepsThePosition)
{
    TMemoryStream stream(QByteArrayLiteral("abc"));
    stream.SetPosition(2);
    // The stream stands at position 2, yet the digest still equals the MD5 of all of "abc".
    // StreamMD5Digest therefore reads from the start, and the next check shows it then puts the
    // position back.
    EXPECT_EQ(MD5DigestToString(StreamMD5Digest(stream)), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(stream.Position(), 2);
}

struct HeaderCheckCase
{
    const char* name;
    // Takes the intact packet and returns the bytes that ParsePacketHeader is given; name becomes
    // the test's name.
    std::function<QByteArray(QByteArray)> corrupt;
    THeaderCheck expected;
};

class HeaderChecks : public testing::TestWithParam<HeaderCheckCase> {};

TEST_P(HeaderChecks, JudgesTheHeader)
{
    // The body "body" makes the intact input 112 bytes: the 108-byte header plus 4 body bytes.
    const QByteArray bytes = GetParam().corrupt(Packet(QByteArrayLiteral("body")));
    TPacketHeader header;
    EXPECT_EQ(ParsePacketHeader(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), header),
        GetParam().expected);
}

// Works on its own copy and XORs one byte with mask, which is the lowest bit by default. Applying
// it twice restores the byte.
QByteArray Flip(QByteArray bytes, int offset, char mask = 0x01)
{
    bytes[offset] = char(bytes[offset] ^ mask);
    return bytes;
}

// Offsets follow the layout in the golden bytes: 0-15 signature, 16-19 ProtocolVersion, 20-21
// ProgramVersion, 22-55 ComputerName, 56-59 PacketType, 60-63 DataSize, 64-75 Reserved, 76-91
// DataHash, 92-107 HeaderHash, 108 on body. Fewer than 108 intact bytes are incomplete, but a
// prefix that already differs from the signature is rejected at once (4 bytes with byte 2
// flipped). Any change from 16 to 107 fails HeaderHash, and a body byte does not affect the header
// verdict.
INSTANTIATE_TEST_SUITE_P(Corruptions, HeaderChecks, testing::Values(
    HeaderCheckCase { "Intact", [](QByteArray b) { return b; }, THeaderCheck::hcValid },
    HeaderCheckCase { "OneByteShort", [](QByteArray b) { return b.left(107); }, THeaderCheck::hcIncomplete },
    HeaderCheckCase { "OnlyThreeSignatureBytes", [](QByteArray b) { return b.left(3); }, THeaderCheck::hcIncomplete },
    HeaderCheckCase { "FirstSignatureLetter", [](QByteArray b) { return Flip(b, 0); }, THeaderCheck::hcWrongSignature },
    HeaderCheckCase { "SignatureHighByte", [](QByteArray b) { return Flip(b, 1); }, THeaderCheck::hcWrongSignature },
    HeaderCheckCase { "SignatureTerminatingZero", [](QByteArray b) { return Flip(b, 14); }, THeaderCheck::hcWrongSignature },
    HeaderCheckCase { "WrongSignatureSeenEarly", [](QByteArray b) { return Flip(b, 2).left(4); }, THeaderCheck::hcWrongSignature },
    HeaderCheckCase { "ProtocolVersion", [](QByteArray b) { return Flip(b, 16); }, THeaderCheck::hcWrongHeaderHash },
    HeaderCheckCase { "ComputerNameBit", [](QByteArray b) { return Flip(b, 30, 0x40); }, THeaderCheck::hcWrongHeaderHash },
    HeaderCheckCase { "PacketType", [](QByteArray b) { return Flip(b, 56); }, THeaderCheck::hcWrongHeaderHash },
    HeaderCheckCase { "DataSize", [](QByteArray b) { return Flip(b, 61); }, THeaderCheck::hcWrongHeaderHash },
    HeaderCheckCase { "Reserved", [](QByteArray b) { return Flip(b, 75, char(0x80)); }, THeaderCheck::hcWrongHeaderHash },
    HeaderCheckCase { "DataHash", [](QByteArray b) { return Flip(b, 76); }, THeaderCheck::hcWrongHeaderHash },
    HeaderCheckCase { "HeaderHashFirstByte", [](QByteArray b) { return Flip(b, 92); }, THeaderCheck::hcWrongHeaderHash },
    HeaderCheckCase { "HeaderHashLastByte", [](QByteArray b) { return Flip(b, 107); }, THeaderCheck::hcWrongHeaderHash },
    HeaderCheckCase { "BodyIsNotPartOfTheHeader", [](QByteArray b) { return Flip(b, 108); }, THeaderCheck::hcValid }),
    [](const testing::TestParamInfo<HeaderCheckCase>& info) { return info.param.name; });

struct ReplyRuleCase
{
    TPacketType request;
    TPacketType reply;
    bool expected;
};

class ReplyRule : public testing::TestWithParam<ReplyRuleCase> {};

TEST_P(ReplyRule, PairsRequestAndReply)
{
    // In the cases below, a reply pairs only with the odd request just below it: 1 with 2 and 19
    // with 20 are accepted, while 2 with 3, 0 with 1 and 9 with 8 are rejected.
    EXPECT_EQ(IsReplyForRequest(GetParam().request, GetParam().reply), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Types, ReplyRule, testing::Values(
    ReplyRuleCase { 1, 2, true }, ReplyRuleCase { 3, 4, true }, ReplyRuleCase { 19, 20, true },
    ReplyRuleCase { 1, 4, false }, ReplyRuleCase { 3, 3, false }, ReplyRuleCase { 2, 3, false },
    ReplyRuleCase { 0, 1, false }, ReplyRuleCase { 9, 8, false }));

struct PercentCase
{
    uint32_t received;
    uint32_t total;
    int expected;
};

class Percent : public testing::TestWithParam<PercentCase> {};

TEST_P(Percent, RoundsHalfToEven)
{
    EXPECT_EQ(PercentComplete(GetParam().received, GetParam().total), GetParam().expected);
}

// A zero total, or received at or above total, gives 100. Otherwise the exact percentage is
// rounded half to even: 1/200 is 0.5 and gives 0, 3/200 is 1.5 and gives 2, 5/200 is 2.5 and gives
// 2. The all-ones rows use operands whose product with 100 does not fit in 32 bits, and 0x7FFFFFFF
// of 0xFFFFFFFF is 49.99999998 percent, which rounds to 50.
INSTANTIATE_TEST_SUITE_P(Values, Percent, testing::Values(
    PercentCase { 0, 0, 100 }, PercentCase { 5, 0, 100 }, PercentCase { 11, 10, 100 }, PercentCase { 0, 10, 0 },
    PercentCase { 1, 200, 0 }, // 0.5
    PercentCase { 3, 200, 2 }, // 1.5
    PercentCase { 5, 200, 2 }, // 2.5
    PercentCase { 7, 200, 4 }, // 3.5
    PercentCase { 1, 3, 33 }, PercentCase { 2, 3, 67 }, PercentCase { 10, 10, 100 },
    PercentCase { 0xFFFFFFFFu, 0xFFFFFFFFu, 100 }, PercentCase { 0x7FFFFFFFu, 0xFFFFFFFFu, 50 }));

// Feeds packet in the pieces that the cut offsets make and records what each
// piece brought.
struct FeedLog
{
    // Each delivered packet, with the index of the piece that completed it kept in packetPieces.
    std::vector<TReceivedPacket> packets;
    std::vector<size_t> packetPieces;
    std::vector<TReceiveFailure> failures;
    // The percentage after each piece, recorded only once a header with a nonzero DataSize has
    // been parsed.
    std::vector<int> progressAfterHeader;
};

// How a piece reaches the assembler: all of it through Feed, or as the
// socket reads it: the header through Feed up to its end, body bytes into the
// room the assembler gives, asked for more than the piece holds.
enum class TFeedMode { fmFeed, fmFillInPlace };

// Stops at the first packet or failure, so any rest of the piece after that point is never passed
// on. While the header is being read, BodyRoom is empty and exactly the missing header bytes are
// fed. For example, a 120-byte opening piece feeds 108 bytes, then the next pass copies the
// remaining 12 into body room. Once the header is complete the loop stays in the body path, and in
// any other state the whole remainder goes to Feed.
TReceiveOutcome FillInPlace(TPacketAssembler& assembler, QByteArray piece)
{
    TReceiveOutcome outcome;
    while (!piece.isEmpty() && !outcome.Packet && !outcome.Failed()) {
        int64_t taken = 0;
        if (const std::span<uint8_t> room = assembler.BodyRoom(piece.size() + 5); !room.empty()) {
            // The room may be smaller than the piece, because the assembler offers at most what
            // the body still needs. The loop then takes the rest on its next pass.
            taken = std::min<int64_t>(int64_t(room.size()), piece.size());
            std::memcpy(room.data(), piece.constData(), size_t(taken));
            outcome = assembler.BodyFilled(taken);
        } else {
            taken = assembler.State() == TPacketAssembler::TState::asHeader
                ? std::min<int64_t>(piece.size(), kPacketHeaderSize - assembler.HeaderBytesReceived())
                : piece.size();
            outcome = assembler.Feed(piece.left(taken));
        }
        piece.remove(0, taken);
    }
    return outcome;
}

FeedLog FeedInPieces(
    TPacketAssembler& assembler, const QByteArray& bytes, std::vector<int> cuts, TFeedMode mode = TFeedMode::fmFeed)
{
    FeedLog log;
    // Adding the total size as a final cut makes the last piece run to the end. Cuts {108} give
    // pieces [0,108) and [108,end), and no cuts give a single piece. The last piece's index
    // therefore equals the caller's cuts.size().
    cuts.push_back(int(bytes.size()));
    int from = 0;
    for (size_t piece = 0; piece < cuts.size(); ++piece) {
        const QByteArray part = bytes.mid(from, cuts[piece] - from);
        TReceiveOutcome outcome = mode == TFeedMode::fmFeed ? assembler.Feed(part) : FillInPlace(assembler, part);
        from = cuts[piece];
        if (outcome.Packet) {
            log.packets.push_back(std::move(*outcome.Packet));
            log.packetPieces.push_back(piece);
        }
        if (outcome.Failed())
            log.failures.push_back(outcome.Failure);
        if (assembler.PacketDataSize() > 0)
            log.progressAfterHeader.push_back(assembler.ReceivePercentComplete());
    }
    return log;
}

// Cut points at step, 2*step and so on, strictly below size. Every(7, 20) gives {7, 14}, and a
// step of at least size gives no cuts.
std::vector<int> Every(int step, int size)
{
    std::vector<int> cuts;
    for (int at = step; at < size; at += step)
        cuts.push_back(at);
    return cuts;
}

struct FragmentCase
{
    const char* name;
    int bodySize;
    std::vector<int> cuts;
};

class Fragmentation : public testing::TestWithParam<FragmentCase> {};

TEST_P(Fragmentation, DeliversTheReplyOnceOnItsLastByte)
{
    const QByteArray body = Pattern(GetParam().bodySize);
    const QByteArray packet = Packet(body);
    for (const TFeedMode mode : { TFeedMode::fmFeed, TFeedMode::fmFillInPlace }) {
        SCOPED_TRACE(mode == TFeedMode::fmFeed ? "fed" : "filled in place");
        TPacketAssembler assembler;
        const FeedLog log = FeedInPieces(assembler, packet, GetParam().cuts, mode);

        EXPECT_TRUE(log.failures.empty());
        ASSERT_EQ(log.packets.size(), 1u);
        // Since FeedInPieces appends the end as a final cut, index cuts.size() is the last piece.
        // Delivery at any earlier index would mean the packet was handed out before its final
        // byte.
        EXPECT_EQ(log.packetPieces[0], GetParam().cuts.size()) << "delivered before its last piece";
        EXPECT_EQ(log.packets[0].Header.PacketType, 2u);
        // The body arrives in a memory stream rewound to 0, so a reader can start on it without
        // seeking.
        EXPECT_EQ(static_cast<TMemoryStream&>(*log.packets[0].Body).Bytes(), body);
        EXPECT_EQ(log.packets[0].Body->Position(), 0);
        EXPECT_EQ(assembler.State(), TPacketAssembler::TState::asComplete);
        EXPECT_EQ(assembler.ReceivedPacketPartSize(), uint32_t(body.size()));
        EXPECT_EQ(assembler.TheRestOfDataSize(), 0u);
        // The progress counts body bytes only: it may start anywhere once the
        // header is in, never falls, and ends at 100.
        ASSERT_FALSE(log.progressAfterHeader.empty() && body.size() > 0);
        EXPECT_TRUE(std::is_sorted(log.progressAfterHeader.begin(), log.progressAfterHeader.end()));
        EXPECT_EQ(assembler.ReceivePercentComplete(), 100);
    }
}

// Cut offsets count the 108-byte header, so 1107 leaves the last of 1000 body bytes alone, and 108
// splits exactly at the header's end. In fill-in-place mode, the multi-megabyte cases mostly go
// through BodyRoom.
INSTANTIATE_TEST_SUITE_P(Patterns, Fragmentation, testing::Values(
    FragmentCase { "WholeInOneRead", 1000, {} },
    FragmentCase { "ByteByByte", 300, Every(1, 108 + 300) },
    FragmentCase { "SevenBytesAtATime", 1000, Every(7, 108 + 1000) },
    FragmentCase { "HeaderCutInsideSignature", 1000, { 5 } },
    FragmentCase { "HeaderCutAfterSignature", 1000, { 16 } },
    FragmentCase { "HeaderCutInsideDataSize", 1000, { 62 } },
    FragmentCase { "HeaderCutInsideHeaderHash", 1000, { 100 } },
    FragmentCase { "HeaderOneByteShort", 1000, { 107 } },
    FragmentCase { "HeaderThenBody", 1000, { 108 } },
    FragmentCase { "HeaderAndOneBodyByte", 1000, { 109 } },
    FragmentCase { "LastByteAlone", 1000, { 1107 } },
    FragmentCase { "BodyInThreeReads", 1000, { 108, 400, 900 } },
    FragmentCase { "HeaderInThreeReadsThenBodyInTwo", 1000, { 30, 70, 108, 600 } },
    FragmentCase { "EmptyBodyWhole", 0, {} },
    FragmentCase { "EmptyBodyHeaderInTwo", 0, { 54 } },
    FragmentCase { "EmptyBodyByteByByte", 0, Every(1, 108) },
    FragmentCase { "LargeBodyInBigReads", 200000, { 65536, 131072, 196608 } },
    // Large enough to be digested beside the reads.
    FragmentCase { "BodyOfMegabytesInUnevenReads", 3 << 20, Every(100003, 108 + (3 << 20)) }),
    [](const testing::TestParamInfo<FragmentCase>& info) { return info.param.name; });

// A body digested beside the reads: a changed byte still fails it, and a
// packet given up halfway leaves the next one whole.
TEST(PacketAssembler, ALargeBodyIsJudgedAsASmallOneIs)
{
    const QByteArray body = Pattern(2 << 20);
    const QByteArray packet = Packet(body);
    for (const TFeedMode mode : { TFeedMode::fmFeed, TFeedMode::fmFillInPlace }) {
        SCOPED_TRACE(mode == TFeedMode::fmFeed ? "fed" : "filled in place");
        TPacketAssembler assembler;
        // Flipping the packet's last byte changes only the last body byte, so the failure can come
        // only from the digest of the full 2 MiB body, and it appears exactly once.
        EXPECT_EQ(FeedInPieces(assembler, Flip(packet, packet.size() - 1), Every(65536, int(packet.size())), mode).failures,
            std::vector { TReceiveFailure::rfWrongDataHash });

        assembler.Reset();
        EXPECT_TRUE(FeedInPieces(assembler, packet.left(packet.size() / 2), {}, mode).packets.empty());
        // Half the packet leaves the body unfinished, so Close reports the connection as closed.
        EXPECT_EQ(assembler.Close().Failure, TReceiveFailure::rfConnectionClosed);

        assembler.Reset();
        EXPECT_TRUE(FeedInPieces(assembler, packet.left(packet.size() / 3), {}, mode).packets.empty());
        // A third of a packet is dropped by Reset, and the full packet that follows is still
        // delivered whole, so nothing from the abandoned packet carries over.
        assembler.Reset();
        const FeedLog log = FeedInPieces(assembler, packet, Every(300000, int(packet.size())), mode);
        ASSERT_EQ(log.packets.size(), 1u);
        EXPECT_EQ(static_cast<TMemoryStream&>(*log.packets[0].Body).Bytes(), body);
    }
    // Given up while its bytes are still being digested.
    auto assembler = std::make_unique<TPacketAssembler>();
    // No outcome is checked here; the test covers destroying an assembler while a large body is
    // still in progress.
    assembler->Feed(packet.left(packet.size() - 10));
    assembler.reset();
}

TEST(PacketAssembler, ProgressRisesWithEachRead)
{
    const QByteArray packet = Packet(Pattern(400));
    TPacketAssembler assembler;
    // With no header yet the total is zero, which PercentComplete treats as complete, matching the
    // 0 of 0 case above.
    EXPECT_EQ(assembler.ReceivePercentComplete(), 100) << "before any header";
    assembler.Feed(packet.left(108));
    EXPECT_EQ(assembler.ReceivePercentComplete(), 0);
    assembler.Feed(packet.mid(108, 100));
    // Only body bytes count: 100 of 400 gives 25, and after 300 of 400 the result is 75.
    EXPECT_EQ(assembler.ReceivePercentComplete(), 25);
    assembler.Feed(packet.mid(208, 200));
    EXPECT_EQ(assembler.ReceivePercentComplete(), 75);
    EXPECT_EQ(assembler.PacketDataSize(), 400u);
    EXPECT_EQ(assembler.ReceivedPacketPartSize(), 300u);
    EXPECT_EQ(assembler.TheRestOfDataSize(), 100u);
    EXPECT_TRUE(assembler.Feed(packet.mid(408)).Packet.has_value());
    EXPECT_EQ(assembler.ReceivePercentComplete(), 100);
}

struct CorruptionCase
{
    const char* name;
    std::function<QByteArray(QByteArray)> corrupt;
    TReceiveFailure expected;
    // When true, the bytes alone must give no verdict; the failure then has to come from Close.
    bool close; // the connection ends after the bytes
};

class Corruption : public testing::TestWithParam<CorruptionCase> {};

TEST_P(Corruption, EndsTheReplyAsFailedWithAReason)
{
    // A 64-byte body makes the packet 172 bytes, with body bytes at offsets 108 to 171.
    const QByteArray bytes = GetParam().corrupt(Packet(Pattern(64)));
    for (const TFeedMode mode : { TFeedMode::fmFeed, TFeedMode::fmFillInPlace }) {
        SCOPED_TRACE(mode == TFeedMode::fmFeed ? "fed" : "filled in place");
        TPacketAssembler assembler;
        TReceiveOutcome outcome = mode == TFeedMode::fmFeed ? assembler.Feed(bytes) : FillInPlace(assembler, bytes);
        if (GetParam().close) {
            EXPECT_FALSE(outcome.Failed());
            EXPECT_FALSE(outcome.Packet.has_value());
            outcome = assembler.Close();
        }
        EXPECT_FALSE(outcome.Packet.has_value());
        EXPECT_EQ(outcome.Failure, GetParam().expected);
        EXPECT_FALSE(outcome.Reason.isEmpty());
        EXPECT_EQ(assembler.State(), TPacketAssembler::TState::asFailed);
        // What follows a failure is ignored, not parsed as a new packet.
        EXPECT_TRUE(assembler.BodyRoom(64).empty());
        const TReceiveOutcome after = assembler.Feed(Packet(QByteArrayLiteral("next")));
        EXPECT_FALSE(after.Packet.has_value());
        EXPECT_FALSE(after.Failed());
    }
}

// Offset 4 is inside the signature, 40 inside ComputerName, 60 inside DataSize, 95 inside
// HeaderHash and 150 inside the body. A DataSize over kMaxPacketDataSize is rejected on its own
// once the header hash holds. Cutting at 140 leaves 32 of the 64 body bytes. A DataSize of 80 with
// only 64 bytes sent leaves the assembler waiting for 16 more until Close.
INSTANTIATE_TEST_SUITE_P(Replies, Corruption, testing::Values(
    CorruptionCase { "SignatureLetter", [](QByteArray b) { return Flip(b, 4); }, TReceiveFailure::rfWrongSignature, false },
    CorruptionCase { "GarbageInsteadOfAHeader", [](QByteArray) { return QByteArrayLiteral("HTTP/1.1 400"); },
                     TReceiveFailure::rfWrongSignature, false },
    CorruptionCase { "HeaderFieldChangedAfterHashing", [](QByteArray b) { return Flip(b, 40); },
                     TReceiveFailure::rfWrongHeaderHash, false },
    CorruptionCase { "HeaderHashByte", [](QByteArray b) { return Flip(b, 95); }, TReceiveFailure::rfWrongHeaderHash, false },
    CorruptionCase { "DataSizeChangedWithoutRehash", [](QByteArray b) { return Flip(b, 60); },
                     TReceiveFailure::rfWrongHeaderHash, false },
    CorruptionCase { "BodyByte", [](QByteArray b) { return Flip(b, 150); }, TReceiveFailure::rfWrongDataHash, false },
    CorruptionCase { "DataHashByteRehashed",
                     [](QByteArray b) { return Rehashed(b, [](TPacketHeader& h) { h.DataHash[15] ^= 1; }); },
                     TReceiveFailure::rfWrongDataHash, false },
    CorruptionCase { "DataSizeOverTheLimit",
                     [](QByteArray b) { return Rehashed(b, [](TPacketHeader& h) { h.DataSize = kMaxPacketDataSize + 1; }); },
                     TReceiveFailure::rfDataSizeTooLarge, false },
    CorruptionCase { "DataSizeAllOnes",
                     [](QByteArray b) { return Rehashed(b, [](TPacketHeader& h) { h.DataSize = 0xFFFFFFFFu; }); },
                     TReceiveFailure::rfDataSizeTooLarge, false },
    // The digest covers all 64 bytes, so the first 60 are no reply.
    CorruptionCase { "BodyLongerThanDataSize",
                     [](QByteArray b) { return Rehashed(b, [](TPacketHeader& h) { h.DataSize = 60; }); },
                     TReceiveFailure::rfWrongDataHash, false },
    CorruptionCase { "ClosedWithoutAByte", [](QByteArray) { return QByteArray(); }, TReceiveFailure::rfConnectionClosed, true },
    CorruptionCase { "ClosedInsideTheHeader", [](QByteArray b) { return b.left(50); }, TReceiveFailure::rfConnectionClosed, true },
    CorruptionCase { "ClosedInsideTheBody", [](QByteArray b) { return b.left(140); }, TReceiveFailure::rfConnectionClosed, true },
    CorruptionCase { "DataSizeLargerThanTheBodySent",
                     [](QByteArray b) { return Rehashed(b, [](TPacketHeader& h) { h.DataSize = 80; }); },
                     TReceiveFailure::rfConnectionClosed, true }),
    [](const testing::TestParamInfo<CorruptionCase>& info) { return info.param.name; });

// Bytes left after a complete reply are counted in StrayBytes instead of being parsed or reported
// as a failure.
struct StrayCase
{
    const char* name;
    std::function<QByteArray()> bytes;
    QByteArray body; // of the reply that stands
    int64_t strayBytes;
};

class StrayBytes : public testing::TestWithParam<StrayCase> {};

TEST_P(StrayBytes, TheReplyStandsWhereverTheReadsSplit)
{
    const QByteArray bytes = GetParam().bytes();
    // Every split point from 0 to the full length is tried, including an empty first or second
    // piece, so a reply and its stray bytes may arrive in either Feed.
    for (int cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TPacketAssembler assembler;
        int64_t stray = 0;
        std::vector<QByteArray> bodies;
        for (const QByteArray& piece : { bytes.left(cut), bytes.mid(cut) }) {
            TReceiveOutcome outcome = assembler.Feed(piece);
            EXPECT_FALSE(outcome.Failed()) << outcome.Reason.toStdString();
            if (outcome.Packet)
                bodies.push_back(static_cast<TMemoryStream&>(*outcome.Packet->Body).Bytes());
            stray += outcome.StrayBytes;
        }
        EXPECT_EQ(bodies, std::vector<QByteArray> { GetParam().body });
        // Stray counts are summed over both Feeds, so the total must not depend on where the split
        // fell.
        EXPECT_EQ(stray, GetParam().strayBytes);
        EXPECT_FALSE(assembler.Close().Failed());
    }
}

// A second packet counts entirely as stray: its 108-byte header plus the 4 bytes of "next". With
// DataSize 60 and a matching digest of the first 60 bytes, those 60 bytes form the reply and the
// last 4 are stray.
INSTANTIATE_TEST_SUITE_P(Replies, StrayBytes, testing::Values(
    StrayCase { "TrailingBytes", [] { return Packet(Pattern(64)) + QByteArrayLiteral("\x01\x02"); }, Pattern(64), 2 },
    StrayCase { "ASecondPacket", [] { return Packet(Pattern(64)) + Packet(QByteArrayLiteral("next")); }, Pattern(64),
                kPacketHeaderSize + 4 },
    StrayCase { "AfterAnEmptyBody", [] { return Packet(QByteArray()) + QByteArrayLiteral("xyz"); }, QByteArray(), 3 },
    StrayCase { "BodyLongerThanDataSizeWithItsDigest",
                [] {
                    return Rehashed(Packet(Pattern(64)), [](TPacketHeader& h) {
                        h.DataSize = 60;
                        h.DataHash = MD5Digest(Pattern(64).left(60));
                    });
                },
                Pattern(64).left(60), 4 }),
    [](const testing::TestParamInfo<StrayCase>& info) { return info.param.name; });

TEST(PacketAssembler, CloseAfterACompleteReplyIsNoFailure)
{
    TPacketAssembler assembler;
    EXPECT_TRUE(assembler.Feed(Packet(QByteArray())).Packet.has_value());
    // The reply was already delivered, so the connection ending afterwards is not treated as a
    // cut-off packet.
    EXPECT_FALSE(assembler.Close().Failed());
}

TEST(PacketAssembler, ResetStartsANewPacket)
{
    TPacketAssembler assembler;
    // Flipping byte 0 breaks the signature, which leaves the assembler failed until Reset.
    assembler.Feed(Flip(Packet(QByteArrayLiteral("one")), 0));
    assembler.Reset();
    // After Reset no header is held, so the percentage returns to the zero-total value of 100.
    EXPECT_EQ(assembler.ReceivePercentComplete(), 100);
    const TReceiveOutcome outcome = assembler.Feed(Packet(QByteArrayLiteral("two")));
    ASSERT_TRUE(outcome.Packet.has_value());
    EXPECT_EQ(static_cast<TMemoryStream&>(*outcome.Packet->Body).Bytes(), QByteArrayLiteral("two"));
}

TEST(PacketAssembler, BodyGoesIntoTheSuppliedStream)
{
    TPacketAssembler assembler;
    TStream* supplied = nullptr;
    // The supplier is called with the parsed header before any body byte is stored, so it can size
    // or choose the stream from DataSize.
    assembler.SetOnGetBuffer([&](const TPacketHeader& header) {
        EXPECT_EQ(header.DataSize, 4u);
        auto stream = std::make_unique<TMemoryStream>(QByteArrayLiteral("old content"));
        supplied = stream.get();
        return std::unique_ptr<TStream>(std::move(stream));
    });
    const TReceiveOutcome outcome = assembler.Feed(Packet(QByteArrayLiteral("data")));
    ASSERT_TRUE(outcome.Packet.has_value());
    EXPECT_EQ(outcome.Packet->Body.get(), supplied);
    // The delivered bytes are exactly "data", so the supplied stream's earlier content "old
    // content" does not remain in it.
    EXPECT_EQ(static_cast<TMemoryStream&>(*outcome.Packet->Body).Bytes(), QByteArrayLiteral("data"));
}

TEST(PacketAssembler, ASupplierThatAbandonsThePacketEndsTheRead)
{
    TPacketAssembler assembler;
    // Calling Abandon from inside the supplier and returning no stream ends the packet: there is
    // no packet and no failure, and the state is asFailed.
    assembler.SetOnGetBuffer([&](const TPacketHeader&) {
        assembler.Abandon();
        return std::unique_ptr<TStream>();
    });
    const TReceiveOutcome outcome = assembler.Feed(Packet(QByteArrayLiteral("data")));
    EXPECT_FALSE(outcome.Packet.has_value());
    EXPECT_FALSE(outcome.Failed());
    EXPECT_EQ(assembler.State(), TPacketAssembler::TState::asFailed);
}

// Takes every byte it is given and keeps none.
class ForgetfulStream : public TMemoryStream
{
public:
    int64_t Write(const void*, int64_t count) override { return count; }
};

TEST(PacketAssembler, ABodyStreamThatLosesBytesFailsWithASizeMismatch)
{
    TPacketAssembler assembler;
    assembler.SetOnGetBuffer([](const TPacketHeader&) { return std::unique_ptr<TStream>(new ForgetfulStream); });
    // The stream claims every byte was written but stores none, and the assembler reports that
    // mismatch as rfSizeMismatch, not as a data hash failure.
    EXPECT_EQ(assembler.Feed(Packet(QByteArrayLiteral("data"))).Failure, TReceiveFailure::rfSizeMismatch);
}

} // namespace
