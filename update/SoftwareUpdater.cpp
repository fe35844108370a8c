/*
 * Reads the update description and fetches the files of an update. ParseXMLDocument screens a
 * document before building it. TUpdateInfoXML then finds one product's update section, its "files"
 * folder and the updater entry, and CompareVersions decides whether the offered version is newer.
 * Each TUpdateFile checks one file entry, stages its download in a folder that was opened
 * beforehand, and accepts the file only when its size and MD5 match the entry. TSoftwareUpdater
 * fetches the description from its URL and, when a component is set, fetches components.xml from
 * the same folder to list that component's files.
 */
#include "SoftwareUpdater.h"

#include "foundation/QorGlobal.h"
#include "update/QorVersionUtils.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderWalk.h"
#include "update/StagedFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>


namespace {

// The folder whose name is kept in download addresses but left out of local paths.
const QString kFilesFolder = QStringLiteral("files");

// Walks AStart and its descendants depth-first, parents before children, without recursion, and
// returns the first match. The climb back up stops on reaching AStart, so siblings of AStart are
// never visited; a null start yields a null element.
template <typename Predicate>
QDomElement FindElement(const QDomElement& AStart, Predicate AMatches)
{
    if (AStart.isNull())
        return {};
    QDomElement node = AStart;
    for (;;) {
        if (AMatches(node))
            return node;
        QDomElement next = node.firstChildElement();
        while (next.isNull()) {
            if (node == AStart)
                return {};
            next = node.nextSiblingElement();
            if (next.isNull())
                node = node.parentNode().toElement();
        }
        node = next;
    }
}

// Major, minor and build as digit texts without leading zeros, so that any
// length compares by value without overflow.
struct TVersion
{
    QString Parts[3];
};

// Strips leading zeros but always keeps the last character: "007" gives "7" and "000" gives "0".
QString Digits(const QString& AText)
{
    qsizetype start = 0;
    while (start < AText.size() - 1 && AText[start] == QLatin1Char('0'))
        ++start;
    return AText.mid(start);
}

// Uses the first three-number match anywhere in the text, else a two-number match with build "0",
// else "0.0.0". For example, "v10.04" gives 10, 4 and 0.
TVersion ParseVersion(const QString& AText)
{
    static const QRegularExpression threeParts(QStringLiteral("([0-9]+)\\.{1}([0-9]+)\\.{1}([0-9]+)"));
    static const QRegularExpression twoParts(QStringLiteral("([0-9]+)\\.{1}([0-9]+)"));
    TVersion version { { QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") } };
    QRegularExpressionMatch match = threeParts.match(AText);
    int groups = 3;
    if (!match.hasMatch()) {
        match = twoParts.match(AText);
        groups = 2;
    }
    if (match.hasMatch())
        for (int i = 0; i < groups; ++i)
            version.Parts[i] = Digits(match.captured(i + 1));
    return version;
}

// Without leading zeros, a longer digit text is the larger number, and equal lengths compare like
// numbers character by character. "10" against "9" gives 1 by length. Only the sign of the result
// is meaningful.
int CompareNumbers(const QString& ALeft, const QString& ARight)
{
    if (ALeft.size() != ARight.size())
        return ALeft.size() < ARight.size() ? -1 : 1;
    return ALeft.compare(ARight);
}

// A missing attribute raises EUpdateInfoError, while a present but empty one returns an empty
// text.
QString RequiredAttribute(const QDomElement& AElement, const QString& AName)
{
    if (!AElement.hasAttribute(AName))
        throw EUpdateInfoError(QStringLiteral("The element \"%1\" has no attribute \"%2\".").arg(AElement.tagName(), AName));
    return AElement.attribute(AName);
}

} // namespace

QDomDocument ParseXMLDocument(const QByteArray& ABytes)
{
    // Checked before the document is built: entity declarations could blow a
    // small text up, and deep nesting would exhaust the stack.
    QXmlStreamReader reader(ABytes);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw EXMLParseError(QStringLiteral("Document type declarations are not read."));
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxXMLDepth)
                throw EXMLParseError(QStringLiteral("Elements nested deeper than %1.").arg(kMaxXMLDepth));
            break;
        case QXmlStreamReader::EndElement:
            // Only start and end tags change the depth, so it counts the open elements along the
            // current path.
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw EXMLParseError(QStringLiteral("Line %1, column %2: %3")
                                 .arg(reader.lineNumber())
                                 .arg(reader.columnNumber())
                                 .arg(reader.errorString()));
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // Built only after the streaming pass found no declaration, no excess depth and no syntax
    // error.
    if (!document.setContent(ABytes, false, &message, &line, &column))
        throw EXMLParseError(QStringLiteral("Line %1, column %2: %3").arg(line).arg(column).arg(message));
    return document;
}

TUpdateInfoXML::TUpdateInfoXML(const QString& AProductName)
    : FProductName(AProductName)
{
}

void TUpdateInfoXML::LoadFromStream(TStream& AStream)
{
    // Everything is cleared first, so a parse that raises leaves an empty document with null
    // sections.
    FDocument = QDomDocument();
    FUpdateSection = FFilesSection = FUpdaterSection = QDomElement();
    // Reads from the stream's current position to its end.
    QByteArray bytes(qsizetype(AStream.Remaining()), Qt::Uninitialized);
    AStream.ReadBuffer(bytes.data(), bytes.size());
    FDocument = ParseXMLDocument(bytes);
    FUpdateSection = FindNodeByAttribute(
        FDocument.documentElement(), QStringLiteral("update"), QStringLiteral("productname"), FProductName);
    // A null section propagates: FindElement on a null start returns null, so a missing product
    // leaves every section null.
    FFilesSection
        = FindNodeByAttribute(FUpdateSection, QStringLiteral("folder"), QStringLiteral("name"), kFilesFolder);
    const QDomElement updater = FindNodeByName(FFilesSection, QStringLiteral("updater"));
    // An updater entry with an unsafe name, or inside an unsafe folder, is ignored and leaves
    // FUpdaterSection null.
    if (IsSafeFileEntry(updater))
        FUpdaterSection = updater;
}

QString TUpdateInfoXML::ProgramVersion() const
{
    if (FUpdateSection.isNull())
        throw EUpdateInfoError(QStringLiteral("The document offers no update of %1.").arg(FProductName));
    // A section without a version attribute raises EUpdateInfoError.
    return RequiredAttribute(FUpdateSection, QStringLiteral("version"));
}

bool TUpdateInfoXML::IsUpdateAvailable(const QString& AOwnVersion) const
{
    // A null section answers false before ProgramVersion can raise; a section without a version
    // still raises.
    return !FUpdateSection.isNull() && CompareVersions(ProgramVersion(), AOwnVersion);
}

QDomElement TUpdateInfoXML::FindNodeByName(const QDomElement& AStart, const QString& AName)
{
    return FindElement(AStart, [&](const QDomElement& e) { return e.tagName() == AName; });
}

QDomElement TUpdateInfoXML::FindNodeByAttribute(
    const QDomElement& AStart, const QString& AName, const QString& AAttribute, const QString& AValue)
{
    return FindElement(AStart, [&](const QDomElement& e) {
        return e.tagName() == AName && e.hasAttribute(AAttribute) && e.attribute(AAttribute) == AValue;
    });
}

// Returns true only when the offered version is strictly newer, compared part by part. "3.10.0"
// against "3.9.5" is true because "10" is longer than "9", and equal versions give false.
bool CompareVersions(const QString& AOffered, const QString& AOwn)
{
    const TVersion offered = ParseVersion(AOffered);
    const TVersion own = ParseVersion(AOwn);
    for (int i = 0; i < 3; ++i)
        if (const int order = CompareNumbers(offered.Parts[i], own.Parts[i]); order != 0)
            return order > 0;
    return false;
}

QString TUpdateFolderList::URLFolders() const
{
    QString result;
    // TUpdateFile adds the folders from the file upward, innermost first, so walking backwards
    // gives the outermost first: "files", then "dict", gives "files/dict/".
    for (auto folder = FItems.rbegin(); folder != FItems.rend(); ++folder)
        result += folder->FName + QLatin1Char('/');
    return result;
}

QString TUpdateFolderList::FileFolders() const
{
    QString result;
    for (auto folder = FItems.rbegin(); folder != FItems.rend(); ++folder)
        if (folder->FName != kFilesFolder)
            result += folder->FName + QLatin1Char('/');
    return result;
}

bool IsSafeLocalName(const QString& AName)
{
    // The download folder is the one that holds the shared database; its
    // journals are named after it ("-journal", "-wal", "-shm", "-mj...").
    const bool ownFile = AName == kSharedDatabaseName || AName.startsWith(kSharedDatabaseName + QLatin1Char('-'));
    // A control character would make a name that shows as another one.
    const bool controls
        = std::any_of(AName.begin(), AName.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    // Empty names, "." and "..", slashes, backslashes, control characters, and the shared database
    // with its journals are all refused, so a name stays one entry directly inside its folder.
    return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..")
        && !AName.contains(QLatin1Char('/')) && !AName.contains(QLatin1Char('\\')) && !ownFile && !controls;
}

bool IsSafeFileEntry(const QDomElement& AEntry)
{
    if (AEntry.isNull() || !IsSafeLocalName(AEntry.attribute(QStringLiteral("name"))))
        return false;
    // Only ancestors tagged "folder" are checked, because only they add to the paths.
    for (QDomElement e = AEntry.parentNode().toElement(); !e.isNull(); e = e.parentNode().toElement())
        if (e.tagName() == QLatin1String("folder") && !IsSafeLocalName(e.attribute(QStringLiteral("name"))))
            return false;
    return true;
}

TUpdateFile::TUpdateFile(const QDomElement& AXMLNode)
    : FHTTPDownloader(std::make_unique<THTTPDownloader>())
{
    FMD5 = RequiredAttribute(AXMLNode, QStringLiteral("md5"));
    FName = RequiredAttribute(AXMLNode, QStringLiteral("name"));
    const QString size = RequiredAttribute(AXMLNode, QStringLiteral("size"));
    bool ok = false;
    // Read as a decimal unsigned number, so "12a" or "-1" raises.
    FSize = size.toUInt(&ok, 10);
    if (!ok)
        throw EUpdateInfoError(QStringLiteral("The size \"%1\" of \"%2\" is not a number.").arg(size, FName));
    if (FSize == 0)
        throw EUpdateInfoError(QStringLiteral("The file \"%1\" is declared empty; an empty file updates nothing.").arg(FName));
    // Checked before the folders are collected, so an entry that would leave the download folder
    // never gets a path.
    if (!IsSafeFileEntry(AXMLNode))
        throw EUpdateInfoError(
            QStringLiteral("The entry \"%1\" leaves the download folder or names a file of the program.").arg(FName));
    for (QDomElement e = AXMLNode; !e.isNull(); e = e.parentNode().toElement())
        if (e.tagName() == QLatin1String("folder"))
            FFolders.Add(e.attribute(QStringLiteral("name")));
    FPath = FFolders.FileFolders() + FName;
    // Set when the path contains "DICTIONARIES" in any case.
    FDictionarieFile = FPath.toUpper().contains(QLatin1String("DICTIONARIES"));
}

TUpdateFile::~TUpdateFile() = default;

QString TUpdateFile::DownloadURL() const
{
    // Joined without escaping; DownloadUpdater escapes the names through the two-part SetURL.
    return FURL + FFolders.URLFolders() + FName;
}

void TUpdateFile::SetDownloadingDirectory(const QString& ADirectory)
{
    // Adds a trailing "/" so that FPath can be appended directly.
    FDownloadingDirectory = AppendBackslash(ADirectory);
}

QString TUpdateFile::UpdaterPath() const
{
    return FDownloadingDirectory + FPath;
}

TProgramFolder TUpdateFile::UpdaterFolder(bool AMake) const
{
    // The entry's names were checked when it was made, so its folders stay
    // inside the download folder.
    TFolderWalk walk;
    walk.Path = FDownloadingDirectory;
    walk.SubFolders = FFolders.FileFolders();
    walk.User = FUser;
    // With AMake false, the mode is 0.
    walk.MakeMode = AMake ? FFolderMode : 0;
    return TProgramFolder(walk);
}

bool TUpdateFile::CompareFile(const TProgramFolder& AFolder) const
{
    return OpenVerifiedCopy(AFolder).IsOpen();
}

// The file is opened once and then judged by its descriptor: owner and write bits first, then the
// size, and the MD5 only when the size matches, so a copy of the wrong size is never hashed. The
// verified copy keeps that same descriptor. A read failure in GetFileSizeAndMD5 raises out of
// here.
TVerifiedCopy TUpdateFile::OpenVerifiedCopy(const TProgramFolder& AFolder) const
{
    // Opened by the folder's file rule, and judged by what was opened: a
    // file the user does not own, or that group or others may write, could
    // change between the check and the start.
    int error = 0;
    struct stat status {};
    TFileDescriptor copy = AFolder.OpenFile(QFile::encodeName(FName), O_RDONLY, error, &status);
    if (!copy.IsOpen() || status.st_uid != geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return TVerifiedCopy();
    // A copy of another size is not read through for its digest.
    if (status.st_size != int64_t(FSize))
        return TVerifiedCopy();
    int64_t size = 0;
    QString md5;
    GetFileSizeAndMD5(copy.Get(), UpdaterPath(), size, md5);
    if (!MatchesEntry(size, md5))
        return TVerifiedCopy();
    return { AFolder, std::move(copy) };
}

bool TUpdateFile::MatchesEntry(int64_t ASize, const QString& AMD5) const
{
    // Digests are hexadecimal numbers: their letters may come in either case.
    return ASize == int64_t(FSize) && AMD5.compare(FMD5, Qt::CaseInsensitive) == 0;
}

void TUpdateFile::DownloadUpdater(TProgramFolder AFolder)
{
    // A staged file left from an earlier download is dropped before anything else.
    FStagedFile.reset();
    // What killed downloads left goes, and the file is staged in the very
    // folder given.
    FStagingFolder = std::move(AFolder);
    // Leftovers are removed only in a folder that reports itself safe.
    if (FStagingFolder.IsSafe())
        TStagedFile::RemoveLeftovers(FStagingFolder.Descriptor(), FName);
    FHTTPDownloader->SetURL(FURL, FFolders.URLFolders() + FName);
    FHTTPDownloader->SetOnWorkLink(FOnWorkLink);
    // The first body piece creates the staged file through Staged(). If that creation or the write
    // raises, the downloader fails the transfer with that error.
    FHTTPDownloader->SetBodySink([this](const char* data, qsizetype size) { Staged().Write(data, size); });
    FHTTPDownloader->SetOnHTTPDownloadedLink(
        [this](THTTPDownloader* sender, bool success, TMemoryStream& stream) { UpdaterDownloaded(sender, success, stream); });
    // A body longer than the declared size fails the download.
    FHTTPDownloader->SetMaxSize(FSize);
    // The downloader starts only once, so a second download of the same file needs
    // RefreshDownloader first.
    FHTTPDownloader->Start();
}

TStagedFile& TUpdateFile::Staged()
{
    if (!FStagedFile) {
        // Made and checked where it is written: the folder is not looked up
        // by its name again, so one that another account makes or swaps in
        // later takes nothing.
        const TProgramFolder& folder = FStagingFolder;
        // Raising here happens inside the body sink and so fails the download with this message.
        if (folder.Safety() == TFolderSafety::Unusable)
            throw EFCreateError(QStringLiteral("Cannot create folder \"%1\". %2")
                                    .arg(folder.FaultFolder(), QString::fromLocal8Bit(std::strerror(folder.Error()))));
        if (!folder.IsSafe())
            throw EFCreateError(QStringLiteral("Cannot create folder \"%1\". %2")
                                    .arg(folder.FaultFolder(), QStringLiteral("Other users may change it.")));
        // Created on the first piece of the body, so an empty body creates no staged file.
        FStagedFile = std::make_unique<TStagedFile>(folder, FName, UpdaterPath());
    }
    return *FStagedFile;
}

void TUpdateFile::StopDownloading()
{
    // After Stop, no result is reported, so UpdaterDownloaded does not run.
    FHTTPDownloader->Stop();
    FStagedFile.reset();
}

void TUpdateFile::RefreshDownloader()
{
    // The old downloader is destroyed, and its destructor stops any transfer it was running.
    FHTTPDownloader = std::make_unique<THTTPDownloader>();
    FStagedFile.reset();
}

void TUpdateFile::UpdaterDownloaded(THTTPDownloader* ASender, bool ASuccess, TMemoryStream&)
{
    QString errorString = ASender->ErrorString();
    bool compared = false;
    QString fileName;
    if (ASuccess) {
        try {
            // An empty body made no file, and no entry is empty.
            compared = FStagedFile && MatchesEntry(FStagedFile->Size(), FStagedFile->MD5());
            if (compared) {
                FStagedFile->PlaceAsProgram();
                fileName = UpdaterPath();
            }
        } catch (const std::exception& error) {
            // Placing the file can raise, and that error turns the result into a failure with its
            // "Class: message" text.
            errorString = ExceptionText(error);
            ASuccess = false;
            compared = false;
        }
    }
    // Dropped whatever the outcome, before the handler runs.
    FStagedFile.reset();
    if (FOnFileDownloadEvent)
        FOnFileDownloadEvent(ASuccess, compared, fileName, errorString);
}

void GetFileSizeAndMD5(int ADescriptor, const QString& AFileName, int64_t& ASize, QString& AMD5)
{
    QFile file;
    // The descriptor stays open after the QFile is done, because the caller owns it.
    if (!file.open(ADescriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, file.errorString()));
    ASize = file.size();
    // Upper-case hexadecimal digits.
    AMD5 = QString::fromLatin1(hash.result().toHex().toUpper());
}

QString AppendBackslash(const QString& AText)
{
    // Adds "/" unless the text is empty or already ends in one: "a" gives "a/", and "" stays "".
    if (AText.isEmpty() || AText.endsWith(QLatin1Char('/')))
        return AText;
    return AText + QLatin1Char('/');
}

QString ExtractURLFolder(const QString& AURL)
{
    return AURL.left(AURL.lastIndexOf(QLatin1Char('/')) + 1);
}

QDomElement FindComponentNode(const QDomElement& ARoot, const QString& AComponent)
{
    return TUpdateInfoXML::FindNodeByAttribute(ARoot, QStringLiteral("component"), QStringLiteral("name"), AComponent);
}

TSoftwareUpdater::TSoftwareUpdater()
    : FHTTPDownloader(std::make_unique<THTTPDownloader>())
{
}

TSoftwareUpdater::~TSoftwareUpdater() = default;

void TSoftwareUpdater::SetProductName(const QString& AValue)
{
    FProductName = AValue;
    FUpdateInfoXML.SetProductName(AValue);
}

void TSoftwareUpdater::SetProductVersion(const QString& AValue)
{
    // Stored in display form, so "3.2.0" becomes "3.2".
    FProductVersion = FormatVersionString(AValue);
}

void TSoftwareUpdater::SetUpdateInfoURL(const QString& AValue)
{
    FUpdateInfoURL = AValue;
    // The folder where components.xml is looked for.
    FURLToUpdateFolder = ExtractURLFolder(AValue);
}

void TSoftwareUpdater::LoadUpdateInfoFromURL()
{
    // Uses the single downloader made in the constructor, which starts once, so a second call does
    // nothing.
    FHTTPDownloader->SetOnHTTPDownloadedLink(
        [this](THTTPDownloader* sender, bool success, TMemoryStream& stream) { UpdateInfoDownloaded(sender, success, stream); });
    FHTTPDownloader->SetURL(FUpdateInfoURL);
    FHTTPDownloader->Start();
}

void TSoftwareUpdater::UpdateInfoDownloaded(THTTPDownloader* ASender, bool ASuccess, TMemoryStream& AStream)
{
    QString errorString = ASender->ErrorString();
    if (ASuccess) {
        try {
            // A document that fails to parse turns the load into a failure, with the error's
            // "Class: message" text.
            FUpdateInfoXML.LoadFromStream(AStream);
        } catch (const std::exception& error) {
            ASuccess = false;
            errorString = ExceptionText(error);
        }
    }
    // Only a document that arrived names an update whose files could be needed.
    if (ASuccess && !FComponent.isEmpty())
        LoadComponentFiles();
    DoUpdateInfoLoaded(ASuccess, errorString);
}

void TSoftwareUpdater::DoUpdateInfoLoaded(bool ASuccess, const QString& AErrorString)
{
    if (FOnXMLLoadedEvent)
        FOnXMLLoadedEvent(ASuccess, AErrorString);
}

void TSoftwareUpdater::LoadComponentFiles()
{
    FComponentFiles.clear();
    // A new downloader for each call. Replacing the old one destroys it, which stops its transfer,
    // and the default 1 MiB limit applies.
    FComponentsDownloader = std::make_unique<THTTPDownloader>();
    FComponentsDownloader->SetOnHTTPDownloadedLink(
        [this](THTTPDownloader*, bool success, TMemoryStream& stream) { ComponentFilesDownloaded(success, stream); });
    FComponentsDownloader->SetURL(FURLToUpdateFolder + QStringLiteral("components.xml"));
    FComponentsDownloader->Start();
}

void TSoftwareUpdater::ComponentFilesDownloaded(bool ASuccess, TMemoryStream& AStream)
{
    FComponentFiles.clear();
    // A failed fetch, an empty body or a document that does not parse each leave the list empty
    // without any report.
    if (!ASuccess || AStream.Remaining() == 0)
        return;
    QByteArray bytes(qsizetype(AStream.Remaining()), Qt::Uninitialized);
    AStream.ReadBuffer(bytes.data(), bytes.size());
    QDomDocument document;
    try {
        document = ParseXMLDocument(bytes);
    } catch (const EXMLParseError&) {
        return;
    }
    const QDomElement component = FindComponentNode(document.documentElement(), FComponent);
    // A missing component gives a null element and an empty list, and a child without a name adds
    // "".
    for (QDomElement file = component.firstChildElement(); !file.isNull(); file = file.nextSiblingElement())
        FComponentFiles.append(file.attribute(QStringLiteral("name")));
}

void TSoftwareUpdater::GetFilesNeedForUpdate()
{
    // Files are collected only when the document had a files folder for this product.
    if (!FUpdateInfoXML.FilesSection().isNull())
        CollectFiles();
}
