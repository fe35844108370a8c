#include "tools/testserver/TestHTTPServer.h"
#include "update/QorVersionUtils.h"
#include "update/SoftwareUpdater.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kProduct = QStringLiteral("Qor Testing System");

TUpdateInfoXML Load(const QByteArray& xml)
{
    TUpdateInfoXML document(kProduct);
    TMemoryStream stream(xml);
    document.LoadFromStream(stream);
    return document;
}

QByteArray Update(const QByteArray& productName, const QByteArray& inside)
{
    return "<update productname=\"" + productName + "\" version=\"3.2.2\">" + inside + "</update>";
}

QByteArray Updater(const QByteArray& name)
{
    return "<updater name=\"" + name + "\" size=\"3\" md5=\"0\"/>";
}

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
        EXPECT_EQ(document.IsUpdateAvailable(QStringLiteral("3.2.1")), *row.Version != 0) << row.Case;
    }
}

TEST(TUpdateInfoXML, WithoutUpdateOrVersionThereIsNothingToOffer)
{
    EXPECT_THROW(Load("<r/>").ProgramVersion(), EUpdateInfoError);
    const TUpdateInfoXML noVersion = Load("<update productname=\"Qor Testing System\"/>");
    EXPECT_THROW(noVersion.IsUpdateAvailable(QStringLiteral("3.2.1")), EUpdateInfoError);
}

TEST(ParseXMLDocument, RefusesWhatItDoesNotRead)
{
    const QByteArray deep = QByteArray("<a>").repeated(kMaxXMLDepth + 1) + QByteArray("</a>").repeated(kMaxXMLDepth + 1);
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
        EXPECT_TRUE(document.UpdateSection().isNull());
    }
    EXPECT_NO_THROW(ParseXMLDocument(QByteArray("<a>").repeated(kMaxXMLDepth) + QByteArray("</a>").repeated(kMaxXMLDepth)));
}

TEST(TUpdateFile, AnUpdaterInBinIsFetchedAndStoredBelowItsFolders)
{
    const TUpdateInfoXML document = Load(Update(kProduct.toLatin1(),
        "<folder name=\"files\"><folder name=\"bin\"><updater name=\"qor-updater\" size=\"12\" md5=\"AB\"/></folder></folder>"));
    TUpdateFile file(document.UpdaterSection());
    file.SetURL(ExtractURLFolder(QStringLiteral("https://updates.qor.test/update/qor_ts/update.php")));
    file.SetDownloadingDirectory(QStringLiteral("/var/lib/qor"));
    EXPECT_EQ(file.DownloadURL(), QStringLiteral("https://updates.qor.test/update/qor_ts/files/bin/qor-updater"));
    EXPECT_EQ(file.Path(), QStringLiteral("bin/qor-updater"));
    EXPECT_EQ(file.UpdaterPath(), QStringLiteral("/var/lib/qor/bin/qor-updater"));
    EXPECT_EQ(file.Size(), 12u);
    EXPECT_FALSE(file.DictionarieFile());
}

TEST(TUpdateFile, PathHelpers)
{
    EXPECT_EQ(AppendBackslash(QString()), QString());
    EXPECT_EQ(AppendBackslash(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
    EXPECT_EQ(AppendBackslash(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
    EXPECT_EQ(ExtractURLFolder(QStringLiteral("no folder")), QString());
}

// The program's own files in the download folder count as unsafe as well.
TEST(TUpdateFile, NamesThatLeaveTheDownloadFolderCountAsNoUpdater)
{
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
    };
    for (const auto& row : rows) {
        const QByteArray entry = "<updater name=\"" + QByteArray(row.Name) + "\" size=\"1\" md5=\"0\"/>";
        const TUpdateInfoXML document = Load(Update(kProduct.toLatin1(),
            "<folder name=\"files\"><folder name=\"" + QByteArray(row.Folder) + "\">" + entry + "</folder></folder>"));
        EXPECT_EQ(!document.UpdaterSection().isNull(), row.Safe) << row.Folder << " " << row.Name;
        const QDomElement element = TUpdateInfoXML::FindNodeByName(document.UpdateSection(), QStringLiteral("updater"));
        if (row.Safe)
            EXPECT_NO_THROW(TUpdateFile { element });
        else
            EXPECT_THROW(TUpdateFile { element }, EUpdateInfoError) << row.Folder << " " << row.Name;
    }
}

TEST(TUpdateFile, EntriesThatCannotBeRead)
{
    const char* rows[] = {
        "<updater size=\"1\" md5=\"0\"/>",
        "<updater name=\"u\" md5=\"0\"/>",
        "<updater name=\"u\" size=\"1\"/>",
        "<updater name=\"u\" size=\"12a\" md5=\"0\"/>",
        "<updater name=\"u\" size=\"-1\" md5=\"0\"/>",
        "<updater name=\"u\" size=\"4294967296\" md5=\"0\"/>",
    };
    for (const char* row : rows)
        EXPECT_THROW(TUpdateFile { ParseXMLDocument(row).documentElement() }, EUpdateInfoError) << row;
}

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

TEST(FindComponentNode, MatchesTheComponentNameExactly)
{
    const QDomDocument components = ParseXMLDocument("<components><component name=\"Qor Server\"><file name=\"s\"/></component>"
                                                     "<component name=\"Qor Client\"><file name=\"qor-client\"/></component>"
                                                     "</components>");
    const QDomElement client = FindComponentNode(components.documentElement(), QStringLiteral("Qor Client"));
    EXPECT_EQ(client.firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("qor-client"));
    EXPECT_TRUE(FindComponentNode(components.documentElement(), QStringLiteral("qor client")).isNull());
    EXPECT_TRUE(FindComponentNode(QDomElement(), QStringLiteral("Qor Client")).isNull());
}

} // namespace

// "components.xml" follows a document that arrived, without holding up its
// handling; anything but a readable list leaves the list empty.
TEST(TSoftwareUpdater, ComponentFilesFollowTheDocumentAsynchronously)
{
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
        if (row.Loaded) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.RequestLines().contains(componentsRequest); }, 10000))
                << row.Case;
        }
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater.ComponentFiles() == row.Files; }, row.Files.isEmpty() ? 0 : 10000))
            << row.Case;
        EXPECT_EQ(server.RequestLines().contains(componentsRequest), row.Loaded) << row.Case;
    }
}
