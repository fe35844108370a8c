#pragma once

#include "examdoc/ExamListContainer.h"
#include "examdoc/QorFileProperties.h"
#include "examdoc/QorQuestion.h"
#include "examdoc/QorTestlet.h"
#include "platform/Stream.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Exam data for tests, written through the program's own writers.
//
//   QByteArray record = TQuestionBuilder(qtDropAndConnect)
//       .Connector("is part of").Box("Engine", { 5, 5 }).Box("Car", { 100, 5 })
//       .Relationship(0, 1, 0, true, { 60, 20 }).Record();
//
// Nothing is filled in that a test does not ask for: a bare builder gives
// the question with the class's defaults and empty blocks.

// Raw record bytes, one primitive at a time; for records that a writer of
// the program would never produce.
class TRecordBytes
{
public:
    TRecordBytes& Byte(uint8_t value);
    TRecordBytes& Bool(bool value);
    TRecordBytes& Int(int32_t value);
    TRecordBytes& Int64(int64_t value);
    TRecordBytes& Double(double value);
    TRecordBytes& Guid(const TGUID& value);
    TRecordBytes& Str(const QString& text);
    TRecordBytes& EncodedStr(const QString& text);
    // A sized block holding bytes; EncodedBlock scrambles them.
    TRecordBytes& Block(const QByteArray& bytes);
    TRecordBytes& EncodedBlock(const QByteArray& bytes);
    TRecordBytes& Raw(const QByteArray& bytes);

    QByteArray Bytes() const { return FStream.Bytes(); }
    operator QByteArray() const { return Bytes(); }

private:
    TMemoryStream FStream;
};

class TQuestionBuilder
{
public:
    explicit TQuestionBuilder(TQuestionType type);

    TQuestionBuilder& Section(int32_t id);
    TQuestionBuilder& Complexity(int32_t points);
    // The rich-text blocks around the type's own ones; empty blocks unless given.
    TQuestionBuilder& Text(const QByteArray& questionText, const QByteArray& explanation = {});
    TQuestionBuilder& Exhibit(const QString& title, uint8_t pictureKind, const QByteArray& picture);

    // Multiple choice: one block per choice and the letters of the right ones.
    TQuestionBuilder& Choices(const std::vector<QByteArray>& choices, const QString& correctLetters);
    TQuestionBuilder& CaseStudy(const QString& title, const QByteArray& text);
    TQuestionBuilder& NoChoiceReorder();
    TQuestionBuilder& LimitRightChoiceCount();

    // Fill in the blank.
    TQuestionBuilder& Answers(const QStringList& accepted);
    TQuestionBuilder& CaseSensitive();
    TQuestionBuilder& KeepMultipleSpaces();
    TQuestionBuilder& KeepBlanks();

    // Select and place, point and shoot, hot area.
    TQuestionBuilder& Picture(uint8_t imageType, const QByteArray& bytes);
    TQuestionBuilder& MultipleInstances();
    // An object holds itself in the answer; a place holds the item given.
    TQuestionBuilder& Object(int32_t group, const TQuestionRect& rect);
    TQuestionBuilder& Place(int32_t group, const TQuestionRect& rect, int32_t holds = -1);
    TQuestionBuilder& AnswerRect(const TQuestionRect& rect);
    TQuestionBuilder& HotArea(const TQuestionRect& rect, bool correct);

    // Create a tree and build list and reorder.
    TQuestionBuilder& Titles(const QString& source, const QString& target);
    TQuestionBuilder& Node(const QString& caption, int32_t parent = -1, bool acceptsItems = true, int32_t image = 0);
    // Single instance: the node the item belongs under, negative for none.
    TQuestionBuilder& Item(const QString& caption, int32_t node = -1);
    // Multiple instances: the items under each node, in node order.
    TQuestionBuilder& ItemsUnderNodes(const std::vector<TIntArray>& itemsOfNode);
    TQuestionBuilder& Order(const TIntArray& items);
    TQuestionBuilder& ReorderOnly();
    TQuestionBuilder& OrderNotImportant();

    // Drop and connect.
    TQuestionBuilder& Connector(const QString& caption, uint8_t connectorType = 0);
    TQuestionBuilder& Box(const QString& caption, const QPoint& position);
    TQuestionBuilder& Relationship(int32_t box1, int32_t box2, int32_t connector, bool direct, const QPoint& label);
    TQuestionBuilder& BoxSize(int32_t width, int32_t height);
    TQuestionBuilder& ConnectorWindowCaption(const QString& caption);

