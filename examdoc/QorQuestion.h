#pragma once

#include "foundation/QorType.h"
#include "foundation/RichViewRoutines.h"
#include "platform/Stream.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One exam question and the record it travels in.
//
// A question is read from exam data in four steps: the type byte, the class
// for it (GetQuestionClass), a new object of that class (Create), then
// SetQuestionType and ReadFromStream. The object keeps its content blocks as
// they came; the typed accessors below decode them on demand. ReadFromStream
// refuses a block that cannot be decoded (a count or length beyond the bytes
// the block holds), so a question that was read decodes without surprises.
// Content that is only inconsistent (a letter beyond the choices, an index
// beyond its list, a count above what a block holds) is kept as stored: the
// index lists come back as stored, and whoever uses an index checks it.

using TQuestionType = uint8_t;

enum : TQuestionType {
    qtMultipleChoiceSingle = 0,
    qtMultipleChoiceMultiple = 1,
    qtSelectAndPlace = 2,
    qtPointAndShoot = 3,
    qtCreateTree = 4,
    qtBuildListAndReorder = 5,
    qtDropAndConnect = 7,
    qtFillInTheBlank = 8,
    qtHotArea = 9,
};

class TQuestion;

// What a Delphi class reference gives: the virtual constructor and the
// class-level skip of one question class.
struct TQuestionClassInfo {
    std::unique_ptr<TQuestion> (*Create)();
    int32_t (*PassDataReading)(TStream& ASourceStream);
};
using TQuestionClass = const TQuestionClassInfo*;

// A rectangle in picture pixels as records store it: four int32 edges.
struct TQuestionRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    friend bool operator==(const TQuestionRect&, const TQuestionRect&) = default;
};

// One exhibit: a titled GIF (kind 0) or JPEG (kind 1) picture file.
struct TExhibitRecord {
    QString Title;
    uint8_t PictureKind = 0;
    QByteArray Picture;

    friend bool operator==(const TExhibitRecord&, const TExhibitRecord&) = default;
};

// The records of an exhibit block that holds count of them (questions and
// testlets share the layout); a block that contradicts its count is a
// format error.
std::vector<TExhibitRecord> ReadExhibitBlock(TMemoryStream& block, int32_t count);
// Replaces the block's content by the records.
void WriteExhibitBlock(const std::vector<TExhibitRecord>& exhibits, TMemoryStream& block);

class TQuestion {
public:
    virtual ~TQuestion();
    TQuestion(const TQuestion&) = delete;
    TQuestion& operator=(const TQuestion&) = delete;

    // Raises EQorUnknownQuestionType for code 6 and codes 10 to 255, bit 7
    // set included.
    static TQuestionClass GetQuestionClass(uint8_t AQuestionType);
    // The skip of the class for a type code: GetQuestionClass, then its
    // PassDataReading.
    static int32_t PassQuestionRecord(uint8_t AQuestionType, TStream& ASourceStream);
    // Passes over fields 3 to 9 of a record and returns its section id.
    static int32_t PassDataReading(TStream& ASourceStream);

    virtual int GetTextBlockCount() const;
    // The bytes WriteToStream writes after the size field.
    virtual int32_t GetQuestionSize() const;
    // Raises EQorUnknownQuestionType for a code that is not of this class.
    virtual void SetQuestionType(TQuestionType AQuestionType);
    TQuestionType QuestionType() const { return FQuestionType; }
    virtual TMemoryStream& GetStreamWithQuestionText();
    TMemoryStream& StreamWithQuestionText() { return GetStreamWithQuestionText(); }

    // Fields 3 to 9; the caller has read the size field and the type byte.
    virtual void ReadFromStream(TStream& ASourceStream);
    // Fields 1 (unless DontWriteQuestionSize) to 9.
    virtual void WriteToStream(TStream& ADestStream);

