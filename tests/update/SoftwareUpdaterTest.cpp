/*
 * Tests the update-information side of the updater: version comparison and formatting, parsing of
 * the update document and its limits, and the rules for accepting an updater entry. It also covers
 * the checks on a kept updater copy and how TUpdateFile and TSoftwareUpdater behave against a
 * local test server. Load parses XML for one fixed product name. Update and Updater build small
 * documents, with version 3.2.2 and a three-byte entry. Cases that need a second account, found
 * through AnotherAccount and GiveTo, skip those checks when there is none.
 */
#include "tests/support/FileOwners.h"
#include "tools/testserver/TestHTTPServer.h"
#include "update/QorVersionUtils.h"
#include "update/SoftwareUpdater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The product name every document loaded by Load is matched against. The rows below show the match
// is case-exact.
const QString kProduct = QStringLiteral("Qor Testing System");

// Exceptions from LoadFromStream pass through to the caller, which the throwing cases rely on.
TUpdateInfoXML Load(const QByteArray& xml)
{
    TUpdateInfoXML document(kProduct);
    TMemoryStream stream(xml);
    document.LoadFromStream(stream);
    return document;
}

// Version 3.2.2 is one build above the "3.2.1" used as the own version below, so any update found
// counts as available.
QByteArray Update(const QByteArray& productName, const QByteArray& inside)
{
    return "<update productname=\"" + productName + "\" version=\"3.2.2\">" + inside + "</update>";
}

// Size 3 and digest "0" are enough to locate and accept the entry, not to verify a file against
// it.
QByteArray Updater(const QByteArray& name)
{
    return "<updater name=\"" + name + "\" size=\"3\" md5=\"0\"/>";
}

// Newer is true when Offered is newer than Own. Parts compare as numbers: 3.10.0 is newer than
// 3.9.5, though 3.9.5 sorts later as text. An extra part counts as newer ("3.2.1" over "3.2"),
// leading text is skipped, and a first part too large for common integer types still compares.
TEST(CompareVersions, NumbersNotTextDecide)
{
    const struct
    {
        const char* Offered;
        const char* Own;
        bool Newer;
    } rows[] = {
        { "3.2.2", "3.2.1", true },
        { "3.2.1", "3.2.1", false },
        { "3.3", "3.2.1", true },
        { "4", "3.2.1", false },
        { "3.10.0", "3.9.5", true },
        { "3.9.5", "3.10.0", false },
        { "version 3.2.2 (beta)", "3.2.1", true },
        { "99999999999999999999.0.0", "3.2.1", true },
        { "3.2.1", "3.2", true },
    };
    for (const auto& row : rows)
        EXPECT_EQ(CompareVersions(QString::fromLatin1(row.Offered), QString::fromLatin1(row.Own)), row.Newer)
            << row.Offered << " against " << row.Own;
}

