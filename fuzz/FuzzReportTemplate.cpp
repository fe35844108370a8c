// The score-report template and the custom logo as the server sends them.
// The first byte chooses the record: even a template folder record, odd a
// logo block; the rest is the record. A damaged template leaves an empty,
// disabled tree; one that reads is either refused for its names or fills
// in its texts without hanging. A logo block cut short changes nothing, and
// a picture kept is one that decodes.

#include "examwindow/CustomLogo.h"
#include "examwindow/CustomScoreReport.h"
#include "examwindow/HypertextPreprocessor.h"
#include "examwindow/QorHistoryItem.h"
#include "foundation/QorExceptions.h"
#include "platform/TextLines.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void FillTexts(TFolder& folder, bool passed)
{
    TQorHistoryItem record;
    record.SetExamName(QStringLiteral("<%GROUP%>&"));
    record.SetGrade(passed);
    record.NewSectionHistoryItem().SetSectionTitle(QStringLiteral("<%SECTIONS_END%>"));
    record.NewSectionHistoryItem().SetQuestionCount(3);
    folder.ForEachFile([&](TFile& file) {
        if (!TCustomScoreReport::FileNeedProcess(file.Name()))
            return;
        TTemplatePreprocessor preprocessor;
        preprocessor.HistoryItemLink = &record;
        preprocessor.GroupName = QStringLiteral("<%IF_PASS%>");
        preprocessor.FillPreprocessorVars();
        const TTextLines text = DecodeTextLines(file.Data().Bytes(), TUtf8Detection::ByteOrderMarkOnly);
        QStringList lines = text.Lines;
        preprocessor.ProcessText(lines);
        // Without a marker there is nothing to fill in.
        if (!text.Lines.join(QString()).contains(QStringLiteral("<%")))
            Check(lines == text.Lines);
    });
}

void FuzzTemplate(const QByteArray& bytes)
{
    TCustomScoreReport report;
    report.SetEnabled(true);
    TMemoryStream stream(bytes);
    try {
        report.LoadFromStream(stream);
    } catch (const EQorIncorrectFileFormat&) {
        Check(!report.Enabled() && report.Folder().ItemCount() == 0 && report.Folder().Name().isEmpty());
        return;
    }
    Check(report.Enabled() && stream.Position() <= bytes.size());
    report.GetIndexFile();
    try {
        report.Folder().CheckSafeToSave();
    } catch (const EQorIncorrectFileFormat&) {
        return;
    }
    FillTexts(report.Folder(), bytes.size() % 2 == 0);
}

void FuzzLogo(const QByteArray& bytes)
{
    TCustomLogo logo;
    TMemoryStream stream(bytes);
    try {
        logo.LoadFromStream(stream);
    } catch (const EReadError&) {
        Check(!logo.Enabled() && !logo.ImageLoaded() && !logo.ImageData() && logo.CustomTitle().isEmpty());
        return;
    }
    Check(!logo.ImageLoaded() || logo.ImageData());
    if (const TLogoGraphic* picture = logo.ImageData()) {
        Check(!picture->Image.isNull() && picture->ClassName == logo.ImageType());
        const auto copy = CopyLogoGraphic(picture->ClassName, picture);
        Check(copy && copy->Image.size() == picture->Image.size());
    }
}

} // namespace

// Broken pictures make the image decoders log on every input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray record(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        FuzzTemplate(record);
    else
        FuzzLogo(record);
    return 0;
}
