#pragma once

#include "examdoc/QorFileProperties.h"
#include "examdoc/QorQuestion.h"
#include "examdoc/QorReferenceObjects.h"
#include "examdoc/QorSectionCollection.h"
#include "examdoc/QorStreamProcessor.h"
#include "examdoc/QorTestlet.h"
#include "platform/Stream.h"
#include "platform/richtext/RVStyle.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Reads an exam file without loading its questions, and reads single
// questions and testlets later through the index.
//
// File: bytes 85 A8, major and minor version (version = major x 10 + minor;
// 11 and 21 are the versions there are), the file properties in the layout
// of the version, a scrambled block with the style data, a scrambled block
// with the description document, the section table, int32 e and e exam
// records, and a trailer: version 11 an int32 equal to the file size - 4;
// version 21 an int32 equal to the file size and the CRC-32 of the whole
// file, these four bytes included.
//
// The trailer is verified before the records are trusted, so that a damaged
// file is reported as such rather than by whatever its damaged records
// happen to say; the records must end where the trailer begins.
class TQorReader : public TQorStreamProcessor
{
public:
    static constexpr uint8_t kSignature[2] = { 0x85, 0xA8 };

    // The stream is read in place and must outlive the reader.
    explicit TQorReader(TStream& AContentStream);
    // The reader owns the stream, which must not be null.
    explicit TQorReader(std::unique_ptr<TStream> AContentStream);
    // Raises EFOpenError when the file cannot be opened.
    explicit TQorReader(const QString& AFileName);
    ~TQorReader() override;

    // Raises EQorIncorrectFileFormat for a damaged file or one of a version
    // without a layout, EQorFileFormatNextVersion for a version above 21,
    // EQorUnknownExamType and EQorUnknownQuestionType for codes without a
    // record, and EReadError where a record runs past the end. With
    // AOnlyProperties it stops after the properties and checks no trailer.
    void Scan(bool AOnlyProperties = false);

    // When set, the style data is applied to this sheet (LoadRVStyles)
    // instead of being kept in StyleDataStream.
    TRVStyle* Style() const { return FStyle; }
    void SetStyle(TRVStyle* value) { FStyle = value; }

    int FileFormatVersion() const { return FFileFormatVersion; }
    TQorFileProperties& QorFileProperties() { return FQorFileProperties; }
    TQorSectionCollection& SectionCollection() { return FSectionCollection; }
    TMemoryStream& StyleDataStream() { return FStyleDataStream; }
    // The description document for the caller to show.
    TMemoryStream& DescriptionStream() { return FDescriptionStream; }
    // Empty unless the content is a file.
    const QString& FileName() const { return FFileName; }
    int64_t FileSize() const { return FFileSize; }

    int GetExamCount() const { return int(FExams.size()); }
    int ExamCount() const { return GetExamCount(); }
    // Raises ERangeError outside the exams.
    TExamRef& GetExamRef(int AIndex) const;
    // The entry when exam Index is a case-study exam, else nullptr.
    TCaseStudyExamRef* GetCaseStudyExamRef(int Index) const;
    // 0 for a standard exam.
    int GetQuestionSetCount(int AExamIndex) const;
    // With AQuestionSetIndex -1 the questions of exam AIndex, else those of
    // that set of case-study exam AIndex.
    int GetQuestionCount(int AIndex, int AQuestionSetIndex = -1) const;
    int GetQuestionCountForSection(int32_t ASectionID) const;
    int GetQuestionCountForSelectedSections(const TIntArray& ASelectedSections) const;
    int GetTotalQuestionCount() const;
    int TotalQuestionCount() const { return GetTotalQuestionCount(); }

    // A new question read from the record at the position, in the layout of
    // the file's version; the type byte must name a class.
    std::unique_ptr<TQuestion> GetQuestion(int64_t AStreamPos);
    std::unique_ptr<TQuestion> GetQuestion(const TQuestionRef& AQuestionRef);
    // A new testlet for set AIndex2 of exam AIndex when that set is a
    // testlet, else nullptr.
    std::unique_ptr<TQorTestlet> GetTestlet(int AIndex, int AIndex2);

private:
    void ReadVersion();
    // The trailer's fields, against the stream's size and bytes.
    void VerifyIntegrity();
    void ScanExams();
    void CheckTrailerPosition();
    void ReadStyles();
    std::unique_ptr<TQuestion> ReadQuestionAt(int64_t AStreamPos, int AFormatVersion);

    TRVStyle* FStyle = nullptr;
    int FFileFormatVersion = 0;
    TQorFileProperties FQorFileProperties;
    TQorSectionCollection FSectionCollection;
    TMemoryStream FStyleDataStream;
    TMemoryStream FDescriptionStream;
    QString FFileName;
    int64_t FFileSize = 0;
    std::vector<std::unique_ptr<TExamRef>> FExams;
};
