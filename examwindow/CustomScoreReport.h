#pragma once

#include "examwindow/FoldersView.h"

#include <QString>

class TCustomLogo;
class TQorHistoryItem;

// The score-report template that the server may send with an exam: a
// folder tree whose HTML and CSS files are filled in with the attempt's
// results and written to a new private folder in the temporary folder,
// from which the report frame shows the index file. Each processing deletes
// the folder of the one before; the holder deletes the last.
class TCustomScoreReport
{
public:
    TCustomScoreReport();
    ~TCustomScoreReport();
    TCustomScoreReport(const TCustomScoreReport&) = delete;
    TCustomScoreReport& operator=(const TCustomScoreReport&) = delete;

    // The template's root folder; its name is the folder the tree lands in.
    TFolder& Folder() { return FFolder; }
    const TFolder& Folder() const { return FFolder; }
    // A template came with the current attempt.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    const QString& GroupName() const { return FGroupName; }
    void SetGroupName(const QString& value) { FGroupName = value; }
    const TCustomLogo* CustomLogoLink() const { return FCustomLogoLink; }
    void SetCustomLogoLink(const TCustomLogo* value) { FCustomLogoLink = value; }
    // The attempt's record, for one processing: processing lets go of it.
    const TQorHistoryItem* HistoryItemLink() const { return FHistoryItemLink; }
    void SetHistoryItemLink(const TQorHistoryItem* value) { FHistoryItemLink = value; }
    // The folder of the last processed copy; '' before the first.
    const QString& ProcessedTemplateDirectory() const { return FProcessedTemplateDirectory; }

    // Replaces the tree by the folder record that follows in the stream. A
    // damaged record raises EQorIncorrectFileFormat, leaves an empty tree
    // and disables the template.
    void LoadFromStream(TStream& ASourStream);

    // Fills the template in and writes it to a new folder that only this
    // user may enter. A name in the tree that could lead out of that folder,
    // or folders nested too deep to keep, raise EQorIncorrectFileFormat
    // before anything is deleted or written; failures to write pass to the
    // caller.
    void ProcessTemplateSaveToDisk();

    // The processed "index.htm", else "index.html" (the last of the tree in
    // walk order, any case); '' when the tree has neither, for which the
    // report shows a blank page.
    QString IndexFile() const { return GetIndexFile(); }
    QString GetIndexFile() const;

    // Whether the extension of the name (from its last ".") is ".HTML",
    // ".HTM" or ".CSS" in any case.
    static bool FileNeedProcess(const QString& AFileName);

private:
    void DeleteProcessedTemplateDirectory();
    void ProcessFile(TFile& file) const;

    TFolder FFolder;
    bool FEnabled = false;
    QString FGroupName;
    const TCustomLogo* FCustomLogoLink = nullptr;
    const TQorHistoryItem* FHistoryItemLink = nullptr;
    QString FProcessedTemplateDirectory;
};
