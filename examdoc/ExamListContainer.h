#pragma once

#include "platform/MD5Digest.h"
#include "foundation/QorType.h"
#include "platform/DateTime.h"
#include "platform/Guid.h"
#include "platform/Stream.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The record's int32 as it came: a value beyond these is carried unchanged.
enum TGroupsMode : int32_t { gmAnyCandidate, gmFromAnyGroup, gmFromSpecificGroup };

// The bits of TExamListItem::ExamSettings; bits 13 to 31 are carried as read.
enum TExamSettingsBit : int {
    esRandomizeItemOrder = 0,
    esReorderAnswerChoices = 1,
    esPreviousAllowed = 2,
    esReviewAllowed = 3,
    esCalculatorButton = 4,
    esShowAnswerButton = 5,
    esViewAnswersAfterExam = 6,
    esDescriptionPage = 7,
    esScoreReport = 8,
    esTimer = 9,
    esStoredOnly = 10,
    esHideRealNumbers = 11,
    esPrintingDisabled = 12,
};

// Who may take an exam: any student, a student of any group, or a student of
// one of the listed groups.
class TGroupsModeManager
{
public:
    TGroupsModeManager() = default;

    // Mode, the group list and a reserved block.
    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;
    bool GroupExists(const TGUID& AGUID) const;

    TGroupsMode Mode() const { return FMode; }
    void SetMode(TGroupsMode value) { FMode = value; }
    // An exam whose mode is none of the three cannot be started.
    bool IsKnownMode() const;
    const std::vector<TGUID>& GroupsGUIDList() const { return FGroupsGUIDList; }
    void SetGroupsGUIDList(std::vector<TGUID> value) { FGroupsGUIDList = std::move(value); }

private:
    TGroupsMode FMode = gmAnyCandidate;
    std::vector<TGUID> FGroupsGUIDList;
};

class TSectionItem
{
public:
    TSectionItem() = default;

    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

    int32_t SectionID() const { return FSectionID; }
    void SetSectionID(int32_t value) { FSectionID = value; }
    const QString& SectionName() const { return FSectionName; }
    void SetSectionName(const QString& value) { FSectionName = value; }
    int32_t QuestionCount() const { return FQuestionCount; }
    void SetQuestionCount(int32_t value) { FQuestionCount = value; }

private:
    int32_t FSectionID = 0;
    QString FSectionName;
    int32_t FQuestionCount = 0;
};

class TExamItemGUID
{
public:
    // A fresh random GUID when AGenerateGUID, else the null GUID.
    explicit TExamItemGUID(bool AGenerateGUID);

    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

    const TGUID& GUID() const { return FGUID; }
    void SetGUID(const TGUID& value) { FGUID = value; }

private:
    TGUID FGUID;
};

class TExamItemGUIDManager
{
public:
    TExamItemGUIDManager() = default;

    // Appends the GUIDs read to the list.
    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

    int ItemCount() const { return int(FItems.size()); }
    // Raises ERangeError for an index outside the list.
    const TExamItemGUID& Item(int AIndex) const;
    void Add(const TGUID& AGUID);
    // The last GUID of the list; the null GUID while it is empty.
    TGUID CurrentGUID() const;

private:
    std::vector<std::unique_ptr<TExamItemGUID>> FItems;
};

// One exam as the testing server offers it, with the launch settings of an
// attempt. Its record opens the exam data of the launch reply and goes back
// in the result message; the file type and exam mode bytes go back as they
// came, known values or not.
class TExamListItem
{
public:
    static constexpr int32_t kDefaultExamSettings = 925;

    TExamListItem();

    // One record from the position; lists are appended to.
    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

    // Raises ERangeError for an index outside the list.
    TSectionItem& GetExamSection(int Index) const;
    int SectionsCount() const { return int(FSections.size()); }
    int ExamSectionCount() const { return SectionsCount(); }
    void AddSection(std::unique_ptr<TSectionItem> ASection) { FSections.push_back(std::move(ASection)); }