// A trailing build is dropped only when it is exactly "0": "3.2.0" becomes "3.2" while "3.2.00"
// stays. Two-part versions and text that is no version come back unchanged.
TEST(FormatVersionString, DropsABuildOfZeroOnly)
{
    const struct
    {
        const char* Version;
        const char* Shown;
    } rows[] = {
        { "3.2.0", "3.2" },
        { "3.2.1", "3.2.1" },
        { "3.10.12", "3.10.12" },
        { "3.2.00", "3.2.00" },
        { "3.3", "3.3" },
        { "not a version", "not a version" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(FormatVersionString(QString::fromLatin1(row.Version)), QString::fromLatin1(row.Shown)) << row.Version;
}

// Version and UpdaterName are empty when nothing is found. The rows show four rules. The product
// name and the "files" folder name match case-exactly. An updater outside the files folder is not
// found. The search is depth-first, so a nested "deep" entry wins over a later sibling "shallow".
// And the first update element of the product wins.
TEST(TUpdateInfoXML, FindsTheFirstMatchDepthFirstWithCaseExact)
{
    const struct
    {
        const char* Case;
        QByteArray Xml;
        const char* Version; // of the update found; empty for none
        const char* UpdaterName; // empty for none
    } rows[] = {
        { "product name in another case", Update("QOR TESTING SYSTEM", "<folder name=\"files\">" + Updater("u") + "</folder>"),
            "", "" },
        { "a folder Files is not the files folder", Update(kProduct.toLatin1(), "<folder name=\"Files\">" + Updater("u") + "</folder>"),
            "3.2.2", "" },
        { "an updater outside the files folder", "<r>" + Update(kProduct.toLatin1(), Updater("u")) + "</r>", "3.2.2", "" },
        { "the root itself and the deepest first",
            Update(kProduct.toLatin1(),
                "<folder name=\"files\"><folder name=\"bin\">" + Updater("deep") + "</folder>" + Updater("shallow") + "</folder>"),
            "3.2.2", "deep" },
        { "the first update of the product",
            "<r><x>" + Update(kProduct.toLatin1(), "<folder name=\"files\">" + Updater("first") + "</folder>") + "</x>"
                + Update(kProduct.toLatin1(), "<folder name=\"files\">" + Updater("second") + "</folder>") + "</r>",
            "3.2.2", "first" },
    };
    for (const auto& row : rows) {
        const TUpdateInfoXML document = Load(row.Xml);
        EXPECT_EQ(document.UpdateSection().attribute(QStringLiteral("version")), QString::fromLatin1(row.Version)) << row.Case;
        EXPECT_EQ(document.UpdaterSection().attribute(QStringLiteral("name")), QString::fromLatin1(row.UpdaterName))
            << row.Case;
        // *row.Version != 0 tests for a non-empty string. Every update found is 3.2.2, so
        // availability holds exactly when an update was found.
        EXPECT_EQ(document.IsUpdateAvailable(QStringLiteral("3.2.1")), *row.Version != 0) << row.Case;
    }
}

TEST(TUpdateInfoXML, WithoutUpdateOrVersionThereIsNothingToOffer)
{
    // Without an update section, ProgramVersion throws.
    EXPECT_THROW(Load("<r/>").ProgramVersion(), EUpdateInfoError);
    const TUpdateInfoXML noVersion = Load("<update productname=\"Qor Testing System\"/>");
    // An update element without a version attribute makes IsUpdateAvailable throw instead of
    // answering false.
    EXPECT_THROW(noVersion.IsUpdateAvailable(QStringLiteral("3.2.1")), EUpdateInfoError);
}

TEST(ParseXMLDocument, RefusesWhatItDoesNotRead)
{
    // One level deeper than kMaxXMLDepth.
    const QByteArray deep = QByteArray("<a>").repeated(kMaxXMLDepth + 1) + QByteArray("</a>").repeated(kMaxXMLDepth + 1);
    // Refused inputs: an unclosed element, empty input, a DOCTYPE declaring an entity that the
    // body uses twice, and nesting past the depth limit.
    const QByteArray rows[] = {
        "<update productname=\"Qor Testing System\">",
        "",
        "<!DOCTYPE r [<!ENTITY e \"eeeeeeee\">]><r>&e;&e;</r>",
        deep,
    };
    for (const QByteArray& row : rows) {
        TUpdateInfoXML document(kProduct);
        TMemoryStream stream(row);
        EXPECT_THROW(document.LoadFromStream(stream), EXMLParseError) << row.left(60).constData();
        // A failed load leaves no update section behind.
        EXPECT_TRUE(document.UpdateSection().isNull());
    }
    // Exactly kMaxXMLDepth levels still parse, so the limit itself is allowed.
    EXPECT_NO_THROW(ParseXMLDocument(QByteArray("<a>").repeated(kMaxXMLDepth) + QByteArray("</a>").repeated(kMaxXMLDepth)));
}

TEST(TUpdateFile, AnUpdaterInBinIsFetchedAndStoredBelowItsFolders)
{
    const TUpdateInfoXML document = Load(Update(kProduct.toLatin1(),
        "<folder name=\"files\"><folder name=\"bin\"><updater name=\"qor-updater\" size=\"12\" md5=\"AB\"/></folder></folder>"));
    TUpdateFile file(document.UpdaterSection());
    // ExtractURLFolder cuts the document name, keeping the folder with its trailing slash. The
    // download URL then adds the files-relative path "files/bin/qor-updater".
    file.SetURL(ExtractURLFolder(QStringLiteral("https://updates.qor.test/update/qor_ts/update.php")));
    file.SetDownloadingDirectory(QStringLiteral("/var/lib/qor"));
    EXPECT_EQ(file.DownloadURL(), QStringLiteral("https://updates.qor.test/update/qor_ts/files/bin/qor-updater"));
    // Path leaves out the "files" folder, while UpdaterPath puts the same path under the download
    // folder.
    EXPECT_EQ(file.Path(), QStringLiteral("bin/qor-updater"));
    EXPECT_EQ(file.UpdaterPath(), QStringLiteral("/var/lib/qor/bin/qor-updater"));
    EXPECT_EQ(file.Size(), 12u);
    EXPECT_FALSE(file.DictionarieFile());
}

TEST(TUpdateFile, PathHelpers)
{
    // A slash is added only when missing, and empty input stays empty.
    EXPECT_EQ(AppendBackslash(QString()), QString());
    EXPECT_EQ(AppendBackslash(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
    EXPECT_EQ(AppendBackslash(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
    // Text without a slash has no folder, so the result is empty.
    EXPECT_EQ(ExtractURLFolder(QStringLiteral("no folder")), QString());
}

// The program's own files in the download folder count as unsafe as well.
TEST(TUpdateFile, NamesThatLeaveTheDownloadFolderCountAsNoUpdater)
{
    // Safe means both that UpdaterSection finds the entry and that TUpdateFile accepts it. Folder
    // and name must each be one plain path part: not empty, ".", "..", absolute, or holding a
    // slash or backslash. Database names ending in .db, and their -journal, -wal and -shm
    // companions, are refused as folder or name, case-exactly. Character references for newline,
    // tab, carriage return or delete are refused; 128 is accepted.
    const struct
    {
        const char* Folder;
        const char* Name;
        bool Safe;
    } rows[] = {
        { "bin", "qor updater", true },
        { "bin", "", false },
        { "bin", ".", false },
        { "bin", "..", false },
        { "bin", "/etc/passwd", false },
        { "bin", "sub/qor-updater", false },
        { "bin", "..\\qor-updater", false },
        { "..", "qor-updater", false },
        { "", "qor-updater", false },
        { "a/b", "qor-updater", false },
        { "bin", "qorserver.db", false },
        { "bin", "qorserver.db-journal", false },
        { "bin", "qorserver.db-wal", false },
        { "bin", "qorserver.db-shm", false },
        { "qorserver.db", "qor-updater", false },
        { "bin", "qorserver.db.txt", true },
        { "bin", "QORSERVER.DB", true },
        { "bin", "qor&#10;updater", false },
        { "bin", "qor-updater&#9;", false },
        { "bin", "&#13;qor-updater", false },
        { "bin", "qor-updater&#127;", false },
        { "b&#10;in", "qor-updater", false },
        { "bin", "qor-updater&#128;", true },
    };
    for (const auto& row : rows) {
        const QByteArray entry = "<updater name=\"" + QByteArray(row.Name) + "\" size=\"1\" md5=\"0\"/>";
        const TUpdateInfoXML document = Load(Update(kProduct.toLatin1(),
            "<folder name=\"files\"><folder name=\"" + QByteArray(row.Folder) + "\">" + entry + "</folder></folder>"));
        EXPECT_EQ(!document.UpdaterSection().isNull(), row.Safe) << row.Folder << " " << row.Name;
        // Finds the entry even where UpdaterSection skipped it, so TUpdateFile's own check is
        // exercised on the refused names.
        const QDomElement element = TUpdateInfoXML::FindNodeByName(document.UpdateSection(), QStringLiteral("updater"));
        if (row.Safe)
            EXPECT_NO_THROW(TUpdateFile { element });
        else
            EXPECT_THROW(TUpdateFile { element }, EUpdateInfoError) << row.Folder << " " << row.Name;
    }
}

TEST(TUpdateFile, EntriesThatCannotBeRead)
{
    // Refused entries: a missing name, size or md5, a non-numeric or negative size, a size of
    // 2^32, and a size of zero even with a digest given.
    const char* rows[] = {
        "<updater size=\"1\" md5=\"0\"/>",
        "<updater name=\"u\" md5=\"0\"/>",
        "<updater name=\"u\" size=\"1\"/>",
        "<updater name=\"u\" size=\"12a\" md5=\"0\"/>",
        "<updater name=\"u\" size=\"-1\" md5=\"0\"/>",
        "<updater name=\"u\" size=\"4294967296\" md5=\"0\"/>",
        "<updater name=\"u\" size=\"0\" md5=\"D41D8CD98F00B204E9800998ECF8427E\"/>",
    };
    for (const char* row : rows)
        EXPECT_THROW(TUpdateFile { ParseXMLDocument(row).documentElement() }, EUpdateInfoError) << row;
}

// A missing file is never verified, and a size mismatch fails before the digest matters. Hex
// digests match in upper or lower case, and IsNeedUpdate is always the opposite of CompareFile.
TEST(TUpdateFile, CompareFileVerifiesSizeAndDigestInEitherCase)
{
    const QByteArray content = "stand-in updater";
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
    const struct
    {
        const char* Case;
        bool Present;
        QByteArray Size;
        QByteArray MD5;
        bool Verified;
    } rows[] = {
        { "missing file", false, QByteArray::number(content.size()), digest.toUpper(), false },
        { "wrong size", true, QByteArray::number(content.size() + 1), digest.toUpper(), false },
        { "wrong digest", true, QByteArray::number(content.size()), QByteArray(32, 'A'), false },
        { "upper-case digest", true, QByteArray::number(content.size()), digest.toUpper(), true },
        { "lower-case digest", true, QByteArray::number(content.size()), digest, true },
    };
    for (const auto& row : rows) {
        QTemporaryDir folder;
        if (row.Present) {
            QFile copy(folder.filePath(QStringLiteral("qor-updater")));
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(content);
        }
        const QDomDocument entry
            = ParseXMLDocument("<updater name=\"qor-updater\" size=\"" + row.Size + "\" md5=\"" + row.MD5 + "\"/>");
        TUpdateFile file(entry.documentElement());
        file.SetDownloadingDirectory(folder.path());
        EXPECT_EQ(file.CompareFile(), row.Verified) << row.Case;
        EXPECT_EQ(file.IsNeedUpdate(), !row.Verified) << row.Case;
    }
}

// A kept copy with the entry's size and digest is taken only when it is
// the running user's own regular file with one name that no one else may
// write: anyone else could change it between the check and the start.
TEST(TUpdateFile, AKeptCopyIsTakenOnlyWhenItIsTheUsersOwn)
{
    const QByteArray content = "#!/bin/sh\n# a kept updater\n";
    // Empty when no second account is available. Rows that need one are then skipped.
    const std::optional<uid_t> other = AnotherAccount();
    const struct
    {
        const char* Case;
        std::function<bool(const QString& copy, const QString& folder)> Prepare;
        bool Taken;
        bool NeedsAnotherAccount;
    } rows[] = {
        { "own, read by all", [](const QString&, const QString&) { return true; }, true, false },
        { "own, private and runnable",
            [](const QString& copy, const QString&) { return chmod(QFile::encodeName(copy).constData(), 0700) == 0; },
            true, false },
        { "group may write",
            [](const QString& copy, const QString&) { return chmod(QFile::encodeName(copy).constData(), 0664) == 0; },
            false, false },
        { "others may write",
            [](const QString& copy, const QString&) { return chmod(QFile::encodeName(copy).constData(), 0646) == 0; },
            false, false },
        { "a hard link",
            [](const QString& copy, const QString& folder) {
                // A second hard name in the same folder, so the copy's link count becomes two.
                return link(QFile::encodeName(copy).constData(), QFile::encodeName(folder + "/other name").constData()) == 0;
            },
            false, false },
        { "a link to an own copy",
            [](const QString& copy, const QString& folder) {
                // Moves the real copy aside and puts a symbolic link under the updater's name,
                // leading to a file that would itself pass.
                return QFile::rename(copy, folder + "/real") && QFile::link(folder + "/real", copy);
            },
            false, false },
        { "a fifo",
            [](const QString& copy, const QString&) {
                // Replaces the copy with a fifo of the same name, which is no regular file.
                return QFile::remove(copy) && mkfifo(QFile::encodeName(copy).constData(), 0600) == 0;
            },
            false, false },
        { "another account's", [&](const QString& copy, const QString&) { return other && GiveTo(copy, *other); },
            false, true },
    };
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper();
    const QDomDocument entry = ParseXMLDocument(
        "<updater name=\"qor-updater\" size=\"" + QByteArray::number(content.size()) + "\" md5=\"" + digest + "\"/>");
    for (const auto& row : rows) {
        // The row is skipped only when it needs another account and none exists.
        if (row.NeedsAnotherAccount && !other)
            continue;
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("qor-updater"));
        {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Resets every row's copy to 0644 before Prepare, so each row differs from the accepted
        // case in one respect.
        ASSERT_EQ(chmod(QFile::encodeName(copy).constData(), 0644), 0);
        ASSERT_TRUE(row.Prepare(copy, folder.path())) << row.Case;
        TUpdateFile file(entry.documentElement());
        file.SetDownloadingDirectory(folder.path());
        EXPECT_EQ(file.CompareFile(), row.Taken) << row.Case;
    }
    // The skip comes after the loop, so the rows that need no other account still ran and are
    // checked.
    if (!other)
        GTEST_SKIP() << "the copy of another account needs root";
}

// A download first removes the hidden temporary files that killed
// downloads of the same name left, and only those that are the user's own
// regular files; a link of that name stays, and so does what it leads to.
TEST(TUpdateFile, ADownloadRemovesTheLeftoversOfKilledOnes)
{
    const std::optional<uid_t> other = AnotherAccount();
    TTestHTTPServer server;
    ASSERT_TRUE(server.Listen());
    FillDemoUpdate(server);
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString linked = elsewhere.filePath(QStringLiteral("kept"));
    const struct
    {
        const char* Name;
        bool Removed;
    } files[] = {
        { ".qor-updater.a1B2c3", true },
        { ".qor-updater.XXXXXX", true },
        { ".qor-updater.a1B2c", false },
        { ".qor-updater.a1B2c34", false },
        { ".other.a1B2c3", false },
        { "qor-updater.a1B2c3", false },
        { ".qor-updater.a1-2c3", false },
    };
    for (const auto& file : files) {
        QFile leftover(folder.filePath(QLatin1String(file.Name)));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        // 4096 bytes each, so a leftover can't be mistaken for the downloaded updater.
        leftover.write(QByteArray(4096, 'x'));
    }
    {
        QFile kept(linked);
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("kept");
    }
    // Matches the leftover pattern but is a symbolic link. It must stay, and its target must keep
    // "kept".
    const QString link = folder.filePath(QStringLiteral(".qor-updater.L1nk00"));
    ASSERT_TRUE(QFile::link(linked, link));
    const QString anothers = folder.filePath(QStringLiteral(".qor-updater.n0body"));
    // Another account's leftover is made only when such an account exists, and it must survive the
    // cleanup.
    if (other) {
        QFile file(anothers);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(GiveTo(anothers, *other));
    }

    const QByteArray updater = DemoUpdater();
    const QDomDocument entry = ParseXMLDocument("<updater name=\"qor-updater\" size=\"" + QByteArray::number(updater.size())
        + "\" md5=\"" + QCryptographicHash::hash(updater, QCryptographicHash::Md5).toHex() + "\"/>");
    TUpdateFile file(entry.documentElement());
    file.SetURL(server.BaseURL() + QStringLiteral("/update/qor_ts/files/"));
    file.SetDownloadingDirectory(folder.path());
    bool compared = false;
    bool ended = false;
    file.SetOnFileDownloadEvent([&](bool, bool same, const QString&, const QString&) {
        compared = same;
        ended = true;
    });
    file.DownloadUpdater();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    // The download itself must still succeed and verify while the leftovers are handled.
    EXPECT_TRUE(compared);
    for (const auto& leftover : files)
        EXPECT_EQ(QFileInfo::exists(folder.filePath(QLatin1String(leftover.Name))), !leftover.Removed) << leftover.Name;
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile kept(linked);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    if (!other)
        GTEST_SKIP() << "another account's leftover needs root";
    // Reached only when another account exists, because the skip above ends the test otherwise.
    EXPECT_TRUE(QFileInfo::exists(anothers));
}

// The updater's folder is walked to once for a use and passed on: the copy
// is checked, and the download saved, in the folder reached then, even when
// another folder has taken its name since.
TEST(TUpdateFile, OneWalkServesTheCheckAndTheDownload)
{
    TTestHTTPServer server;
    ASSERT_TRUE(server.Listen());
    FillDemoUpdate(server);
    QTemporaryDir top;
    const QString downloads = top.filePath(QStringLiteral("dl"));
    const QString walked = top.filePath(QStringLiteral("dl.walked"));
    const QByteArray updater = DemoUpdater();
    const QDomDocument entry = ParseXMLDocument("<updater name=\"qor-updater\" size=\"" + QByteArray::number(updater.size())
        + "\" md5=\"" + QCryptographicHash::hash(updater, QCryptographicHash::Md5).toHex() + "\"/>");
    TUpdateFile file(entry.documentElement());
    file.SetURL(server.BaseURL() + QStringLiteral("/update/qor_ts/files/"));
    file.SetDownloadingDirectory(downloads);
    // Walks to the download folder once. The write into "dl" right after succeeds, so the folder
    // exists once the walk is done.
    const TProgramFolder folder = file.UpdaterFolder(true);
    ASSERT_TRUE(folder.IsSafe());
    {
        QFile copy(downloads + QStringLiteral("/qor-updater"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(updater);
    }
    // Moves the walked folder aside and puts a new empty folder under its old name.
    ASSERT_TRUE(QFile::rename(downloads, walked));
    ASSERT_TRUE(QDir().mkdir(downloads));
    // The check through the walked folder finds the copy in "dl.walked". The path-based check
    // looks in the new, empty "dl" and fails.
    EXPECT_TRUE(file.CompareFile(folder));
    EXPECT_FALSE(file.CompareFile());

    // The copy is removed, so the download must fetch the file again.
    ASSERT_TRUE(QFile::remove(walked + QStringLiteral("/qor-updater")));
    bool compared = false;
    bool ended = false;
    file.SetOnFileDownloadEvent([&](bool, bool same, const QString&, const QString&) {
        compared = same;
        ended = true;
    });
    file.DownloadUpdater(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    EXPECT_TRUE(compared);
    // The download lands in the walked folder, and the new "dl" stays empty.
    EXPECT_TRUE(QFileInfo::exists(walked + QStringLiteral("/qor-updater")));
    EXPECT_TRUE(QDir(downloads).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST(FindComponentNode, MatchesTheComponentNameExactly)
{
    const QDomDocument components = ParseXMLDocument("<components><component name=\"Qor Server\"><file name=\"s\"/></component>"
                                                     "<component name=\"Qor Client\"><file name=\"qor-client\"/></component>"
                                                     "</components>");
    const QDomElement client = FindComponentNode(components.documentElement(), QStringLiteral("Qor Client"));
    // Exact name match; the first child of the matched component is its first file.
    EXPECT_EQ(client.firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("qor-client"));
    // Another case finds nothing, and so does a null element.
    EXPECT_TRUE(FindComponentNode(components.documentElement(), QStringLiteral("qor client")).isNull());
    EXPECT_TRUE(FindComponentNode(QDomElement(), QStringLiteral("Qor Client")).isNull());
}

} // namespace

// "components.xml" follows a document that arrived, without holding up its
// handling; anything but a readable list leaves the list empty.
TEST(TSoftwareUpdater, ComponentFilesFollowTheDocumentAsynchronously)
{
    // Loaded is the success the document callback reports. Files is what ComponentFiles must hold
    // in the end. A missing document means components.xml is never requested.
    const struct
    {
        const char* Case;
        const char* Document;
        QByteArray Components;
        bool Loaded;
        QStringList Files;
    } rows[] = {
        { "listed", "/update/qor_ts/update.php", "<components><component name=\"Qor Client\"><file name=\"a\"/>"
                                                  "<file name=\"b\"/></component></components>",
            true, { QStringLiteral("a"), QStringLiteral("b") } },
        { "empty answer", "/update/qor_ts/update.php", {}, true, {} },
        { "not well-formed", "/update/qor_ts/update.php", "<components><component", true, {} },
        { "document missing", "/update/qor_ts/none.php", "<components/>", false, {} },
    };
    for (const auto& row : rows) {
        TTestHTTPServer server;
        ASSERT_TRUE(server.Listen());
        FillDemoUpdate(server);
        const QString componentsPath = QStringLiteral("/update/qor_ts/components.xml");
        server.SetFile(componentsPath, row.Components);
        TSoftwareUpdater updater;
        updater.SetProductName(QStringLiteral("Qor Testing System"));
        updater.SetComponent(QStringLiteral("Qor Client"));
        updater.SetUpdateInfoURL(server.BaseURL() + QLatin1String(row.Document));
        int loaded = 0;
        bool success = false;
        qsizetype requestsAtLoad = 0;
        // At load time the list is still empty and only the document's request has gone out, so
        // components.xml is fetched after the handler runs.
        updater.SetOnUpdateInfoLoaded([&](bool ok, const QString&) {
            ++loaded;
            success = ok;
            requestsAtLoad = server.RequestLines().size();
            EXPECT_TRUE(updater.ComponentFiles().isEmpty()) << row.Case;
        });
        updater.LoadUpdateInfoFromURL();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded > 0; }, 10000)) << row.Case;
        EXPECT_EQ(success, row.Loaded) << row.Case;
        EXPECT_EQ(requestsAtLoad, 1) << row.Case;
        const QString componentsRequest = QStringLiteral("GET %1 HTTP/1.1").arg(componentsPath);
        // Only a loaded document leads to the components request.
        if (row.Loaded) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.RequestLines().contains(componentsRequest); }, 10000))
                << row.Case;
        }
        // Extra passes give a components request in the missing-document row a chance to appear.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // A filled list may take time to arrive. For an empty expectation the timeout is zero, so
        // the list is not waited on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater.ComponentFiles() == row.Files; }, row.Files.isEmpty() ? 0 : 10000))
            << row.Case;
        // components.xml is requested exactly when the document loaded.
        EXPECT_EQ(server.RequestLines().contains(componentsRequest), row.Loaded) << row.Case;
    }
}