    bool DontWriteQuestionSize() const { return FDontWriteQuestionSize; }
    void SetDontWriteQuestionSize(bool value) { FDontWriteQuestionSize = value; }
    int32_t SectionID() const { return FSectionID; }
    void SetSectionID(int32_t value) { FSectionID = value; }
    int32_t ComplexityLevel() const { return FComplexityLevel; }
    void SetComplexityLevel(int32_t value) { FComplexityLevel = value; }
    int32_t ExhibitCount() const { return FExhibitCount; }
    void SetExhibitCount(int32_t value) { FExhibitCount = value; }
    bool AnswerDataExists() const { return FAnswerDataExists; }
    void SetAnswerDataExists(bool value) { FAnswerDataExists = value; }
    TMemoryStream& QuestionData() { return FQuestionData; }
    TMemoryStream& CorrectAnswerData() { return FCorrectAnswerData; }
    TMemoryStream& ExhibitData() { return FExhibitData; }
    int32_t RealExamNumber() const { return FRealExamNumber; }
    void SetRealExamNumber(int32_t value) { FRealExamNumber = value; }
    int32_t RealQuestionNumber() const { return FRealQuestionNumber; }
    void SetRealQuestionNumber(int32_t value) { FRealQuestionNumber = value; }

    // The ExhibitCount records of ExhibitData; none while the block is empty.
    std::vector<TExhibitRecord> GetExhibits();
    // Replaces ExhibitData and ExhibitCount.
    void SetExhibits(const std::vector<TExhibitRecord>& exhibits);
    // The rich-text blocks of the text stream, each one RVF document: the
    // question text first and the explanation last.
    std::vector<QByteArray> GetTextBlocks();
    void SetTextBlocks(const std::vector<QByteArray>& blocks);

protected:
    TQuestion();
    // Decodes every block once, so that a block that cannot be decoded is
    // refused when the record is read.
    virtual void CheckContent();
    virtual bool IsOwnQuestionType(TQuestionType AQuestionType) const = 0;

    TQuestionType FQuestionType = 0;

private:
    bool FDontWriteQuestionSize = false;
    int32_t FSectionID = -1;
    int32_t FComplexityLevel = 5;
    int32_t FExhibitCount = 0;
    bool FAnswerDataExists = true;
    TMemoryStream FQuestionData;
    TMemoryStream FCorrectAnswerData;
    TMemoryStream FExhibitData;
    int32_t FRealExamNumber = 0;
    int32_t FRealQuestionNumber = 0;
};

// Types 0 and 1. Choices are named by letters: "A" is the first stored
// choice in CorrectAnswerData, the first shown choice in display letters.
// Only the first 26 choices have a letter; a choice beyond them, or beyond
// ChoiceCount, is never correct.
class TMultipleChoiceQuestion : public TQuestion {
public:
    static constexpr int kChoiceLetterCount = 26;

    TMultipleChoiceQuestion();
    static std::unique_ptr<TQuestion> Create();
    static int32_t PassDataReading(TStream& ASourceStream);
    static const TQuestionClassInfo ClassInfo;

    int GetTextBlockCount() const override;
    int32_t GetQuestionSize() const override;
    void ReadFromStream(TStream& ASourceStream) override;
    void WriteToStream(TStream& ADestStream) override;

    int32_t ChoiceCount() const { return FChoiceCount; }
    void SetChoiceCount(int32_t value) { FChoiceCount = value; }
    bool AllowReorderChoice() const { return FAllowReorderChoice; }
    void SetAllowReorderChoice(bool value) { FAllowReorderChoice = value; }
    bool LimitRightChoiceCount() const { return FLimitRightChoiceCount; }
    void SetLimitRightChoiceCount(bool value) { FLimitRightChoiceCount = value; }
    bool HasCaseStudy() const { return FHasCaseStudy; }
    void SetHasCaseStudy(bool value) { FHasCaseStudy = value; }
    const QString& CaseStudyTitle() const { return FCaseStudyTitle; }
    void SetCaseStudyTitle(const QString& value) { FCaseStudyTitle = value; }