    int64_t ID() const { return FID; }
    void SetID(int64_t value) { FID = value; }
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& value) { FTitle = value; }
    const QString& Comment() const { return FComment; }
    void SetComment(const QString& value) { FComment = value; }
    TQorFileType QorFileType() const { return FQorFileType; }
    void SetQorFileType(TQorFileType value) { FQorFileType = value; }
    const QStringList& ExamsTitle() const { return FExamsTitle; }
    void SetExamsTitle(const QStringList& value) { FExamsTitle = value; }
    const TMD5Digest& MD5Hash() const { return FMD5Hash; }
    void SetMD5Hash(const TMD5Digest& value) { FMD5Hash = value; }
    TDateTime CreateFileDate() const { return FCreateFileDate; }
    void SetCreateFileDate(TDateTime value) { FCreateFileDate = value; }
    TExamItemGUIDManager& GUIDManager() { return FGUIDManager; }
    const TExamItemGUIDManager& GUIDManager() const { return FGUIDManager; }
    TGUID GUID() const { return FGUIDManager.CurrentGUID(); }
    uint32_t ExamFileCRC32() const { return FExamFileCRC32; }
    void SetExamFileCRC32(uint32_t value) { FExamFileCRC32 = value; }
    bool Active() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    bool AttemptLimit() const { return FAttemptLimit; }
    void SetAttemptLimit(bool value) { FAttemptLimit = value; }
    int32_t AttemptLimitCount() const { return FAttemptLimitCount; }
    void SetAttemptLimitCount(int32_t value) { FAttemptLimitCount = value; }
    int32_t ExamCount() const { return FExamCount; }
    void SetExamCount(int32_t value) { FExamCount = value; }
    int32_t TotalQuestionsForStandartExam() const { return FTotalQuestionsForStandartExam; }
    void SetTotalQuestionsForStandartExam(int32_t value) { FTotalQuestionsForStandartExam = value; }
    int32_t ExamSettings() const { return FExamSettings; }
    void SetExamSettings(int32_t value) { FExamSettings = value; }
    TExamMode ExamMode() const { return FExamMode; }
    void SetExamMode(TExamMode value) { FExamMode = value; }
    int32_t ExamIndex() const { return FExamIndex; }
    void SetExamIndex(int32_t value) { FExamIndex = value; }
    int32_t TimeLimit() const { return FTimeLimit; }
    void SetTimeLimit(int32_t value) { FTimeLimit = value; }
    const TIntArray& SelectedSections() const { return FSelectedSections; }
    void SetSelectedSections(const TIntArray& value) { FSelectedSections = value; }
    int32_t NumberOfQuestions() const { return FNumberOfQuestionsToTake; }
    void SetNumberOfQuestions(int32_t value) { FNumberOfQuestionsToTake = value; }
    const TIntArray& CaseStudyExamTimeLimits() const { return FCaseStudyExamTimeLimits; }
    void SetCaseStudyExamTimeLimits(const TIntArray& value) { FCaseStudyExamTimeLimits = value; }
    int32_t QuestionRange1() const { return FQuestionRange1; }
    void SetQuestionRange1(int32_t value) { FQuestionRange1 = value; }
    int32_t QuestionRange2() const { return FQuestionRange2; }
    void SetQuestionRange2(int32_t value) { FQuestionRange2 = value; }
    TGroupsModeManager& GroupsModeManager() { return FGroupsModeManager; }
    const TGroupsModeManager& GroupsModeManager() const { return FGroupsModeManager; }
    bool DisableShowRealExamAndQuestionNumber() const { return FDisableShowRealExamAndQuestionNumber; }
    void SetDisableShowRealExamAndQuestionNumber(bool value) { FDisableShowRealExamAndQuestionNumber = value; }
    int ImageIndex() const { return FActive ? 6 : 7; }

private:
    int64_t FID = 0;
    QString FTitle;
    QString FComment;
    TQorFileType FQorFileType = qftStandard;
    QStringList FExamsTitle;
    TMD5Digest FMD5Hash {};
    TDateTime FCreateFileDate = 0;
    TExamItemGUIDManager FGUIDManager;
    uint32_t FExamFileCRC32 = 0;
    bool FActive = true;
    bool FAttemptLimit = false;
    int32_t FAttemptLimitCount = 0;
    int32_t FExamCount = 0;
    int32_t FTotalQuestionsForStandartExam = 0;
    std::vector<std::unique_ptr<TSectionItem>> FSections;
    int32_t FExamSettings = kDefaultExamSettings;
    TExamMode FExamMode = emSelectedExam;
    int32_t FExamIndex = 0;
    int32_t FTimeLimit = 0;
    TIntArray FSelectedSections;
    int32_t FNumberOfQuestionsToTake = 0;
    TIntArray FCaseStudyExamTimeLimits;
    int32_t FQuestionRange1 = 0;
    int32_t FQuestionRange2 = 0;
    TGroupsModeManager FGroupsModeManager;
    bool FDisableShowRealExamAndQuestionNumber = false;
};
