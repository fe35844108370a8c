#pragma once

#include "platform/Exceptions.h"
#include "platform/FolderWalk.h"
#include "platform/ProgramFolder.h"
#include "platform/Stream.h"
#include "update/HTTPDownloader.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

// A document that is not well-formed XML, or one the program does not read
// (a document type declaration, nesting deeper than kMaxXMLDepth).
class EXMLParseError : public Exception
{
public:
    using Exception::Exception;
};

// An entry or element of the update-info document that cannot be read.
class EUpdateInfoError : public Exception
{
public:
    using Exception::Exception;
};

// Deeper than any update-info document needs; keeps the searches and the
// document's own teardown shallow.
constexpr int kMaxXMLDepth = 256;

// Parses an update-info document or "components.xml"; raises EXMLParseError.
QDomDocument ParseXMLDocument(const QByteArray& ABytes);

// The update-info document with the three elements it is read for: the
// product's `update` element, its files folder and the updater. An updater
// entry whose file or folder names would not stay inside the download
// folder counts as none.
class TUpdateInfoXML
{
public:
    explicit TUpdateInfoXML(const QString& AProductName = QString());

    const QString& ProductName() const { return FProductName; }
    void SetProductName(const QString& AProductName) { FProductName = AProductName; }

    // Parses the rest of the stream and finds the three elements; raises
    // EXMLParseError and then holds no document.
    void LoadFromStream(TStream& AStream);

    const QDomDocument& Document() const { return FDocument; }
    QDomElement UpdateSection() const { return FUpdateSection; }
    QDomElement FilesSection() const { return FFilesSection; }
    QDomElement UpdaterSection() const { return FUpdaterSection; }

    // The offered version; raises EUpdateInfoError without an `update`
    // element or without its "version".
    QString ProgramVersion() const;
    // Whether the offered version is newer than AOwnVersion; false without
    // an `update` element.
    bool IsUpdateAvailable(const QString& AOwnVersion) const;

    // Depth first from AStart, AStart included: the first element named
    // AName (with AAttribute equal to AValue); null when none, or AStart is null.
    static QDomElement FindNodeByName(const QDomElement& AStart, const QString& AName);
    static QDomElement FindNodeByAttribute(
        const QDomElement& AStart, const QString& AName, const QString& AAttribute, const QString& AValue);

private:
    QString FProductName;
    QDomDocument FDocument;
    QDomElement FUpdateSection;
    QDomElement FFilesSection;
    QDomElement FUpdaterSection;
};

// True exactly when AOffered is a greater version than AOwn; each is read as
// three (or two, build 0) dot-separated numbers found anywhere in the text,
// else 0.0.0.
bool CompareVersions(const QString& AOffered, const QString& AOwn);

struct TUpdateFolder
{
    QString FName;
};

// The folders of a file entry, innermost first.
class TUpdateFolderList
{
public:
    void Add(const QString& AName) { FItems.push_back({ AName }); }
    int Count() const { return int(FItems.size()); }
    const TUpdateFolder& Items(int AIndex) const { return FItems.at(size_t(AIndex)); }
    // Outermost to innermost, each followed by "/".
    QString URLFolders() const;
    // As URLFolders without the folders named "files": the local sub-folders.
    QString FileFolders() const;

private:
    std::vector<TUpdateFolder> FItems;
};

// A name that stays one entry inside a folder and is none of the program's
// own files there: not empty, not "." or "..", without "/", "\" or control
// characters, and neither the shared database nor one of its journals.
bool IsSafeLocalName(const QString& AName);
// Whether the entry's name and those of all its folders are safe.
bool IsSafeFileEntry(const QDomElement& AEntry);

// End of a file download: the local file (empty after a failure) and the
// failure's "Class: message".
using TFileDownloadEvent
    = std::function<void(bool ASuccess, bool ACompared, const QString& AFileName, const QString& AErrorString)>;

// The local copy of a file entry, verified: its folder as walked to and the
// file, both open; neither is open when the copy cannot be trusted.
struct TVerifiedCopy
{
    TProgramFolder Folder;
    TFileDescriptor File;

    bool IsOpen() const { return File.IsOpen(); }
};

// One file entry of the update-info document, with its own downloader.
class TStagedFile;

