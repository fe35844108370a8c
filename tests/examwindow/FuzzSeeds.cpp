// Writes the seed corpora of the exam window's fuzz targets:
// qor_examwindow_fuzz_seeds CORPUS_DIR (the folders report_template and
// trivial_html below it). A report-template seed's first byte chooses the
// record: 0 a template folder record, 1 a logo block. An instruction seed's
// chooses the style sheet: 0 the exam window's, 1 an empty one.

#include "examwindow/FoldersView.h"
#include "examwindow/InstructionsFormUnit.h"
#include "foundation/LocalizationStore.h"
#include "tests/support/ReportTemplateBuilder.h"
#include "tests/support/SeedFiles.h"

#include <QStringList>

namespace {

// The selector byte 0 goes before the record, so the record itself starts at offset 1 of the seed.
QByteArray TemplateSeed(const TFolderRecordBuilder& folder)
{
    return QByteArray(1, '\0') + folder.Record();
}

// Built the same way as TemplateSeed, with the selector byte 1 and a logo block.
QByteArray LogoSeed(const TLogoBlockBuilder& block)
{
    return QByteArray(1, '\1') + block.Record();
}

TSeeds ReportTemplateSeeds()
{
    // Holds in one page each placeholder and block marker the preprocessor tests cover, so a
    // single seed exercises them together.
    const QByteArray page = "<h1><%EXAM_NAME%></h1><%CUSTOM_LOGO%>\n"
                            "<%SECTIONS_START%><p><%SECTION_NAME%>: <%SECTION_ITEMS%> "
                            "<%SECTION_NAME_PERCENT_CORRECT%></p>\n"
                            "<%SECTIONS_END%><%IF_PASS%>Passed<%END_IF_PASS%><%IF_FAIL%>Failed <%YOU_SCORE%>"
                            "<%END_IF_FAIL%>\n<%CANDIDATE_NAME%> <%GROUP%> <%EXAM_DATE%> <%EXAM_TIME%> "
                            "<%EXAM_NUMBER%> <%ELAPSED_TIME%> <%PASSING_SCORE%>\n";
    // Builds a little-endian UTF-16 page by hand: the byte-order mark, then each code unit as its
    // low byte followed by its high byte; the text has a non-Latin letter and a CRLF line end.
    const QByteArray utf16Page = [] {
        QByteArray bytes("\xFF\xFE");
        for (QChar c : QStringLiteral("<%IF_PASS%>\u0418<%END_IF_PASS%>\r\n"))
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    }();
    // template_full mixes files, a subfolder, an unknown entry and a picture file;
    // template_empty_root has an unnamed root and a UTF-8 page led by a byte-order mark;
    // template_unsafe_name names the root with two dots; template_too_deep nests past kMaxDepth.
    // The logo seeds give each of four picture class names a matching picture, then cover a block
    // without one, an unknown class and a disabled block.
    return {
        { "template_full", TemplateSeed(TFolderRecordBuilder(QStringLiteral("rep"))
                                            .File(QStringLiteral("index.htm"), page)
                                            .Folder(TFolderRecordBuilder(QStringLiteral("css"))
                                                        .File(QStringLiteral("a.CSS"), "p { }\r\n"))
                                            .UnknownEntry(2)
                                            .File(QStringLiteral("logo.gif"), PictureFile("gif", 2, 2))) },
        { "template_empty_root", TemplateSeed(TFolderRecordBuilder().File(QStringLiteral("index.html"), "\xEF\xBB\xBF<%GROUP%>")) },
        { "template_utf16", TemplateSeed(TFolderRecordBuilder(QStringLiteral("r")).File(QStringLiteral("x.htm"), utf16Page)) },
        { "template_nested", TemplateSeed(TFolderRecordBuilder(QStringLiteral("a")).Folder(
                                 TFolderRecordBuilder(QStringLiteral("b")).Folder(
                                     TFolderRecordBuilder(QStringLiteral("c")).File(QStringLiteral("INDEX.HTM"), "x")))) },
        { "template_unsafe_name", TemplateSeed(TFolderRecordBuilder(QStringLiteral("..")).File(QStringLiteral("a.htm"), "x")) },
        { "template_too_deep", TemplateSeed(TFolderRecordBuilder(QStringLiteral("rep")).Folder(NestedFolderRecord(
                                   TFolder::kMaxDepth + 2,
                                   TFolderRecordBuilder(QStringLiteral("d0")).File(QStringLiteral("index.htm"), "x")))) },
        { "logo_gif", LogoSeed(TLogoBlockBuilder().Title(QStringLiteral("Acme")).Path(QStringLiteral("c:\\l.gif"))
                                   .Picture(QStringLiteral("TGIFImage"), PictureFile("gif", 3, 2))) },
        { "logo_jpeg", LogoSeed(TLogoBlockBuilder().Picture(QStringLiteral("TJPEGImage"), PictureFile("jpeg", 3, 2))) },
        { "logo_png", LogoSeed(TLogoBlockBuilder().Picture(QStringLiteral("TPngImage"), PictureFile("png", 3, 2))) },
        { "logo_bmp", LogoSeed(TLogoBlockBuilder().Picture(QStringLiteral("TBitmap"), PictureFile("bmp", 3, 2))) },
        { "logo_no_picture", LogoSeed(TLogoBlockBuilder().Title(QStringLiteral("Acme")).NoPicture(QStringLiteral("TPngImage"))) },
        { "logo_unknown_class", LogoSeed(TLogoBlockBuilder().Picture(QStringLiteral("TIcon"), QByteArray("\0\0\1\0", 4))) },
        { "logo_disabled", LogoSeed(TLogoBlockBuilder().Disabled()) },
    };
}

// Instruction texts of the built-in tables, and tags as a user's table may
// misuse them.
TSeeds TrivialHTMLSeeds()
{
    // Each seed is the style-sheet byte followed by the type's instruction text in UTF-8, looked
    // up in a language built from the two named tables.
    const auto instructions = [](const char* table, TQuestionType type, char sheet) {
        const TStandartLanguage language(QString::fromLatin1(table));
        return QByteArray(1, sheet) + language.GetString(InstructionsLanguageKey(type)).toUtf8();
    };
    // misused_tags holds closing tags with no opener, mixed-case and unknown tags, lone CR and LF
    // line ends, and list tags nested deep and closed out of order.
    return {
        { "english_multiple_choice", instructions("ENGLISH_COMMON;ENGLISH_CLIENT", qtMultipleChoiceSingle, '\0') },
        { "russian_create_tree", instructions("RUSSIAN_COMMON;RUSSIAN_CLIENT", qtCreateTree, '\0') },
        { "deutsch_hot_area_bare_sheet", instructions("DEUTSCH_COMMON;DEUTSCH_CLIENT", qtHotArea, '\1') },
        { "misused_tags", QByteArray(1, '\0') + QByteArray("</b></ol><li>x\r\n<UL><Li><M>mono</m>\r<ol>\n<li>a<b>b</ol>\n<ol><ol><ol>\n"
                                     "<li><zz>c</zz></li>\n</ul></ul></ul>") },
    };
}

} // namespace

int main(int argc, char** argv)
{
    // The seeds are built inside the lambda, so the language lookups run only when
    // WriteSeedCorporaMain calls it.
    return WriteSeedCorporaMain(argc, argv, [] {
        return TSeedCorpora {
            { QStringLiteral("report_template"), ReportTemplateSeeds() },
            { QStringLiteral("trivial_html"), TrivialHTMLSeeds() },
        };
    });
}