    // The stored letters, the whole block as ANSI text.
    QString CorrectAnswerString();
    void SetCorrectAnswerString(const QString& letters);
    // Whether the stored choice index (from 0) is among the correct ones.
    bool IsChoiceCorrect(int AIndex);
    // The correct answer in display letters, ascending: choiceOrder[i] is
    // the stored number (from 1) of the choice shown at position i. A number
    // outside the choices, and a position without a letter, count as not
    // correct.
    QString CorrectAnswerInDisplayLetters(const TIntArray& choiceOrder);
    // The choices of the text stream in stored order, each marked correct
    // from CorrectAnswerData: at most ChoiceCount, and only as many as the
    // stream holds blocks for after the question text (and case study).
    std::vector<TChoice> GetChoices();

protected:
    bool IsOwnQuestionType(TQuestionType AQuestionType) const override;

private:
    bool IsStoredChoiceCorrect(const QString& stored, int64_t AIndex) const;

    int32_t FChoiceCount = 4;
    bool FAllowReorderChoice = true;
    bool FLimitRightChoiceCount = false;
    bool FHasCaseStudy = false;
    QString FCaseStudyTitle;
};

// Type 8.
class TFillInTheBlankQuestion : public TQuestion {
public:
    TFillInTheBlankQuestion();
    static std::unique_ptr<TQuestion> Create();
    static int32_t PassDataReading(TStream& ASourceStream);
    static const TQuestionClassInfo ClassInfo;

    int32_t GetQuestionSize() const override;
    void ReadFromStream(TStream& ASourceStream) override;
    void WriteToStream(TStream& ADestStream) override;

    int32_t CorrectAnswerCount() const { return FCorrectAnswerCount; }
    void SetCorrectAnswerCount(int32_t value) { FCorrectAnswerCount = value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value) { FCaseSensitive = value; }
    bool IgnoreMultipleSpaces() const { return FIgnoreMultipleSpaces; }
    void SetIgnoreMultipleSpaces(bool value) { FIgnoreMultipleSpaces = value; }
    bool TrimUserResponse() const { return FTrimUserResponse; }
    void SetTrimUserResponse(bool value) { FTrimUserResponse = value; }

    // The accepted answers in stored order: at most CorrectAnswerCount, and
    // only as many as the block holds.
    QStringList GetCorrectAnswers();
    // Replaces CorrectAnswerData and CorrectAnswerCount.
    void SetCorrectAnswers(const QStringList& answers);

protected:
    void CheckContent() override;
    bool IsOwnQuestionType(TQuestionType AQuestionType) const override;

private:
    int32_t FCorrectAnswerCount = 1;
    bool FCaseSensitive = false;
    bool FIgnoreMultipleSpaces = true;
    bool FTrimUserResponse = true;
};

struct TDropConnectorRecord {
    QString Caption;
    // TConnectorType; values above 4 are kept as they are.
    uint8_t ConnectorType = 0;

    friend bool operator==(const TDropConnectorRecord&, const TDropConnectorRecord&) = default;
};

// The connectors and boxes of QuestionData.
struct TDropAndConnectObjects {
    std::vector<TDropConnectorRecord> Connectors;
    QStringList Boxes;

    friend bool operator==(const TDropAndConnectObjects&, const TDropAndConnectObjects&) = default;
};

// One relationship of the correct answer: indexes into the boxes and the
// connectors of QuestionData.
struct TRelationshipRecord {
    int32_t Box1 = 0;
    int32_t Box2 = 0;
    int32_t Connector = 0;
    bool Direct = false;

    friend bool operator==(const TRelationshipRecord&, const TRelationshipRecord&) = default;
};

// AnswerStateDataStream: where the boxes and the relationship labels stand
// in the correct diagram.
struct TDiagramPositions {
    std::vector<QPoint> Boxes;
    std::vector<QPoint> Labels;

    friend bool operator==(const TDiagramPositions&, const TDiagramPositions&) = default;
};

