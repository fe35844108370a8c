/*
 * Builds exam files and their records for tests by filling the program's own document objects and
 * letting them write themselves. TRecordBytes appends primitive values to a memory stream in call
 * order. The question, file-properties, exam-entry and testlet builders collect settings through
 * chained calls and turn them into objects whose stream output is the record. TExamFileBuilder
 * gathers those records into exams and blocks, lays out the body in file order and seals it with a
 * length and, except at version 11, a CRC-32 that matches the sealed file's own CRC. A case-study
 * question needs a case-study exam and then a block before it, so those calls must come first.
 */
#include "ExamDataBuilder.h"

#include "examdoc/QorSectionCollection.h"
#include "foundation/CRC32Fast.h"
#include "foundation/QorStream.h"

#include <stdexcept>

// TRecordBytes

TRecordBytes& TRecordBytes::Byte(uint8_t value)
{
    // Each TRecordBytes writer appends at the stream's current position and returns the builder,
    // so chained calls give the bytes in the order they were called.
    WriteByte(value, FStream);
    return *this;
}

TRecordBytes& TRecordBytes::Bool(bool value)
{
    WriteBoolean(value, FStream);
    return *this;
}

TRecordBytes& TRecordBytes::Int(int32_t value)
{
    WriteInteger(value, FStream);
    return *this;
}

TRecordBytes& TRecordBytes::Int64(int64_t value)
{
    WriteInt64(value, FStream);
    return *this;
}

TRecordBytes& TRecordBytes::Double(double value)
{
    WriteDouble(value, FStream);
    return *this;
}

TRecordBytes& TRecordBytes::Guid(const TGUID& value)
{
    WriteGUID(value, FStream);
    return *this;
}

TRecordBytes& TRecordBytes::Str(const QString& text)
{
    WriteString(text, FStream);
    return *this;
}

TRecordBytes& TRecordBytes::EncodedStr(const QString& text)
{
    WriteStringEncoded(text, FStream);
    return *this;
}

// The bytes are wrapped in a temporary memory stream because WriteStream takes a stream as its
// source. EncodedBlock differs only in using the encoded writer.
TRecordBytes& TRecordBytes::Block(const QByteArray& bytes)
{
    TMemoryStream source(bytes);
    WriteStream(source, FStream);
    return *this;
}

TRecordBytes& TRecordBytes::EncodedBlock(const QByteArray& bytes)
{
    TMemoryStream source(bytes);
    WriteStreamEncoded(source, FStream);
    return *this;
}

// Appends the bytes as they are, with no length or encoding, for records that are already in their
// final form.
TRecordBytes& TRecordBytes::Raw(const QByteArray& bytes)
{
    FStream.WriteBuffer(bytes.constData(), bytes.size());
    return *this;
}

// TQuestionBuilder

TQuestionBuilder::TQuestionBuilder(TQuestionType type)
    : FType(type)
{
}