class TUpdateFile
{
public:
    // Raises EUpdateInfoError for an entry without "name", "size" or "md5",
    // with a size that is not a decimal number or is 0, or with an unsafe name.
    explicit TUpdateFile(const QDomElement& AXMLNode);
    ~TUpdateFile();
    TUpdateFile(const TUpdateFile&) = delete;
    TUpdateFile& operator=(const TUpdateFile&) = delete;

    const QString& Name() const { return FName; }
    const QString& MD5() const { return FMD5; }
    uint32_t Size() const { return FSize; }
    const TUpdateFolderList& Folders() const { return FFolders; }
    // Relative local path: FileFolders and the name.
    const QString& Path() const { return FPath; }
    bool DictionarieFile() const { return FDictionarieFile; }
    // The server's update folder, ending with "/".
    const QString& URL() const { return FURL; }
    void SetURL(const QString& AURL) { FURL = AURL; }
    // The update folder, the folders and the name as text; the request
    // escapes whatever in the names would start a query or a fragment.
    QString DownloadURL() const;
    const QString& DownloadingDirectory() const { return FDownloadingDirectory; }
    // Stored ending with "/"; empty stays empty.
    void SetDownloadingDirectory(const QString& ADirectory);
    QString UpdaterPath() const;
    // The mode of the folders the download makes: 0700 unless set.
    void SetFolderMode(mode_t AMode) { FFolderMode = AMode; }
    // Whose folders the download folder and its sub-folders may be, as
    // WalkToFolder judges them; the running account's unless set.
    void SetUser(uid_t AUser) { FUser = AUser; }
    // The updater's own folder, walked to from the root through the
    // download folder and the entry's folders, making the missing ones when
    // AMake says so; the user's own folders of the program are closed to
    // others on the way. One walk serves one use: the folder is passed on.
    TProgramFolder UpdaterFolder(bool AMake) const;

    // Whether the local copy in AFolder can be trusted and is the entry's
    // file: a regular file of the running user's own, not a link, with one
    // name and no write access for group or others, of the entry's size and
    // digest. Without a folder, the updater's folder is walked to for it.
    bool CompareFile(const TProgramFolder& AFolder) const;
    bool CompareFile() const { return CompareFile(UpdaterFolder(false)); }
    bool IsNeedUpdate() const { return !CompareFile(); }
    // The local copy, opened for reading in AFolder, when it can be trusted
    // as CompareFile says, with that folder; nothing open otherwise. What is
    // checked is what the descriptor holds.
    TVerifiedCopy OpenVerifiedCopy(const TProgramFolder& AFolder) const;

    THTTPDownloader& HTTPDownloader() { return *FHTTPDownloader; }
    void SetOnWorkLink(TWorkEvent AEvent) { FOnWorkLink = std::move(AEvent); }
    void SetOnFileDownloadEvent(TFileDownloadEvent AEvent) { FOnFileDownloadEvent = std::move(AEvent); }

    // Removes what killed downloads left in AFolder, then fetches the file
    // into a temporary file there beside the updater's name, which it takes,
    // with leave to run for its owner, only when size and digest match; then
    // fires the file download event, naming the file only when it was
    // placed. Whatever else happens, UpdaterPath keeps what it had and the
    // temporary file goes. Without a folder, the updater's folder is walked
    // to, making what is missing.
    void DownloadUpdater(TProgramFolder AFolder);
    void DownloadUpdater() { DownloadUpdater(UpdaterFolder(true)); }
    void StopDownloading();
    // A fresh downloader, needed before every further download.
    void RefreshDownloader();
    // The result handler of DownloadUpdater.
    void UpdaterDownloaded(THTTPDownloader* ASender, bool ASuccess, TMemoryStream& AStream);

private:
    // Whether a copy of this size and MD5 digest is the entry's file.
    bool MatchesEntry(int64_t ASize, const QString& AMD5) const;
    // Made on the first byte, in the folder DownloadUpdater was given, so
    // that a folder that takes no file fails the transfer and is reported
    // like any other failure.
    TStagedFile& Staged();

    QString FName;
    QString FMD5;
    uint32_t FSize = 0;
    TUpdateFolderList FFolders;
    QString FPath;
    QString FURL;
    QString FDownloadingDirectory;
    mode_t FFolderMode = kOwnFolderMode;
    uid_t FUser = geteuid();
    bool FDictionarieFile = false;
    std::unique_ptr<THTTPDownloader> FHTTPDownloader;
    std::unique_ptr<TStagedFile> FStagedFile;
    // The folder DownloadUpdater was given, where the file is staged.
    TProgramFolder FStagingFolder;
    TWorkEvent FOnWorkLink;
    TFileDownloadEvent FOnFileDownloadEvent;
};

