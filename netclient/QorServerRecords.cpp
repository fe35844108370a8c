/*
 * Writes and reads the records the client and testing server exchange in packet bodies. It covers
 * candidate selections, new candidates and the exam-list reply in both directions, and reads the
 * launch, results and password replies. Each reader takes fields in the order its writer puts
 * them, and optional fields appear only when a flag or code read just before says so. The
 * exam-list reply ends in a logo block with no length of its own, so every list before it must be
 * read first.
 */
#include "QorServerRecords.h"

#include "examdoc/RecordChecks.h"
#include "examwindow/CustomScoreReport.h"
#include "foundation/RichViewRoutines.h"
#include "foundation/QorStream.h"
#include "netclient/QorNetworkProtocol.h"

void WriteCandidateSelection(const TCandidateSelection& ASelection, TStream& ADestStream)
{
    // The group GUID is written only when InGroup is set, so ReadCandidateSelection tests the same
    // flag before reading a GUID.
    WriteBoolean(ASelection.InGroup, ADestStream);
    if (ASelection.InGroup)
        WriteGUID(ASelection.GroupGUID, ADestStream);
    WriteGUID(ASelection.CandidateGUID, ADestStream);
    WriteString(ASelection.Password, ADestStream);
    // This trailing zero integer is the field ReadCandidateSelection passes over with
    // SkipBlockChecked.
    WriteZeroInteger(ADestStream);
}

TCandidateSelection ReadCandidateSelection(TStream& ASourceStream)
{
    TCandidateSelection selection;
    ReadReplyData([&] {
        selection.InGroup = ReadBoolean(ASourceStream);
        if (selection.InGroup)
            ReadGUID(ASourceStream, selection.GroupGUID);
        ReadGUID(ASourceStream, selection.CandidateGUID);
        ReadString(ASourceStream, selection.Password);
        SkipBlockChecked(ASourceStream);
    });
    return selection;
}

void WriteNewCandidate(const TNewCandidate& ACandidate, TStream& ADestStream)
{
    WriteString(ACandidate.Password, ADestStream);
    WriteString(ACandidate.Name, ADestStream);
    WriteInteger(ACandidate.AddToGroup, ADestStream);
    // AddToGroup chooses what follows: a group name for AddToNewGroup, a GUID for
    // AddToExistingGroup, and nothing for any other value. ReadNewCandidate branches the same way
    // on the value it reads.
    if (ACandidate.AddToGroup == AddToNewGroup)
        WriteString(ACandidate.NewGroupName, ADestStream);
    else if (ACandidate.AddToGroup == AddToExistingGroup)
        WriteGUID(ACandidate.GroupGUID, ADestStream);
}

TNewCandidate ReadNewCandidate(TStream& ASourceStream)
{
    TNewCandidate candidate;
    ReadReplyData([&] {
        ReadString(ASourceStream, candidate.Password);
        ReadString(ASourceStream, candidate.Name);
        candidate.AddToGroup = ReadInteger(ASourceStream);
        if (candidate.AddToGroup == AddToNewGroup)
            ReadString(ASourceStream, candidate.NewGroupName);
        else if (candidate.AddToGroup == AddToExistingGroup)
            ReadGUID(ASourceStream, candidate.GroupGUID);
    });
    return candidate;
}

namespace {

// Everything before the logo block, which is left at the position.
void ReadExamListReplyLists(TStream& ASourceStream, TExamListReply& AReply)
{
    // Reads from the start, whatever position the caller left the stream at.
    ASourceStream.SetPosition(0);
    AReply.Exams = TClientExamList::ReadExamListData(ASourceStream);
    AReply.Candidates.LoadFromStream(ASourceStream);
    AReply.Groups.LoadFromStream(ASourceStream);
    AReply.Relations.LoadFromStream(ASourceStream);
    ReadReplyData([&] {
        AReply.ScoreMode = ReadInteger(ASourceStream);
        AReply.AllowAddCandidatesWithoutPassword = ReadBoolean(ASourceStream);
    });
    AReply.Teachers.LoadFromStream(ASourceStream, true);
    // At least one byte must remain for the logo, so a reply that ends right after the teachers
    // counts as malformed.
    if (ASourceStream.Remaining() < 1)
        RaiseIncorrectFileFormat();
}

} // namespace