// Type 7.
class TDropAndConnectQuestion : public TQuestion {
public:
    TDropAndConnectQuestion();
    static std::unique_ptr<TQuestion> Create();
    static int32_t PassDataReading(TStream& ASourceStream);
    static const TQuestionClassInfo ClassInfo;

    int32_t GetQuestionSize() const override;
    TMemoryStream& GetStreamWithQuestionText() override;
    void ReadFromStream(TStream& ASourceStream) override;
    void WriteToStream(TStream& ADestStream) override;

    const QString& ConnectorWindowCaption() const { return FConnectorWindowCaption; }
    void SetConnectorWindowCaption(const QString& value) { FConnectorWindowCaption = value; }
    int32_t BoxWidth() const { return FBoxWidth; }
    void SetBoxWidth(int32_t value) { FBoxWidth = value; }
    int32_t BoxHeight() const { return FBoxHeight; }
    void SetBoxHeight(int32_t value) { FBoxHeight = value; }
    TMemoryStream& QuestionTextStream() { return FQuestionTextStream; }
    TMemoryStream& AnswerStateDataStream() { return FAnswerStateDataStream; }

    TDropAndConnectObjects GetObjects();
    void SetObjects(const TDropAndConnectObjects& objects);
    // Box and connector indexes as stored.
    std::vector<TRelationshipRecord> GetCorrectRelationships();
    void SetCorrectRelationships(const std::vector<TRelationshipRecord>& relationships);
    // One position per box, then one per relationship of the correct
    // answer, as far as the block holds them.
    TDiagramPositions GetAnswerState();
    // The same for a caller that holds the objects and the correct answer
    // already, their counts given, so that neither is read again.
    TDiagramPositions GetAnswerState(size_t boxCount, size_t labelCount);
    void SetAnswerState(const TDiagramPositions& positions);

protected:
    void CheckContent() override;
    bool IsOwnQuestionType(TQuestionType AQuestionType) const override;

private:
    QString FConnectorWindowCaption;
    int32_t FBoxWidth = 90;
    int32_t FBoxHeight = 70;
    TMemoryStream FQuestionTextStream;
    TMemoryStream FAnswerStateDataStream;
};

// An item of a select-and-place picture.
struct TObjectPlaceRecord {
    static constexpr uint8_t kObject = 1;
    static constexpr uint8_t kPlace = 2;

    uint8_t Kind = kObject;
    int32_t GroupIndex = 0;
    TQuestionRect Rect;

    friend bool operator==(const TObjectPlaceRecord&, const TObjectPlaceRecord&) = default;
};

// Types 2, 3 and 9.
class TImageQuestion : public TQuestion {
public:
    TImageQuestion();
    static std::unique_ptr<TQuestion> Create();
    static int32_t PassDataReading(TStream& ASourceStream);
    static const TQuestionClassInfo ClassInfo;

    int32_t GetQuestionSize() const override;
    TMemoryStream& GetStreamWithQuestionText() override;
    void ReadFromStream(TStream& ASourceStream) override;
    void WriteToStream(TStream& ADestStream) override;

    // 1 GIF, 2 JPEG; other values show no picture.
    uint8_t ImageType() const { return FImageType; }
    void SetImageType(uint8_t value) { FImageType = value; }
    // Select and place only; the other types carry the byte as stored.
    TDragDropType DragDropType() const { return FDragDropType; }
    void SetDragDropType(TDragDropType value) { FDragDropType = value; }
    TMemoryStream& QuestionTextStream() { return FQuestionTextStream; }
    TMemoryStream& BackgroundImage() { return FBackgroundImage; }