    std::unique_ptr<TQuestion> Build() const;
    // From the type byte on, as the exam data carries a question.
    QByteArray Record() const;
    // With the leading size field, as version-21 exam files carry it.
    QByteArray SizedRecord() const;

private:
    TQuestionType FType;
    int32_t FSection = -1;
    int32_t FComplexity = 5;
    bool FHasText = false;
    QByteArray FQuestionText;
    QByteArray FExplanation;
    std::vector<TExhibitRecord> FExhibits;
    std::vector<QByteArray> FChoices;
    std::optional<QString> FCorrectLetters;
    std::optional<QString> FCaseStudyTitle;
    QByteArray FCaseStudyText;
    bool FAllowReorder = true;
    bool FLimitRightChoiceCount = false;
    std::optional<QStringList> FAnswers;
    bool FCaseSensitive = false;
    bool FIgnoreMultipleSpaces = true;
    bool FTrimUserResponse = true;
    uint8_t FImageType = 0;
    QByteArray FPicture;
    TDragDropType FDragDropType = dtSingleInstance;
    std::vector<TObjectPlaceRecord> FPlaces;
    TIntArray FPlacement;
    std::optional<TQuestionRect> FAnswerRect;
    std::vector<TQuestionRect> FHotAreas;
    TBoolArray FHotAreaAnswer;
    std::optional<QString> FSourceTitle;
    std::optional<QString> FTargetTitle;
    std::vector<TTreeNodeRecord> FNodes;
    QStringList FItems;
    TIntArray FNodeOfItem;
    std::optional<std::vector<TIntArray>> FItemsOfNode;
    std::optional<TIntArray> FOrder;
    bool FReorderOnly = false;
    bool FOrderIsImportant = true;
    TDropAndConnectObjects FObjects;
    std::vector<TRelationshipRecord> FRelationships;
    std::vector<QPoint> FBoxPositions;
    std::vector<QPoint> FLabelPositions;
    std::optional<std::pair<int32_t, int32_t>> FBoxSize;
    std::optional<QString> FConnectorWindowCaption;
};

class TFilePropertiesBuilder
{
public:
    TFilePropertiesBuilder();

    TFilePropertiesBuilder& CaseStudy();
    TFilePropertiesBuilder& Exam(const QString& number, const QString& title);
    TFilePropertiesBuilder& PassingScore(int32_t score);
    TFilePropertiesBuilder& TimeLimit(int32_t minutes);
    TFilePropertiesBuilder& FileVersion(const QString& version);
    // Local TDateTime values; the Unix forms are derived as a reader would.
    TFilePropertiesBuilder& Created(TDateTime date, TDateTime time);
    TFilePropertiesBuilder& Modified(TDateTime date, TDateTime time);
    // Unix seconds; the local forms are derived as a reader would.
    TFilePropertiesBuilder& CreatedUnix(int64_t date, int64_t time);
    TFilePropertiesBuilder& ModifiedUnix(int64_t date, int64_t time);
    TFilePropertiesBuilder& ShowDescription();
    TFilePropertiesBuilder& Password(const QString& password);
    TFilePropertiesBuilder& Reserved(const QByteArray& bytes);

    TQorFileProperties& Properties() { return *FProperties; }
    QByteArray Record(int layout) const;

private:
    std::unique_ptr<TQorFileProperties> FProperties;
};

class TExamEntryBuilder
{
public:
    TExamEntryBuilder();

    TExamEntryBuilder& CaseStudy();
    TExamEntryBuilder& Title(const QString& title, const QString& comment = {});
    TExamEntryBuilder& Guid(const TGUID& guid);
    TExamEntryBuilder& Settings(int32_t settings);
    TExamEntryBuilder& Inactive();
    TExamEntryBuilder& Mode(TExamMode mode, int32_t examIndex = 0);
    TExamEntryBuilder& SelectedSections(const TIntArray& sections);
    TExamEntryBuilder& Questions(int32_t numberToTake, int32_t totalForStandardExam);
    TExamEntryBuilder& TimeLimit(int32_t minutes);
    TExamEntryBuilder& ExamCount(int32_t count);
    TExamEntryBuilder& Section(int32_t id, const QString& name, int32_t questionCount);
    TExamEntryBuilder& CaseStudyTimeLimits(const TIntArray& minutes);
    TExamEntryBuilder& Groups(TGroupsMode mode, const std::vector<TGUID>& groups = {});
    TExamEntryBuilder& QuestionRange(int32_t first, int32_t last);
    TExamEntryBuilder& AttemptLimit(int32_t count);
    TExamEntryBuilder& FileFacts(uint32_t crc32, TDateTime created, const TMD5Digest& md5);

