#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The score-report template and the custom logo as the server sends them.
//
//   QByteArray record = TFolderRecordBuilder("rep")
//       .File("index.htm", "<h1><%EXAM_NAME%></h1>")
//       .Folder(TFolderRecordBuilder("css").File("a.css", "p {}")).Record();

// Folder record: the name, an int32 count and the entries, each a kind byte
// (1 folder, 0 file) and the folder or file record.
class TFolderRecordBuilder
{
public:
    explicit TFolderRecordBuilder(const QString& name = {});

    // File record: the name and the content as a sized block.
    TFolderRecordBuilder& File(const QString& name, const QByteArray& content);
    TFolderRecordBuilder& Folder(const TFolderRecordBuilder& folder);
    // A folder entry whose record is made elsewhere.
    TFolderRecordBuilder& Folder(const QByteArray& record);
    // An entry of a kind that carries nothing beyond its byte.
    TFolderRecordBuilder& UnknownEntry(uint8_t kind);
    // Writes count in place of the number of entries.
    TFolderRecordBuilder& Count(int32_t count);

    QByteArray Record() const;

private:
    QString FName;
    std::vector<QByteArray> FEntries;
    std::optional<int32_t> FCount;
};

// The record of a chain of levels folders, each the one entry of the one
// before: "d<levels-1>" outermost down to "d1", then innermost. Made in one
// pass, so that a chain of any length costs only its bytes.
QByteArray NestedFolderRecord(int levels, const TFolderRecordBuilder& innermost = TFolderRecordBuilder(QStringLiteral("d0")));

// Logo block: Enabled, then the title, the picture's path, its class name,
// whether a picture follows and the picture's file bytes.
class TLogoBlockBuilder
{
public:
    // A block whose Enabled is False and that holds nothing more.
    TLogoBlockBuilder& Disabled();
    TLogoBlockBuilder& Title(const QString& title);
    TLogoBlockBuilder& Path(const QString& path);
    TLogoBlockBuilder& Picture(const QString& className, const QByteArray& file);
    // The class name with no picture following.
    TLogoBlockBuilder& NoPicture(const QString& className);

    QByteArray Record() const;

private:
    bool FEnabled = true;
    QString FTitle;
    QString FPath;
    QString FClassName;
    bool FPictureFollows = false;
    QByteArray FPicture;
};

// The file of a one-coloured picture of that size: format "gif", "jpeg",
// "png" or "bmp".
QByteArray PictureFile(const char* format, int width, int height);
