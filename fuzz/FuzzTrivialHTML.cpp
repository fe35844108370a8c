// Instruction texts as the instructions window renders them: the texts come
// from language tables that users import, the style sheet from the server.
// The first byte chooses the sheet: even the exam window's list and text
// styles, odd a sheet without them; the rest is the text, UTF-8. Whatever
// the tags, only the three text styles and the two list levels come out,
// each marker starting the paragraph of its item.

#include "examwindow/TrivialHTMLProcessor.h"
#include "fuzz/FuzzGuiApplication.h"
#include "platform/richtext/RichView.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

TRVStyle InstructionsStyle()
{
    TRVStyle style;
    style.TextStyles.resize(3);
    style.TextStyles[1].Bold = true;
    style.TextStyles[2].FontName = QStringLiteral("Courier New");
    TRVListLevel bullet;
    bullet.LeftIndent = 20;
    TRVListLevel numbered;
    numbered.ListType = TRVListType::rvlstDecimal;
    numbered.FormatString = QStringLiteral("%s.");
    numbered.LeftIndent = 40;
    TRVListLevel nested;
    nested.LeftIndent = 60;
    style.ListStyles = { {}, { QStringLiteral("Bullets"), { bullet } }, {}, {},
                         { QStringLiteral("Instructions"), { numbered, nested } } };
    return style;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const TRVStyle kInstructions = InstructionsStyle();
    TRVStyle style = data[0] % 2 == 0 ? kInstructions : TRVStyle();
    TRichView view;
    view.SetStyle(&style);
    view.resize(484, 350);
    TTrivialHTMLProcessor(&view).AddHTMLFromString(
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));

    const std::vector<TRVItem>& items = view.Document().Items;
    for (size_t i = 0; i < items.size(); ++i) {
        const TRVItem& item = items[i];
        if (item.Type == TRVItemType::ListMarker) {
            Check(item.ListNo == 1 || item.ListNo == 4);
            Check(item.ListLevel == 0 || (item.ListNo == 4 && item.ListLevel == 1));
            Check(item.StartsParagraph && i + 1 < items.size() && !items[i + 1].StartsParagraph);
        } else {
            Check(item.Type == TRVItemType::Text && item.StyleNo >= 0 && item.StyleNo <= 2);
        }
    }
    Check(items.empty() || items.front().StartsParagraph);
    return 0;
}
