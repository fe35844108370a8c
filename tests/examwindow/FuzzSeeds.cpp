// Writes the seed corpus of the report-template fuzz target from the test
// builders: qor_examwindow_fuzz_seeds FOLDER. A seed's first byte chooses
// the record: 0 a template folder record, 1 a logo block.

#include "tests/support/ReportTemplateBuilder.h"
#include "tests/support/SeedFiles.h"

#include <QStringList>

#include <cstdio>

namespace {

QByteArray TemplateSeed(const TFolderRecordBuilder& folder)
{
    return QByteArray(1, '\0') + folder.Record();
}

QByteArray LogoSeed(const TLogoBlockBuilder& block)
{
    return QByteArray(1, '\1') + block.Record();
}

TSeeds Seeds()
{
    const QByteArray page = "<h1><%EXAM_NAME%></h1><%CUSTOM_LOGO%>\n"
                            "<%SECTIONS_START%><p><%SECTION_NAME%>: <%SECTION_ITEMS%> "
                            "<%SECTION_NAME_PERCENT_CORRECT%></p>\n"
                            "<%SECTIONS_END%><%IF_PASS%>Passed<%END_IF_PASS%><%IF_FAIL%>Failed <%YOU_SCORE%>"
                            "<%END_IF_FAIL%>\n<%CANDIDATE_NAME%> <%GROUP%> <%EXAM_DATE%> <%EXAM_TIME%> "
                            "<%EXAM_NUMBER%> <%ELAPSED_TIME%> <%PASSING_SCORE%>\n";
    const QByteArray utf16Page = [] {
        QByteArray bytes("\xFF\xFE");
        for (QChar c : QStringLiteral("<%IF_PASS%>\u0418<%END_IF_PASS%>\r\n"))
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    }();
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    return WriteSeedFiles(QString::fromLocal8Bit(argv[1]), Seeds()) ? 0 : 1;
}
