#pragma once

#include "examdoc/QorCandidateContainer.h"
#include "foundation/QorType.h"
#include "netclient/QorClientExamList.h"
#include "platform/Guid.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>

class TCustomScoreReport;
class TRVStyle;

// Records that travel to and from the testing server besides the packets
// themselves. Readers raise EQorIncorrectFileFormat for what they cannot read.

// What the candidate dialog chose for a launch.
struct TCandidateSelection
{
    // A group entry was chosen; false for the entry of students in no group.
    bool InGroup = false;
    // Written only when InGroup.
    TGUID GroupGUID;
    TGUID CandidateGUID;
    // The typed password when the dialog asked for one.
    QString Password;
};

// Flag, group GUID when in a group, student GUID, password and an empty
// reserved block.
void WriteCandidateSelection(const TCandidateSelection& ASelection, TStream& ADestStream);
// Reads from the position; a reply-side reader, so a short record is a format error.
TCandidateSelection ReadCandidateSelection(TStream& ASourceStream);

// A student to add, as the new-student dialog gives him.
struct TNewCandidate
{
    // As typed; empty for none.
    QString Password;
    QString Name;
    // Written as an int32; a value beyond the three is kept as read.
    int32_t AddToGroup = DontAddToGroup;
    // AddToNewGroup only.
    QString NewGroupName;
    // AddToExistingGroup only.
    TGUID GroupGUID;
};

// Password, name, group mode, then the new group's name or the existing
// group's GUID as the mode asks.
void WriteNewCandidate(const TNewCandidate& ACandidate, TStream& ADestStream);
// Any other mode ends the record after the mode.
TNewCandidate ReadNewCandidate(TStream& ASourceStream);

// The whole reply to the exam-list request, read into objects of its own so
// that it replaces the client's lists only once all of it has been read.
struct TExamListReply
{
    TClientExamListItems Exams;
    TCandidateContainer Candidates;
    TGroupContainer Groups;
    TCGRelationsContainer Relations;
    int32_t ScoreMode = 0;
    bool AllowAddCandidatesWithoutPassword = false;
    TTeacherContainer Teachers;
    // The logo block: the rest of the reply, since the picture that ends it
    // carries no length; positioned at 0.
    TMemoryStream CustomLogoBlock;
};

// Reads from position 0: exams, students, groups, relations, score mode,
// flag, every teacher, then the logo block. An empty logo block is a format
// error: the block holds at least its flag.
void ReadExamListReply(TStream& ASourceStream, TExamListReply& AReply);
// The same, the logo block taking over the bytes of the source instead of a
// copy of them; the source is left empty once the whole reply has been read,
// and as it was when it cannot be.
void ReadExamListReply(TMemoryStream&& ASourceStream, TExamListReply& AReply);
// The bytes ReadExamListReply reads back to the same reply.
void WriteExamListReply(const TExamListReply& AReply, TStream& ADestStream);

// What a launch reply starts with: the server's code, and with code 0 the
// attempt the exam data that follows belongs to.
struct TLaunchReplyHead
{
    uint32_t Code = 0;
    TGUID AttemptGUID;
};

// From the position; the exam data, if any, follows.
TLaunchReplyHead ReadLaunchReplyHead(TStream& ASourceStream);

// The reply to sending a result: the server's code for it.
uint32_t ReadResultsReply(TStream& ASourceStream);

// The whole reply to a password change: status 0 when the server took the
// new password, and the server's message to show either way.
struct TPasswordReply
{
    int32_t Status = 0;
    QString Message;
};

TPasswordReply ReadPasswordReply(TStream& ASourceStream);

// The tagged blocks that end a launch reply, from the position to the end of
// the stream: a "STYLES" block is appended to AStyles, a "CUSTOM_REPORT"
// folder record fills AReport and enables it, and the sized block of any
// other tag is passed over. A block that cannot be read raises the format
// error, after which AStyles and AReport may hold part of what was read.
void ReadLaunchTaggedBlocks(TStream& ASourceStream, TRVStyle& AStyles, TCustomScoreReport& AReport);
