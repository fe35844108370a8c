#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TCustomLogo;
class TQorHistoryItem;

// Placeholders of the score-report template and the filling-in of a text.
// Values are HTML-escaped when they are listed: students type their own
// and their groups' names, and an escaped value can neither add markup nor
// form another placeholder.

// "&", "<", ">", '"' and "'" as character references.
QString HtmlEscaped(const QString& text);

// (placeholder, value) pairs in the order they are applied.
using TPreprocessorVars = std::vector<std::pair<QString, QString>>;

class THypertextPreprocessor
{
public:
    virtual ~THypertextPreprocessor() = default;

    const TPreprocessorVars& PreprocessorVars() const { return FPreprocessorVars; }

    virtual void FillPreprocessorVars() = 0;
    // Runs every line through ProcessString.
    virtual void ProcessText(QStringList& AStringList);
    // Each placeholder in turn replaces all its occurrences, compared with
    // regard to case; text one placeholder inserted is searched by the
    // placeholders after it.
    virtual QString ProcessString(const QString& AString) const;

protected:
    // Adds the pair with the value escaped.
    void AddVar(const QString& placeholder, const QString& value);
    // Adds the pair with a value that is markup already.
    void AddMarkupVar(const QString& placeholder, const QString& markup);

private:
    TPreprocessorVars FPreprocessorVars;
};

// The placeholders of one copy of the section block.
class TSectionsHypertextPreprocessor : public THypertextPreprocessor
{
public:
    QString SectionName;
    // Item count in decimal.
    QString SectionItems;
    // Counted from 1.
    int SectionIndex = 0;
    // Percent text such as "50%".
    QString SectionNamePercentCorrect;

    void FillPreprocessorVars() override;
};

class TTemplatePreprocessor : public THypertextPreprocessor
{
public:
    QString GroupName;
    const TCustomLogo* CustomLogoLink = nullptr;
    // The attempt's record; without one the texts are filled from an empty record.
    const TQorHistoryItem* HistoryItemLink = nullptr;
    // Where the logo's picture file goes: the folder the filled template is
    // written into.
    QString LogoDirectory;

    void FillPreprocessorVars() override;
    // Sections, then pass and fail blocks, each over the whole text, then
    // the placeholders line by line.
    void ProcessText(QStringList& AStringList) override;
    // One copy of the first section block per section row of the record.
    QString ProcessSections(const QString& AText) const;
    // Drops the blocks of the outcome that did not happen and unwraps those
    // of the outcome that did.
    QString ProcessConditions(const QString& AText) const;

private:
    const TQorHistoryItem& Record() const;
};
