/*
 * Collects the parts of a launch reply's exam data and joins them in Bytes. The constructor takes
 * the entry record and whether it is a case study, and starts with default layout-11 properties.
 * Description, List, Testlet and Question then add parts in call order, each question going into
 * the last list. Bytes first writes one question-list record giving every list's time limit, set
 * type and real numbers, then appends each list's testlet record and question records after it.
 */
#include "LaunchDataBuilder.h"

#include "examwindow/QorQuestionsList.h"
#include "foundation/QorStream.h"

// The case-study flag is read once here; Bytes uses it to choose the file type written into the
// list record.
TLaunchDataBuilder::TLaunchDataBuilder(const TExamEntryBuilder& entry)
    : FEntry(entry.Record())
    , FCaseStudy(entry.Entry().QorFileType() == qftCaseStudy)
    , FProperties(TFilePropertiesBuilder().Record(11))
{
}

TLaunchDataBuilder& TLaunchDataBuilder::Properties(const TFilePropertiesBuilder& properties)
{
    FProperties = properties.Record(11);
    return *this;
}

TLaunchDataBuilder& TLaunchDataBuilder::Description(const QByteArray& document)
{
    // The document goes through WriteStreamEncoded into a second stream, and only the encoded
    // bytes are kept, replacing any earlier description.
    TMemoryStream source(document);
    TMemoryStream block;
    WriteStreamEncoded(source, block);
    FDescription = block.Bytes();
    return *this;
}

TLaunchDataBuilder& TLaunchDataBuilder::List(int32_t timeLimit)
{
    TListSpec list;
    list.TimeLimit = timeLimit;
    FLists.push_back(std::move(list));
    return *this;
}

TLaunchDataBuilder& TLaunchDataBuilder::Testlet(const TTestletBuilder& testlet, int32_t timeLimit)
{
    TListSpec list;
    list.TimeLimit = timeLimit;
    list.Testlet = true;
    list.SetRecord = testlet.Record();
    FLists.push_back(std::move(list));
    return *this;
}

TLaunchDataBuilder& TLaunchDataBuilder::Question(
    const TQuestionBuilder& question, int32_t realExam, int32_t realQuestion)
{
    return RawQuestion(question.Record(), realExam, realQuestion);
}

TLaunchDataBuilder& TLaunchDataBuilder::RawQuestion(const QByteArray& record, int32_t realExam, int32_t realQuestion)
{
    // Questions added before any List or Testlet call go into a plain list with no time limit.
    if (FLists.empty())
        List();
    FLists.back().Questions.push_back(record);
    // The numbers are kept beside the record so Bytes can write one list item per question, in the
    // order the questions were added.
    FLists.back().Numbers.emplace_back(realExam, realQuestion);
    return *this;
}

QByteArray TLaunchDataBuilder::Bytes() const
{
    TExamQuestionLists lists;
    lists.SetQorFileType(FCaseStudy ? qftCaseStudy : qftStandard);
    for (const TListSpec& spec : FLists) {
        TQuestionsList& list = lists.NewQuestionsList();
        list.SetTimeLimitMin(spec.TimeLimit);
        list.SetQuestionSetType(spec.Testlet ? qstTestlet : qstQuestionSet);
        for (const auto& [exam, question] : spec.Numbers) {
            TQuestionsListItem& item = list.NewQuestion();
            item.SetRealExamNumber(exam);
            item.SetRealQuestionNumber(question);
        }
    }
    TMemoryStream listRecord;
    lists.WriteToStream(listRecord);

    // Order: entry, properties, description (empty unless set), list record; then per list its
    // testlet record (empty for plain lists) and its questions.
    QByteArray data = FEntry + FProperties + FDescription + listRecord.Bytes();
    for (const TListSpec& spec : FLists) {
        data += spec.SetRecord;
        for (const QByteArray& question : spec.Questions)
            data += question;
    }
    return data;
}