    // Select and place: the objects and places, and per item the index of
    // the item it holds in the correct answer, -1 for none (as stored).
    std::vector<TObjectPlaceRecord> GetObjectPlaces();
    void SetObjectPlaces(const std::vector<TObjectPlaceRecord>& items);
    TIntArray GetPlacementAnswer();
    void SetPlacementAnswer(const TIntArray& placement);
    // Point and shoot: the answer rectangle; none while the block is empty.
    std::optional<TQuestionRect> GetAnswerRect();
    void SetAnswerRect(const TQuestionRect& rect);
    // Hot area: the areas, and per area whether it belongs to the answer
    // (as stored, so possibly more or fewer than the areas).
    std::vector<TQuestionRect> GetHotAreas();
    void SetHotAreas(const std::vector<TQuestionRect>& areas);
    TBoolArray GetHotAreaAnswer();
    void SetHotAreaAnswer(const TBoolArray& answer);

protected:
    void CheckContent() override;
    bool IsOwnQuestionType(TQuestionType AQuestionType) const override;

private:
    uint8_t FImageType = 0;
    TDragDropType FDragDropType = dtSingleInstance;
    TMemoryStream FQuestionTextStream;
    TMemoryStream FBackgroundImage;
};

// A node of the structure a create-a-tree answer is built in.
struct TTreeNodeRecord {
    QString Caption;
    int32_t ImageIndex = 0;
    bool AcceptsItems = true;
    // Negative for a top-level node; a parent comes before its children
    // (as stored: an index that breaks this is kept).
    int32_t ParentIndex = -1;

    friend bool operator==(const TTreeNodeRecord&, const TTreeNodeRecord&) = default;
};

// Types 4 and 5.
class TTreeQuestion : public TQuestion {
public:
    TTreeQuestion();
    static std::unique_ptr<TQuestion> Create();
    static int32_t PassDataReading(TStream& ASourceStream);
    static const TQuestionClassInfo ClassInfo;

    int32_t GetQuestionSize() const override;
    void SetQuestionType(TQuestionType AQuestionType) override;
    TMemoryStream& GetStreamWithQuestionText() override;
    void ReadFromStream(TStream& ASourceStream) override;
    void WriteToStream(TStream& ADestStream) override;

    const QString& SourceTitle() const { return FSourceTitle; }
    void SetSourceTitle(const QString& value) { FSourceTitle = value; }
    const QString& TargetTitle() const { return FTargetTitle; }
    void SetTargetTitle(const QString& value) { FTargetTitle = value; }
    // Create a tree only; build list and reorder carries the byte as stored.
    TDragDropType DragDropType() const { return FDragDropType; }
    void SetDragDropType(TDragDropType value) { FDragDropType = value; }
    bool OrderIsImportant() const { return FOrderIsImportant; }
    void SetOrderIsImportant(bool value) { FOrderIsImportant = value; }
    bool ReorderOnly() const { return FReorderOnly; }
    void SetReorderOnly(bool value) { FReorderOnly = value; }
    TMemoryStream& QuestionTextStream() { return FQuestionTextStream; }

    // Create a tree only.
    std::vector<TTreeNodeRecord> GetStructureNodes();
    QStringList GetAnswerItems();
    // Nodes are written only for create a tree.
    void SetTreeData(const std::vector<TTreeNodeRecord>& nodes, const QStringList& items);
    // The answers below give indexes as stored.
    // Create a tree with dtSingleInstance: per answer item the node it
    // belongs under, negative for none.
    TIntArray GetItemNodeAnswer();
    void SetItemNodeAnswer(const TIntArray& nodeOfItem);
    // Create a tree with dtMultiplyInstance: per node the items under it.
    std::vector<TIntArray> GetNodeItemsAnswer();
    void SetNodeItemsAnswer(const std::vector<TIntArray>& itemsOfNode);
    // Build list and reorder: the items in the correct order.
    TIntArray GetOrderAnswer();
    void SetOrderAnswer(const TIntArray& order);

protected:
    void CheckContent() override;
    bool IsOwnQuestionType(TQuestionType AQuestionType) const override;

private:
    QString FSourceTitle;
    QString FTargetTitle;
    TDragDropType FDragDropType = dtSingleInstance;
    bool FOrderIsImportant = true;
    bool FReorderOnly = false;
    TMemoryStream FQuestionTextStream;
};
