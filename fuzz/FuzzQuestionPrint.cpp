// The printout of one question as the exam window prints an item: the
// question record as the exam data carries it (type byte, then the record),
// the bytes after it the item's saved state (none when there are none). The
// tree questions draw through a lent tree control with node images and
// order arrows, as the exam window lends them. Every part prints, an
// exhibit that does not decode aside, and each question picture comes out
// within the picture limits or not at all.

#include "examdoc/PictureDecoder.h"
#include "examdoc/QuestionPrint.h"
#include "foundation/QorStream.h"
#include "foundation/TreeViewEx.h"
#include "fuzz/FuzzGuiApplication.h"
#include "platform/Exceptions.h"
#include "platform/richtext/RichView.h"

#include <QByteArray>
#include <QPixmap>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The pictures the printers draw (exhibits have limits of their own).
void CheckPictures(const TRVDocument& document)
{
    for (const TRVItem& item : document.Items) {
        const QImage& picture = item.Picture.Image;
        Check(item.Type != TRVItemType::Picture || item.ParaNo != 8 || picture.isNull()
            || (picture.width() <= 8192 && picture.height() <= 8192
                && int64_t(picture.width()) * picture.height() <= 16 * 1024 * 1024));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    TMemoryStream stream(input);
    std::unique_ptr<TQuestion> question;
    try {
        const uint8_t type = ReadByte(stream);
        question = TQuestion::GetQuestionClass(type)->Create();
        question->SetQuestionType(type);
        question->ReadFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    TMemoryStream state(input.mid(qsizetype(stream.Position())));

    static TTreeViewEx* const tree = new TTreeViewEx;
    static const QList<QPixmap> nodeImages(5, QPixmap(16, 16));
    static const QList<QPixmap> arrows(2, QPixmap(9, 6));
    tree->SetImages(&nodeImages);
    TRichView view;
    try {
        GetPrintPreview(*question, view, kItemPrintOptions, 1, false, state.Size() > 0 ? &state : nullptr,
            QStringLiteral("Section"), TPrintLoan { tree, &arrows });
    } catch (const EInvalidGraphic&) {
    }
    CheckPictures(view.Document());
    return 0;
}
