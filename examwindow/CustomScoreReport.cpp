/*
 * Fills a received report template with an attempt's results and writes it to disk. LoadFromStream
 * replaces the folder tree; ProcessTemplateSaveToDisk checks the tree, drops the previous output
 * folder, makes a new one, runs each HTML, HTM or CSS file through the template preprocessor in
 * memory and writes the whole tree out. GetIndexFile then points into that output. The logo, group
 * and record links must be set before processing, and processing clears the record link.
 */
#include "CustomScoreReport.h"

#include "examwindow/HypertextPreprocessor.h"
#include "foundation/Routines.h"
#include "platform/Exceptions.h"
#include "platform/Guid.h"
#include "platform/ProgramFolder.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sys/stat.h>

namespace {

// A new folder of a fresh name in the temporary folder, private to this
// user; never one that existed before, which another user could have made.
TProgramFolder CreatePrivateTemporaryDirectory()
{
    TFolderWalk walk;
    walk.Path = QDir::tempPath();
    walk.Own = false;
    // The name is a new GUID, so each processing gets a folder of its own; the true argument asks
    // SubFolder to create it.
    const TProgramFolder made
        = TProgramFolder(walk).SubFolder(QFile::encodeName(TGUID::NewGuid().ToString()), true);
    if (!made.IsSafe())
        throw EFCreateError(QStringLiteral("Cannot create directory \"%1\".").arg(made.Path()));
    return made;
}

} // namespace

TCustomScoreReport::TCustomScoreReport()
    : FGroupName(QStringLiteral("(none)"))
{
}

TCustomScoreReport::~TCustomScoreReport()
{
    DeleteProcessedTemplateDirectory();
}

void TCustomScoreReport::LoadFromStream(TStream& ASourStream)
{
    try {
        FFolder.ReadFromStream(ASourStream);
    } catch (...) {
        // Disabled before the error travels on, so Enabled() reports no template after a damaged
        // record.
        FEnabled = false;
        throw;
    }
}

void TCustomScoreReport::ProcessTemplateSaveToDisk()
{
    // The finish step frees the record once the report is built.
    const auto releaseRecord = qScopeGuard([this] { FHistoryItemLink = nullptr; });
    FFolder.CheckSafeToSave();
    DeleteProcessedTemplateDirectory();
    const TProgramFolder folder = CreatePrivateTemporaryDirectory();
    // Set before the files are processed: each preprocessor gets it as LogoDirectory, so the logo
    // is written beside the pages.
    FProcessedTemplateDirectory = folder.Path();
    FFolder.ForEachFile([this](TFile& file) {
        if (FileNeedProcess(file.Name()))
            ProcessFile(file);
    });
    FFolder.SaveToDisk(folder);
}

QString TCustomScoreReport::GetIndexFile() const
{
    QString path = FFolder.GetFilePath(QStringLiteral("index.htm"));
    if (path.isEmpty())
        path = FFolder.GetFilePath(QStringLiteral("index.html"));
    return path.isEmpty() ? QString() : AddTrailingBackslash(FProcessedTemplateDirectory) + path;
}

bool TCustomScoreReport::FileNeedProcess(const QString& AFileName)
{
    // The extension runs from the last dot: "a.b.htm" counts, while "readme" and "a." do not.
    const qsizetype dot = AFileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = AFileName.mid(dot);
    for (const char* processed : { ".HTML", ".HTM", ".CSS" })
        if (extension.compare(QLatin1String(processed), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TCustomScoreReport::DeleteProcessedTemplateDirectory()
{
    if (FProcessedTemplateDirectory.isEmpty())
        return;
    QDir(FProcessedTemplateDirectory).removeRecursively();
    FProcessedTemplateDirectory.clear();
}

void TCustomScoreReport::ProcessFile(TFile& file) const
{
    TTemplatePreprocessor preprocessor;
    preprocessor.GroupName = FGroupName;
    preprocessor.CustomLogoLink = FCustomLogoLink;
    preprocessor.HistoryItemLink = FHistoryItemLink;
    preprocessor.LogoDirectory = FProcessedTemplateDirectory;
    preprocessor.FillPreprocessorVars();
    TTextLines text = DecodeTextLines(file.Data().Bytes(), TUtf8Detection::ByteOrderMarkOnly);
    preprocessor.ProcessText(text.Lines);
    // A page can carry any character as a reference, whatever its code page.
    const bool page = file.Name().endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        || file.Name().endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
    // Pages turn characters their encoding lacks into numeric references, e.g. U+20AC becomes
    // "&#8364;"; CSS files get the default handling.
    const QByteArray processed = EncodeTextLines(text.Lines, text.Encoding,
        page ? TUnmappableCharacter([](char32_t c) { return "&#" + QByteArray::number(uint32_t(c)) + ';'; })
             : TUnmappableCharacter());
    // The file's bytes are replaced in place and the position rewound to the start.
    file.Data().Clear();
    file.Data().WriteBuffer(processed.constData(), processed.size());
    file.Data().SetPosition(0);
}