    TExamListItem& Entry() { return *FEntry; }
    const TExamListItem& Entry() const { return *FEntry; }
    QByteArray Record() const;

private:
    std::unique_ptr<TExamListItem> FEntry;
};

// One case-study page: a text page, or a page with child pages.
struct TPageSpec
{
    QString Caption;
    QByteArray Text;
    std::vector<TPageSpec> Children;
};

class TTestletBuilder
{
public:
    TTestletBuilder();

    TTestletBuilder& TimeLimit(int32_t minutes);
    TTestletBuilder& Title(const QString& title);
    TTestletBuilder& Exhibit(const QString& title, uint8_t pictureKind, const QByteArray& picture);
    TTestletBuilder& Overview(const QByteArray& document);
    TTestletBuilder& Page(const TPageSpec& page);

    std::unique_ptr<TQorTestlet> Build() const;
    // The set record: set type byte 1, then the header.
    QByteArray Record() const;

private:
    int32_t FTimeLimit = TQorQuestionSet::kDefaultTimeLimit;
    std::optional<QString> FTitle;
    std::vector<TExhibitRecord> FExhibits;
    QByteArray FOverview;
    std::vector<TPageSpec> FPages;
};

std::unique_ptr<TCaseStudyPageData> BuildPage(const TPageSpec& page);
// One page record with its subtree.
QByteArray PageRecord(const TPageSpec& page);
// The set record of a plain question set: set type byte 0, the time limit.
QByteArray QuestionSetRecord(int32_t timeLimit);

// The four bytes that, appended to prefix as a little-endian uint32, make
// the CRC-32 of the whole come out as that same value.
uint32_t SelfCheckingCRC32(const QByteArray& prefix);
// Appends the trailer of the version to the file's bytes before it: for 11
// the size - 4, for 21 the size and the self-checking CRC-32.
QByteArray SealExamFile(int version, const QByteArray& body);

// Whole exam files of versions 11 and 21, sealed with their trailer.
//
//   QByteArray file = TExamFileBuilder(21).Section(1, "Basics")
//       .CaseStudyExam("Case").Testlet(TTestletBuilder().Page({ "Facts", "..." }))
//       .Question(TQuestionBuilder(qtFillInTheBlank).Section(1)).Bytes();
//
// Questions go into the last exam, or the last set of a case-study exam.
class TExamFileBuilder
{
public:
    explicit TExamFileBuilder(int version);

    TExamFileBuilder& Properties(const TFilePropertiesBuilder& properties);
    TExamFileBuilder& Styles(const QByteArray& styleData);
    TExamFileBuilder& Description(const QByteArray& document);
    TExamFileBuilder& Section(int32_t id, const QString& title);
    TExamFileBuilder& StandardExam(const QString& title = {});
    TExamFileBuilder& CaseStudyExam(const QString& title = {});
    TExamFileBuilder& QuestionSet(int32_t timeLimit);
    TExamFileBuilder& Testlet(const TTestletBuilder& testlet);
    TExamFileBuilder& Question(const TQuestionBuilder& question);
    // Records as they are, for files that no writer would produce: a whole
    // exam record, a set record (its questions follow as usual), a question
    // record (with its size field in version 21).
    TExamFileBuilder& RawExam(const QByteArray& record);
    TExamFileBuilder& RawBlock(const QByteArray& record);
    TExamFileBuilder& RawQuestion(const QByteArray& record);

    // Everything before the trailer.
    QByteArray Body() const;
    QByteArray Bytes() const;

private:
    struct TBlock
    {
        QByteArray SetRecord;
        std::vector<QByteArray> Questions;
    };
    struct TExam
    {
        std::optional<QByteArray> Raw;
        uint8_t Type = 0;
        QString Title;
        std::vector<QByteArray> Questions;
        std::vector<TBlock> Blocks;
    };

    int FVersion;
    QByteArray FProperties;
    QByteArray FStyles;
    QByteArray FDescription;
    std::vector<std::pair<int32_t, QString>> FSections;
    std::vector<TExam> FExams;
};