TQuestionBuilder& TQuestionBuilder::Section(int32_t id)
{
    FSection = id;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Complexity(int32_t points)
{
    FComplexity = points;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Text(const QByteArray& questionText, const QByteArray& explanation)
{
    // Text, Choices and CaseStudy all set FHasText. A question given only choices or a case study
    // still gets empty question-text and explanation blocks from Build.
    FHasText = true;
    FQuestionText = questionText;
    FExplanation = explanation;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Exhibit(const QString& title, uint8_t pictureKind, const QByteArray& picture)
{
    // Exhibits accumulate in call order and are passed to the question only if there is at least
    // one.
    FExhibits.push_back({ title, pictureKind, picture });
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Choices(const std::vector<QByteArray>& choices, const QString& correctLetters)
{
    FHasText = true;
    FChoices = choices;
    // Kept optional, so the correct-answer string is set only when Choices was called.
    FCorrectLetters = correctLetters;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::CaseStudy(const QString& title, const QByteArray& text)
{
    FHasText = true;
    FCaseStudyTitle = title;
    FCaseStudyText = text;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::NoChoiceReorder()
{
    FAllowReorder = false;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::LimitRightChoiceCount()
{
    FLimitRightChoiceCount = true;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Answers(const QStringList& accepted)
{
    FAnswers = accepted;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::CaseSensitive()
{
    FCaseSensitive = true;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::KeepMultipleSpaces()
{
    FIgnoreMultipleSpaces = false;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::KeepBlanks()
{
    FTrimUserResponse = false;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Picture(uint8_t imageType, const QByteArray& bytes)
{
    FImageType = imageType;
    FPicture = bytes;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::MultipleInstances()
{
    FDragDropType = dtMultiplyInstance;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Object(int32_t group, const TQuestionRect& rect)
{
    // An object's placement answer is its own index in FPlaces. Both vectors grow together, so
    // FPlacement[i] belongs to FPlaces[i]: Object(g, r) then Place(g, r2, 0) gives placements 0
    // and 0, the place holding the first object.
    FPlacement.push_back(int32_t(FPlaces.size()));
    FPlaces.push_back({ TObjectPlaceRecord::kObject, group, rect });
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Place(int32_t group, const TQuestionRect& rect, int32_t holds)
{
    // holds is the FPlaces index of the object that belongs in this place.
    FPlacement.push_back(holds);
    FPlaces.push_back({ TObjectPlaceRecord::kPlace, group, rect });
    return *this;
}

TQuestionBuilder& TQuestionBuilder::AnswerRect(const TQuestionRect& rect)
{
    FAnswerRect = rect;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::HotArea(const TQuestionRect& rect, bool correct)
{
    // Rectangles and correctness flags grow in step, one flag per hot area.
    FHotAreas.push_back(rect);
    FHotAreaAnswer.push_back(correct);
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Titles(const QString& source, const QString& target)
{
    FSourceTitle = source;
    FTargetTitle = target;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Node(const QString& caption, int32_t parent, bool acceptsItems, int32_t image)
{
    FNodes.push_back({ caption, image, acceptsItems, parent });
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Item(const QString& caption, int32_t node)
{
    // FItems and FNodeOfItem grow in step. FNodeOfItem becomes the answer only for qtCreateTree
    // when neither Order nor ItemsUnderNodes was called.
    FItems.append(caption);
    FNodeOfItem.push_back(node);
    return *this;
}

TQuestionBuilder& TQuestionBuilder::ItemsUnderNodes(const std::vector<TIntArray>& itemsOfNode)
{
    // Also switches the drag type to dtMultiplyInstance, as MultipleInstances does.
    FDragDropType = dtMultiplyInstance;
    FItemsOfNode = itemsOfNode;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Order(const TIntArray& items)
{
    FOrder = items;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::ReorderOnly()
{
    FReorderOnly = true;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::OrderNotImportant()
{
    FOrderIsImportant = false;
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Connector(const QString& caption, uint8_t connectorType)
{
    FObjects.Connectors.push_back({ caption, connectorType });
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Box(const QString& caption, const QPoint& position)
{
    FObjects.Boxes.append(caption);
    // Box positions here and label positions from Relationship become the diagram's answer state
    // in Build, one per box and one per relationship.
    FBoxPositions.push_back(position);
    return *this;
}

TQuestionBuilder& TQuestionBuilder::Relationship(int32_t box1, int32_t box2, int32_t connector, bool direct,
                                                 const QPoint& label)
{
    FRelationships.push_back({ box1, box2, connector, direct });
    FLabelPositions.push_back(label);
    return *this;
}

TQuestionBuilder& TQuestionBuilder::BoxSize(int32_t width, int32_t height)
{
    FBoxSize = { width, height };
    return *this;
}

TQuestionBuilder& TQuestionBuilder::ConnectorWindowCaption(const QString& caption)
{
    FConnectorWindowCaption = caption;
    return *this;
}

std::unique_ptr<TQuestion> TQuestionBuilder::Build() const
{
    // The concrete class comes from the question class registered for FType. After the common
    // fields, only the first dynamic_cast branch that matches it applies its settings; settings
    // meant for other question types are dropped.
    std::unique_ptr<TQuestion> question = TQuestion::GetQuestionClass(FType)->Create();
    question->SetQuestionType(FType);
    question->SetSectionID(FSection);
    question->SetComplexityLevel(FComplexity);
    if (!FExhibits.empty())
        question->SetExhibits(FExhibits);

    if (FHasText) {
        // Text blocks go in a fixed order: question text, case-study text if a title was given,
        // each choice, then the explanation. Three choices with a case study give six blocks.
        std::vector<QByteArray> blocks { FQuestionText };
        if (FCaseStudyTitle)
            blocks.push_back(FCaseStudyText);
        blocks.insert(blocks.end(), FChoices.begin(), FChoices.end());
        blocks.push_back(FExplanation);
        question->SetTextBlocks(blocks);
    }

    if (auto* choice = dynamic_cast<TMultipleChoiceQuestion*>(question.get())) {
        // The choice count is set only when text blocks were written, so it always equals the
        // number of choice blocks.
        if (FHasText)
            choice->SetChoiceCount(int32_t(FChoices.size()));
        if (FCorrectLetters)
            choice->SetCorrectAnswerString(*FCorrectLetters);
        if (FCaseStudyTitle) {
            choice->SetHasCaseStudy(true);
            choice->SetCaseStudyTitle(*FCaseStudyTitle);
        }
        choice->SetAllowReorderChoice(FAllowReorder);
        choice->SetLimitRightChoiceCount(FLimitRightChoiceCount);
    } else if (auto* blank = dynamic_cast<TFillInTheBlankQuestion*>(question.get())) {
        if (FAnswers)
            blank->SetCorrectAnswers(*FAnswers);
        blank->SetCaseSensitive(FCaseSensitive);
        blank->SetIgnoreMultipleSpaces(FIgnoreMultipleSpaces);
        blank->SetTrimUserResponse(FTrimUserResponse);
    } else if (auto* image = dynamic_cast<TImageQuestion*>(question.get())) {
        image->SetImageType(FImageType);
        image->SetDragDropType(FDragDropType);
        // An empty picture leaves the background image as the new question has it.
        if (!FPicture.isEmpty()) {
            TMemoryStream picture(FPicture);
            image->BackgroundImage().LoadFromStream(picture);
        }
        // Places and placement answers are set together, and only when at least one Object or
        // Place was added.
        if (!FPlaces.empty()) {
            image->SetObjectPlaces(FPlaces);
            image->SetPlacementAnswer(FPlacement);
        }
        if (FAnswerRect)
            image->SetAnswerRect(*FAnswerRect);
        if (!FHotAreas.empty()) {
            image->SetHotAreas(FHotAreas);
            image->SetHotAreaAnswer(FHotAreaAnswer);
        }
    } else if (auto* tree = dynamic_cast<TTreeQuestion*>(question.get())) {
        tree->SetDragDropType(FDragDropType);
        if (FSourceTitle)
            tree->SetSourceTitle(*FSourceTitle);
        if (FTargetTitle)
            tree->SetTargetTitle(*FTargetTitle);
        tree->SetReorderOnly(FReorderOnly);
        tree->SetOrderIsImportant(FOrderIsImportant);
        if (!FNodes.empty() || !FItems.isEmpty())
            tree->SetTreeData(FNodes, FItems);
        // Only one tree answer is set. An explicit order wins, then the item lists per node, then,
        // for qtCreateTree with items, the node of each item.
        if (FOrder)
            tree->SetOrderAnswer(*FOrder);
        else if (FItemsOfNode)
            tree->SetNodeItemsAnswer(*FItemsOfNode);
        else if (FType == qtCreateTree && !FItems.isEmpty())
            tree->SetItemNodeAnswer(FNodeOfItem);
    } else if (auto* diagram = dynamic_cast<TDropAndConnectQuestion*>(question.get())) {
        // Objects, relationships and the answer state are set together only if a connector or box
        // was added. Relationships with no boxes or connectors are not written.
        if (!FObjects.Connectors.empty() || !FObjects.Boxes.isEmpty()) {
            diagram->SetObjects(FObjects);
            diagram->SetCorrectRelationships(FRelationships);
            diagram->SetAnswerState({ FBoxPositions, FLabelPositions });
        }
        if (FBoxSize) {
            diagram->SetBoxWidth(FBoxSize->first);
            diagram->SetBoxHeight(FBoxSize->second);
        }
        if (FConnectorWindowCaption)
            diagram->SetConnectorWindowCaption(*FConnectorWindowCaption);
    }
    return question;
}

QByteArray TQuestionBuilder::Record() const
{
    // Builds a fresh question on each call and turns off the size field before writing.
    // SizedRecord writes the same question but leaves that setting as the new question has it.
    std::unique_ptr<TQuestion> question = Build();
    question->SetDontWriteQuestionSize(true);
    TMemoryStream stream;
    question->WriteToStream(stream);
    return stream.Bytes();
}

QByteArray TQuestionBuilder::SizedRecord() const
{
    std::unique_ptr<TQuestion> question = Build();
    TMemoryStream stream;
    question->WriteToStream(stream);
    return stream.Bytes();
}

// TFilePropertiesBuilder

TFilePropertiesBuilder::TFilePropertiesBuilder()
    : FProperties(std::make_unique<TQorFileProperties>())
{
}

TFilePropertiesBuilder& TFilePropertiesBuilder::CaseStudy()
{
    FProperties->SetFileType(qftCaseStudy);
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::Exam(const QString& number, const QString& title)
{
    FProperties->SetExamNumber(number);
    FProperties->SetExamTitle(title);
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::PassingScore(int32_t score)
{
    FProperties->SetPassingScore(score);
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::TimeLimit(int32_t minutes)
{
    FProperties->SetTimeLimit(minutes);
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::FileVersion(const QString& version)
{
    FProperties->SetFileVersion(version);
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::Created(TDateTime date, TDateTime time)
{
    // Both the TDateTime values and their Unix forms are stored, so the two agree. CreatedUnix and
    // ModifiedUnix convert in the other direction.
    FProperties->SetCreatedDate(date);
    FProperties->SetCreatedTime(time);
    FProperties->SetCreatedDateUnix(UnixFromLocalDateTime(date));
    FProperties->SetCreatedTimeUnix(UnixFromLocalDateTime(time));
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::Modified(TDateTime date, TDateTime time)
{
    FProperties->SetModifiedDate(date);
    FProperties->SetModifiedTime(time);
    FProperties->SetModifiedDateUnix(UnixFromLocalDateTime(date));
    FProperties->SetModifiedTimeUnix(UnixFromLocalDateTime(time));
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::CreatedUnix(int64_t date, int64_t time)
{
    FProperties->SetCreatedDateUnix(date);
    FProperties->SetCreatedTimeUnix(time);
    FProperties->SetCreatedDate(LocalDateTimeFromUnix(date));
    FProperties->SetCreatedTime(LocalDateTimeFromUnix(time));
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::ModifiedUnix(int64_t date, int64_t time)
{
    FProperties->SetModifiedDateUnix(date);
    FProperties->SetModifiedTimeUnix(time);
    FProperties->SetModifiedDate(LocalDateTimeFromUnix(date));
    FProperties->SetModifiedTime(LocalDateTimeFromUnix(time));
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::ShowDescription()
{
    FProperties->SetShowDescription(true);
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::Password(const QString& password)
{
    // Setting a password also turns on its use flag.
    FProperties->SetUsePassword(true);
    FProperties->SetPassword(password);
    return *this;
}

TFilePropertiesBuilder& TFilePropertiesBuilder::Reserved(const QByteArray& bytes)
{
    // The reserved stream is cleared first, so a later call replaces the bytes instead of
    // appending them.
    FProperties->ReservedBlockStream().Clear();
    FProperties->ReservedBlockStream().WriteBuffer(bytes.constData(), bytes.size());
    return *this;
}

QByteArray TFilePropertiesBuilder::Record(int layout) const
{
    TMemoryStream stream;
    // layout chooses how the properties are written. TExamFileBuilder passes its file version
    // here.
    FProperties->WriteToStream(stream, layout);
    return stream.Bytes();
}

// TExamEntryBuilder

TExamEntryBuilder::TExamEntryBuilder()
    : FEntry(std::make_unique<TExamListItem>())
{
}

TExamEntryBuilder& TExamEntryBuilder::CaseStudy()
{
    FEntry->SetQorFileType(qftCaseStudy);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::Title(const QString& title, const QString& comment)
{
    FEntry->SetTitle(title);
    FEntry->SetComment(comment);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::Guid(const TGUID& guid)
{
    // Each call adds one more GUID to the entry's manager; earlier ones stay.
    FEntry->GUIDManager().Add(guid);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::Settings(int32_t settings)
{
    FEntry->SetExamSettings(settings);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::Inactive()
{
    FEntry->SetActive(false);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::Mode(TExamMode mode, int32_t examIndex)
{
    FEntry->SetExamMode(mode);
    FEntry->SetExamIndex(examIndex);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::SelectedSections(const TIntArray& sections)
{
    FEntry->SetSelectedSections(sections);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::Questions(int32_t numberToTake, int32_t totalForStandardExam)
{
    FEntry->SetNumberOfQuestions(numberToTake);
    FEntry->SetTotalQuestionsForStandartExam(totalForStandardExam);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::TimeLimit(int32_t minutes)
{
    FEntry->SetTimeLimit(minutes);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::ExamCount(int32_t count)
{
    FEntry->SetExamCount(count);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::Section(int32_t id, const QString& name, int32_t questionCount)
{
    // Sections are appended in call order, and the entry takes ownership of each one.
    auto section = std::make_unique<TSectionItem>();
    section->SetSectionID(id);
    section->SetSectionName(name);
    section->SetQuestionCount(questionCount);
    FEntry->AddSection(std::move(section));
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::CaseStudyTimeLimits(const TIntArray& minutes)
{
    FEntry->SetCaseStudyExamTimeLimits(minutes);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::Groups(TGroupsMode mode, const std::vector<TGUID>& groups)
{
    FEntry->GroupsModeManager().SetMode(mode);
    FEntry->GroupsModeManager().SetGroupsGUIDList(groups);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::QuestionRange(int32_t first, int32_t last)
{
    FEntry->SetQuestionRange1(first);
    FEntry->SetQuestionRange2(last);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::AttemptLimit(int32_t count)
{
    // The attempt limit is switched on along with its count.
    FEntry->SetAttemptLimit(true);
    FEntry->SetAttemptLimitCount(count);
    return *this;
}

TExamEntryBuilder& TExamEntryBuilder::FileFacts(uint32_t crc32, TDateTime created, const TMD5Digest& md5)
{
    FEntry->SetExamFileCRC32(crc32);
    FEntry->SetCreateFileDate(created);
    FEntry->SetMD5Hash(md5);
    return *this;
}

QByteArray TExamEntryBuilder::Record() const
{
    TMemoryStream stream;
    FEntry->SaveToStream(stream);
    return stream.Bytes();
}

// TTestletBuilder

TTestletBuilder::TTestletBuilder() = default;

TTestletBuilder& TTestletBuilder::TimeLimit(int32_t minutes)
{
    FTimeLimit = minutes;
    return *this;
}

TTestletBuilder& TTestletBuilder::Title(const QString& title)
{
    FTitle = title;
    return *this;
}

TTestletBuilder& TTestletBuilder::Exhibit(const QString& title, uint8_t pictureKind, const QByteArray& picture)
{
    FExhibits.push_back({ title, pictureKind, picture });
    return *this;
}

TTestletBuilder& TTestletBuilder::Overview(const QByteArray& document)
{
    FOverview = document;
    return *this;
}

TTestletBuilder& TTestletBuilder::Page(const TPageSpec& page)
{
    FPages.push_back(page);
    return *this;
}

std::unique_ptr<TQorTestlet> TTestletBuilder::Build() const
{
    auto testlet = std::make_unique<TQorTestlet>();
    testlet->SetTimeLimit(FTimeLimit);
    if (FTitle)
        testlet->SetTitle(*FTitle);
    if (!FExhibits.empty())
        testlet->SetExhibits(FExhibits);
    // The overview stream is always written, and is empty if Overview was never called. Pages
    // follow in call order.
    testlet->OverviewTextStream().WriteBuffer(FOverview.constData(), FOverview.size());
    for (const TPageSpec& page : FPages)
        testlet->AddPageData(BuildPage(page));
    return testlet;
}

QByteArray TTestletBuilder::Record() const
{
    TMemoryStream stream;
    Build()->WriteToStream(stream);
    return stream.Bytes();
}

std::unique_ptr<TCaseStudyPageData> BuildPage(const TPageSpec& page)
{
    // Recursive: each child spec becomes an item of its parent page, to any depth, in the order
    // given.
    auto data = std::make_unique<TCaseStudyPageData>();
    data->SetCaption(page.Caption);
    data->PageTextStream().WriteBuffer(page.Text.constData(), page.Text.size());
    for (const TPageSpec& child : page.Children)
        data->AddItem(BuildPage(child));
    return data;
}

QByteArray PageRecord(const TPageSpec& page)
{
    TMemoryStream stream;
    BuildPage(page)->WriteToStream(stream);
    return stream.Bytes();
}

QByteArray QuestionSetRecord(int32_t timeLimit)
{
    // A question set with only its time limit; its questions are written after this record by
    // TExamFileBuilder::Body.
    TQorQuestionSet set;
    set.SetTimeLimit(timeLimit);
    TMemoryStream stream;
    set.WriteToStream(stream);
    return stream.Bytes();
}

// CRC-32 is affine in the bits of the last four bytes: f(x) = A x + f(0).
// The wanted x solves (A + I) x = f(0), by elimination over GF(2); A + I is
// invertible for the CRC-32 polynomial, so the solution always exists.
uint32_t SelfCheckingCRC32(const QByteArray& prefix)
{
    // Runs the register over the prefix from the usual 0xFFFFFFFF start without completing it, so
    // that every candidate tail can continue from the same state.
    const uint32_t prefixRegister
        = UpdateCRC32(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(prefix.constData()), prefix.size());
    // The complete CRC of the prefix followed by the four bytes of value, lowest byte first.
    const auto crcWith = [prefixRegister](uint32_t value) {
        const uint8_t bytes[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
        return CompleteCRC32(UpdateCRC32(prefixRegister, bytes, 4));
    };
    // f(0), the constant part of the affine map.
    const uint32_t constant = crcWith(0);

    struct TPivot
    {
        uint32_t Value = 0;
        uint32_t Combination = 0;
    };
    // pivots[b] holds a reduced column whose highest set bit is b, and Combination records which
    // unit inputs XOR to that column. A Value of 0 marks an empty slot.
    TPivot pivots[32];
    // Clears set bits from the top down with any pivot that has that bit, applying the same XOR to
    // the combination so it keeps tracking the inputs.
    const auto reduce = [&pivots](TPivot entry) {
        for (int bit = 31; bit >= 0; --bit)
            if ((entry.Value >> bit & 1) && pivots[bit].Value) {
                entry.Value ^= pivots[bit].Value;
                entry.Combination ^= pivots[bit].Combination;
            }
        return entry;
    };
    for (int i = 0; i < 32; ++i) {
        const uint32_t unit = uint32_t(1) << i;
        // Column i of A + I: f(e_i) xor f(0) gives A e_i, and xor e_i adds the identity.
        const TPivot column = reduce({ crcWith(unit) ^ constant ^ unit, unit });
        // A column that reduces to zero depends on earlier pivots and adds nothing.
        if (!column.Value)
            continue;
        int top = 31;
        while (!(column.Value >> top & 1))
            --top;
        pivots[top] = column;
    }
    // When f(0) reduces to zero, it is the XOR of pivot columns, and the XOR of their combinations
    // is the x with (A + I) x = f(0). That means f(x) = x: appending x gives a CRC equal to x.
    const TPivot solution = reduce({ constant, 0 });
    if (solution.Value)
        throw std::logic_error("no self-checking CRC-32");
    return solution.Combination;
}

QByteArray SealExamFile(int version, const QByteArray& body)
{
    TRecordBytes file;
    file.Raw(body);
    // At version 11 the body is followed only by its size, with no CRC.
    if (version == 11) {
        file.Int(int32_t(body.size()));
        return file;
    }
    // The size counts the size field and the CRC as well: a 100-byte body is written with 108, and
    // the sealed result is 108 bytes.
    file.Int(int32_t(body.size() + 8));
    const QByteArray withSize = file;
    // The CRC covers the body and the size field together.
    const uint32_t crc = SelfCheckingCRC32(withSize);
    TMemoryStream sealed(withSize);
    // Seeks to the end, so the CRC goes after the existing bytes instead of over them.
    sealed.Seek(0, TSeekOrigin::soEnd);
    WriteCardinal(crc, sealed);
    return sealed.Bytes();
}

// TExamFileBuilder

TExamFileBuilder::TExamFileBuilder(int version)
    : FVersion(version)
    , FProperties(TFilePropertiesBuilder().Record(version))
{
    // Default styles are two zero int32 values; Body writes them as an encoded block unless Styles
    // replaces them.
    TRecordBytes emptyStyles;
    emptyStyles.Int(0).Int(0);
    FStyles = emptyStyles;
}

TExamFileBuilder& TExamFileBuilder::Properties(const TFilePropertiesBuilder& properties)
{
    // The properties are recorded at call time with the file's version, so later changes to that
    // builder are not seen.
    FProperties = properties.Record(FVersion);
    return *this;
}

TExamFileBuilder& TExamFileBuilder::Styles(const QByteArray& styleData)
{
    FStyles = styleData;
    return *this;
}

TExamFileBuilder& TExamFileBuilder::Description(const QByteArray& document)
{
    FDescription = document;
    return *this;
}

TExamFileBuilder& TExamFileBuilder::Section(int32_t id, const QString& title)
{
    // Kept as id and title pairs and written as a section table after the description.
    FSections.emplace_back(id, title);
    return *this;
}

TExamFileBuilder& TExamFileBuilder::StandardExam(const QString& title)
{
    // Type 0 marks a standard exam and 1 a case-study exam. Each starts with no questions and no
    // blocks.
    FExams.push_back({ {}, 0, title, {}, {} });
    return *this;
}

TExamFileBuilder& TExamFileBuilder::CaseStudyExam(const QString& title)
{
    FExams.push_back({ {}, 1, title, {}, {} });
    return *this;
}

TExamFileBuilder& TExamFileBuilder::QuestionSet(int32_t timeLimit)
{
    // The set becomes the latest block of the latest case-study exam; questions added after it go
    // into this block until another block is added.
    if (FExams.empty() || FExams.back().Type != 1)
        throw std::logic_error("a question set needs a case-study exam");
    FExams.back().Blocks.push_back({ QuestionSetRecord(timeLimit), {} });
    return *this;
}

TExamFileBuilder& TExamFileBuilder::Testlet(const TTestletBuilder& testlet)
{
    if (FExams.empty() || FExams.back().Type != 1)
        throw std::logic_error("a testlet needs a case-study exam");
    FExams.back().Blocks.push_back({ testlet.Record(), {} });
    return *this;
}

TExamFileBuilder& TExamFileBuilder::Question(const TQuestionBuilder& question)
{
    // At version 21 each question carries its size; at other versions it does not.
    return RawQuestion(FVersion == 21 ? question.SizedRecord() : question.Record());
}

TExamFileBuilder& TExamFileBuilder::RawExam(const QByteArray& record)
{
    // Body writes a raw exam verbatim. It counts as an exam but takes no title, blocks or
    // questions, and its Type of 0 makes later block calls throw.
    FExams.push_back({ record, 0, {}, {}, {} });
    return *this;
}

TExamFileBuilder& TExamFileBuilder::RawBlock(const QByteArray& record)
{
    if (FExams.empty() || FExams.back().Type != 1)
        throw std::logic_error("a block needs a case-study exam");
    FExams.back().Blocks.push_back({ record, {} });
    return *this;
}

TExamFileBuilder& TExamFileBuilder::RawQuestion(const QByteArray& record)
{
    // Questions go to the most recent exam: straight into a standard one, or into the last block
    // of a case-study one. A raw exam, no exam, or a case-study exam without a block throws
    // std::logic_error.
    if (FExams.empty() || FExams.back().Raw)
        throw std::logic_error("a question needs an exam");
    TExam& exam = FExams.back();
    if (exam.Type == 0) {
        exam.Questions.push_back(record);
        return *this;
    }
    if (exam.Blocks.empty())
        throw std::logic_error("a case-study question needs a set");
    exam.Blocks.back().Questions.push_back(record);
    return *this;
}

QByteArray TExamFileBuilder::Body() const
{
    TRecordBytes body;
    // Two fixed bytes, then the version's tens and units digits: version 21 gives 2 and 1.
    body.Byte(0x85).Byte(0xA8).Byte(uint8_t(FVersion / 10)).Byte(uint8_t(FVersion % 10));
    body.Raw(FProperties).EncodedBlock(FStyles).EncodedBlock(FDescription);
    TQorSectionCollection sections;
    for (const auto& [id, title] : FSections)
        sections.AddNewSection(title).SetSectionID(id);
    TMemoryStream sectionTable;
    sections.WriteToStream(sectionTable);
    body.Raw(sectionTable.Bytes());

    const auto writeQuestions = [&body](const std::vector<QByteArray>& questions) {
        body.Int(int32_t(questions.size()));
        for (const QByteArray& record : questions)
            body.Raw(record);
    };
    // The exam count, then each exam in turn: a raw exam's record as it is, or its type byte, a
    // title at version 21 only, and its contents.
    body.Int(int32_t(FExams.size()));
    for (const TExam& exam : FExams) {
        if (exam.Raw) {
            body.Raw(*exam.Raw);
            continue;
        }
        body.Byte(exam.Type);
        if (FVersion == 21)
            body.EncodedStr(exam.Title);
        if (exam.Type == 0) {
            writeQuestions(exam.Questions);
            continue;
        }
        // A case-study exam has a block count, then each block's record followed by that block's
        // own question count and records.
        body.Int(int32_t(exam.Blocks.size()));
        for (const TBlock& block : exam.Blocks) {
            body.Raw(block.SetRecord);
            writeQuestions(block.Questions);
        }
    }
    return body;
}

QByteArray TExamFileBuilder::Bytes() const
{
    // The body as Body lays it out, sealed by SealExamFile for this builder's version.
    return SealExamFile(FVersion, Body());
}