// Size and MD5 digest (32 upper-case hexadecimal digits) of the open file
// AFileName; raises EFOpenError or EReadError when it cannot be read.
void GetFileSizeAndMD5(int ADescriptor, const QString& AFileName, int64_t& ASize, QString& AMD5);
// Adds "/" to a text that does not end with one; empty stays empty.
QString AppendBackslash(const QString& AText);
// The address up to and including its last "/".
QString ExtractURLFolder(const QString& AURL);
// Depth first from ARoot, ARoot included: the first `component` element whose
// "name" is AComponent; null when none.
QDomElement FindComponentNode(const QDomElement& ARoot, const QString& AComponent);

// Fired once the update-info document was handled: whether it arrived and
// could be read, and if not, why.
using TXMLLoadedEvent = std::function<void(bool ASuccess, const QString& AErrorString)>;

// Fetches the update-info document of one product and decides what to fetch
// for its update. Every step runs on the user-interface thread, driven by the
// downloaders' events.
class TSoftwareUpdater
{
public:
    TSoftwareUpdater();
    virtual ~TSoftwareUpdater();
    TSoftwareUpdater(const TSoftwareUpdater&) = delete;
    TSoftwareUpdater& operator=(const TSoftwareUpdater&) = delete;

    const QString& ProductName() const { return FProductName; }
    void SetProductName(const QString& AValue);
    int32_t ProductBuild() const { return FProductBuild; }
    void SetProductBuild(int32_t AValue) { FProductBuild = AValue; }
    // Stored in display form.
    const QString& ProductVersion() const { return FProductVersion; }
    void SetProductVersion(const QString& AValue);
    const QString& Component() const { return FComponent; }
    void SetComponent(const QString& AValue) { FComponent = AValue; }
    const QString& UpdateInfoURL() const { return FUpdateInfoURL; }
    // Also sets the update folder: the address up to its last "/".
    void SetUpdateInfoURL(const QString& AValue);
    const QString& URLToUpdateFolder() const { return FURLToUpdateFolder; }

    TUpdateInfoXML& UpdateInfoXML() { return FUpdateInfoXML; }
    THTTPDownloader& HTTPDownloader() { return *FHTTPDownloader; }
    const std::vector<std::unique_ptr<TUpdateFile>>& Files() const { return FFiles; }
    const QStringList& ComponentFiles() const { return FComponentFiles; }
    void SetOnUpdateInfoLoaded(TXMLLoadedEvent AEvent) { FOnXMLLoadedEvent = std::move(AEvent); }

    // Starts fetching the document; UpdateInfoDownloaded follows from the event loop.
    void LoadUpdateInfoFromURL();
    // Starts fetching "components.xml" of the update folder; the component's
    // file names follow from the event loop, none when it fails.
    void LoadComponentFiles();
    // Chooses the files to fetch when the document has a files folder;
    // raises EUpdateInfoError for an entry that cannot be read.
    void GetFilesNeedForUpdate();
    // As TUpdateInfoXML, for the own version.
    QString ProgramVersion() const { return FUpdateInfoXML.ProgramVersion(); }
    bool IsUpdateAvailable() const { return FUpdateInfoXML.IsUpdateAvailable(FProductVersion); }

protected:
    virtual QString GetDisplayName() const { return FProductName; }
    virtual void CollectFiles() {}
    virtual void DoUpdateInfoLoaded(bool ASuccess, const QString& AErrorString);

    void UpdateInfoDownloaded(THTTPDownloader* ASender, bool ASuccess, TMemoryStream& AStream);
    std::vector<std::unique_ptr<TUpdateFile>>& MutableFiles() { return FFiles; }

private:
    void ComponentFilesDownloaded(bool ASuccess, TMemoryStream& AStream);

    QString FProductName;
    int32_t FProductBuild = 0;
    QString FProductVersion;
    QString FComponent;
    QString FUpdateInfoURL;
    QString FURLToUpdateFolder;
    TUpdateInfoXML FUpdateInfoXML;
    std::unique_ptr<THTTPDownloader> FHTTPDownloader;
    std::unique_ptr<THTTPDownloader> FComponentsDownloader;
    std::vector<std::unique_ptr<TUpdateFile>> FFiles;
    QStringList FComponentFiles;
    TXMLLoadedEvent FOnXMLLoadedEvent;
};