void ReadExamListReply(TStream& ASourceStream, TExamListReply& AReply)
{
    ReadExamListReplyLists(ASourceStream, AReply);
    // The logo is every byte left after the lists. It is copied, then rewound to position 0 so it
    // is read from its start.
    const int64_t logoSize = ASourceStream.Remaining();
    AReply.CustomLogoBlock.Clear();
    AReply.CustomLogoBlock.Reserve(logoSize);
    AReply.CustomLogoBlock.CopyFrom(ASourceStream, logoSize);
    AReply.CustomLogoBlock.SetPosition(0);
}

void ReadExamListReply(TMemoryStream&& ASourceStream, TExamListReply& AReply)
{
    ReadExamListReplyLists(ASourceStream, AReply);
    // Taking the stream by rvalue lets MoveRestTo hand the remaining bytes to CustomLogoBlock
    // instead of copying them.
    ASourceStream.MoveRestTo(AReply.CustomLogoBlock);
}

void WriteExamListReply(const TExamListReply& AReply, TStream& ADestStream)
{
    // The exam count goes first as a 32-bit integer. The logo bytes go last and raw, which is why
    // the readers take the logo as the rest of the stream.
    WriteInteger(int32_t(AReply.Exams.size()), ADestStream);
    for (const auto& exam : AReply.Exams)
        exam->SaveToStream(ADestStream);
    AReply.Candidates.SaveToStream(ADestStream);
    AReply.Groups.SaveToStream(ADestStream);
    AReply.Relations.SaveToStream(ADestStream);
    WriteInteger(AReply.ScoreMode, ADestStream);
    WriteBoolean(AReply.AllowAddCandidatesWithoutPassword, ADestStream);
    AReply.Teachers.SaveToStream(ADestStream);
    ADestStream.WriteBuffer(AReply.CustomLogoBlock.Memory(), AReply.CustomLogoBlock.Size());
}

TLaunchReplyHead ReadLaunchReplyHead(TStream& ASourceStream)
{
    TLaunchReplyHead head;
    ReadReplyData([&] {
        head.Code = ReadCardinal(ASourceStream);
        // Only code 0 carries an attempt GUID; with any other code the head ends after the code.
        if (head.Code == 0)
            ReadGUID(ASourceStream, head.AttemptGUID);
    });
    return head;
}

uint32_t ReadResultsReply(TStream& ASourceStream)
{
    uint32_t code = 0;
    ReadReplyData([&] { code = ReadCardinal(ASourceStream); });
    return code;
}

TPasswordReply ReadPasswordReply(TStream& ASourceStream)
{
    TPasswordReply reply;
    ReadReplyData([&] {
        reply.Status = ReadInteger(ASourceStream);
        ReadString(ASourceStream, reply.Message);
    });
    return reply;
}

void ReadLaunchTaggedBlocks(TStream& ASourceStream, TRVStyle& AStyles, TCustomScoreReport& AReport)
{
    ReadReplyData([&] {
        // Each block starts with a string tag, and blocks are read until the stream ends. STYLES
        // is read into a memory stream and loaded into AStyles, and CUSTOM_REPORT loads the report
        // and enables it.
        while (ASourceStream.Position() < ASourceStream.Size()) {
            QString tag;
            ReadString(ASourceStream, tag);
            if (tag == QLatin1String("STYLES")) {
                TMemoryStream block;
                ReadStream(ASourceStream, block);
                LoadRVStyles(AStyles, block);
            } else if (tag == QLatin1String("CUSTOM_REPORT")) {
                AReport.LoadFromStream(ASourceStream);
                AReport.SetEnabled(true);
            } else {
                // A block with an unknown tag is passed over, so the blocks after it are still
                // read.
                SkipBlockChecked(ASourceStream);
            }
        }
    });
}
