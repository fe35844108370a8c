/*
 * Tests the HTTP downloader and the update-file download built on it against a local test server.
 * The server serves the demo update and changes its behaviour through path prefixes such as
 * /fault/404, /fault/drip or /fault/stall. TReports hooks the downloader's status, work and result
 * callbacks and records them in order, so each case can compare the event sequence, the progress
 * counts and the final body. The fixture starts one server per test. UpdateFileDownloadTest adds a
 * temporary download folder and a parsed update document whose updater entry drives TUpdateFile.
 * Each case waits with QTest::qWaitFor for the awaited callback, then runs the event loop again
 * before checking that nothing more arrived.
 */
#include "tests/support/Bytes.h"
#include "tools/testserver/TestHTTPServer.h"
#include "update/HTTPDownloader.h"
#include "update/SoftwareUpdater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Generous: waiting ends as soon as the awaited event arrives.
constexpr int kWaitLimit = 10000;

// Everything a downloader reports, in order.
struct TReports
{
    // Each status is logged as "status N" with its numeric value, each run of work callbacks as
    // one "work", and each result as "result".
    QStringList Events;
    // Every count a work callback passed, in arrival order. Tests check that the counts never
    // decrease and that the last one equals the body size.
    QList<int32_t> Work;
    // Incremented on each result callback. Tests wait until it is above zero and then expect
    // exactly one.
    int Results = 0;
    // Taken from the most recent result callback, so after a second result it would hold the later
    // value.
    bool Success = false;
    QByteArray Body;

    // Replaces the downloader's three callbacks with lambdas that capture this object, so the
    // object must outlive every callback the downloader can still make.
    void Attach(THTTPDownloader& downloader)
    {
        downloader.SetOnStatusLink(
            [this](THTTPDownloader*, THTTPStatus status, const QString&) { Events << QStringLiteral("status %1").arg(int(status)); });
        downloader.SetOnWorkLink([this](THTTPDownloader*, TWorkMode, int32_t count) {
            // Consecutive work callbacks collapse into one "work" event, so the expected sequences
            // don't depend on how many chunks arrive. While Work is empty the || stops before
            // Events.last() is called on a list that may be empty. Once a count is recorded,
            // Events holds at least the "work" entry.
            if (Work.isEmpty() || Events.last() != QLatin1String("work"))
                Events << QStringLiteral("work");
            Work << count;
        });
        downloader.SetOnHTTPDownloadedLink([this](THTTPDownloader*, bool success, TMemoryStream& stream) {
            Events << QStringLiteral("result");
            ++Results;
            Success = success;
            // The body is copied out while the callback still has the stream, so Body stays valid
            // after the callback returns.
            Body = stream.Bytes();
        });
    }
};

// Each test gets its own server, filled with the demo update before the test body runs.
class HTTPDownloaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp ends the test when the server cannot listen, since every address below
        // is built from its base URL.
        ASSERT_TRUE(FServer.Listen());
        FillDemoUpdate(FServer);
    }

    // Joins the server's base URL with a path that starts with a slash; for example "/big" becomes
    // the base URL followed by "/big".
    QString Address(const QString& path) const { return FServer.BaseURL() + path; }

    // Lets the event loop deliver whatever is still queued.
    static void Settle()
    {
        // Several passes give events posted while earlier ones are handled a chance to be
        // delivered too. A duplicate result or a late status then shows in the checks that follow.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Shared by all rows of a test, so its request lines and open-connection count build up across
    // rows.
    TTestHTTPServer FServer;
};

// The rows show which characters get escaped. Without names, '?' starts a query that keeps '&' and
// '=' but has its brackets escaped. A '#' becomes %23, a '%' becomes %25 and a blank becomes %20.
// Bracketed IPv6 hosts stay as they are. With names, every '?' and '#' in them is escaped, so the
// names can't start a query or fragment. An existing "%41" becomes "%2541" and is not taken as an
// escape.
TEST(PathEncode, EscapesWhatCannotStandInAnAddress)
{
    // Names, when given, follow the address as a path of folder and file names.
    const struct
    {
        const char* Address;
        const char* Names;
        const char* Encoded;
    } rows[] = {
        { "https://updates.qor.test/update/qor_ts/update.php?a=1&b=2", nullptr,
            "https://updates.qor.test/update/qor_ts/update.php?a=1&b=2" },
        { "http://127.0.0.1:80/files/qor updater", nullptr, "http://127.0.0.1:80/files/qor%20updater" },
        { "http://h/100%/a\tb", nullptr, "http://h/100%25/a%09b" },
        { "http://h/\xc3\xa4#x", nullptr, "http://h/%C3%A4%23x" },
        { "http://[::1]:8080/files/qor updater", nullptr, "http://[::1]:8080/files/qor%20updater" },
        { "http://[::1]/a[1]?b=[2]", nullptr, "http://[::1]/a%5B1%5D?b=%5B2%5D" },
        { "http://[::1]?a=[1]", nullptr, "http://[::1]?a=%5B1%5D" },
        { "http://127.0.0.1:80/update/", "files/qor-updater?x=y#z",
            "http://127.0.0.1:80/update/files/qor-updater%3Fx=y%23z" },
        { "http://127.0.0.1:80/update/", "files/a?b/?#", "http://127.0.0.1:80/update/files/a%3Fb/%3F%23" },
        { "http://[::1]:8080/", "files/qor updater[1]%41", "http://[::1]:8080/files/qor%20updater%5B1%5D%2541" },
        { "http://h/up date/", "files/\xc3\xa4&=;", "http://h/up%20date/files/%C3%A4&=;" },
    };
    for (const auto& row : rows) {
        const QString address = QString::fromUtf8(row.Address);
        // PathEncode comes in two forms: the address alone, or the address with the names appended
        // to it as path parts.
        const QString encoded = row.Names ? PathEncode(address, QString::fromUtf8(row.Names)) : PathEncode(address);
        // The expected strings are pure ASCII, so reading them as Latin-1 gives the same text as
        // UTF-8.
        EXPECT_EQ(encoded, QString::fromLatin1(row.Encoded)) << row.Address << (row.Names ? row.Names : "");
    }
}

TEST(IsAllowedDownloadAddress, HttpsOrTheLoopback)
{
    const struct
    {
        const char* Address;
        bool Allowed;
    } rows[] = {
        { "https://updates.qor.test/update.php", true },
        { "http://updates.qor.test/update.php", false },
        { "http://127.0.0.1:8080/update.php", true },
        { "http://localhost/update.php", true },
        { "http://[::1]:8080/update.php", true },
        { "http://[::2]:8080/update.php", false },
        { "ftp://127.0.0.1/update.php", false },
    };
    // Each address is first encoded with PathEncode, then parsed in strict mode before the check.
    for (const auto& row : rows)
        EXPECT_EQ(IsAllowedDownloadAddress(QUrl::fromEncoded(PathEncode(QString::fromLatin1(row.Address)).toLatin1(),
                      QUrl::StrictMode)),
            row.Allowed)
            << row.Address;
}

// A redirect is followed as soon as its head is in, and its body shows as no
// progress, however long it is.
TEST_F(HTTPDownloaderTest, ReportsProgressUpToTheSizeThenTheResultOnce)
{
    // A 16 KiB body whose bytes follow i * 7 truncated to a char, so the content is not uniform.
    // For example, index 37 gives 259, stored as byte 3, so a chunk placed at the wrong offset
    // fails the comparison.
    QByteArray body(16 * 1024, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    // Served at /big; the fault prefixes in the rows wrap this path.
    FServer.SetFile(QStringLiteral("/big"), body);
    // The numbers are the status values cast to int, as TReports logs them.
    const QString connecting = QStringLiteral("status 0");
    const QString connected = QStringLiteral("status 1");
    const QString work = QStringLiteral("work");
    const QString disconnected = QStringLiteral("status 2");
    const QString result = QStringLiteral("result");
    const struct
    {
        const char* Case;
        const char* Path;
        QStringList Events;
    } rows[] = {
        { "dripped", "/fault/drip/big", { connecting, connected, work, disconnected, result } },
        { "after a redirect whose body never ends", "/fault/endless302/big",
            { connecting, connected, connecting, connected, work, disconnected, result } },
    };
    for (const auto& row : rows) {
        THTTPDownloader downloader;
        TReports reports;
        reports.Attach(downloader);
        downloader.SetURL(Address(QString::fromLatin1(row.Path)));
        downloader.Start();
        // ASSERT stops at the first row that never reports, instead of running the checks on empty
        // reports.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.Results > 0; }, kWaitLimit)) << row.Case;
        Settle();

        EXPECT_TRUE(reports.Success) << row.Case << ": " << downloader.ErrorString().toStdString();
        EXPECT_EQ(reports.Body, body) << row.Case;
        ASSERT_FALSE(reports.Work.isEmpty()) << row.Case;
        // The last count must equal the full size, so progress ends exactly at the body length.
        EXPECT_EQ(reports.Work.last(), body.size()) << row.Case;
        // is_sorted checks that the counts never decrease; equal neighbours are allowed.
        EXPECT_TRUE(std::is_sorted(reports.Work.begin(), reports.Work.end())) << row.Case;
        // The exact sequence also fails on a second result or a status after the result.
        EXPECT_EQ(reports.Events, row.Events) << row.Case;
    }
}

TEST_F(HTTPDownloaderTest, FailuresReportClassAndMessage)
{
    // The rows that fetch the updater file use its size as the limit. "declared longer than
    // allowed" uses one byte less, so the declared length exceeds the limit by exactly one.
    const qsizetype updaterSize = DemoUpdater().size();
    // Rows that fetch the update document keep the downloader's default limit.
    constexpr int64_t kDocument = THTTPDownloader::kDefaultMaxSize;
    const struct
    {
        const char* Case;
        QString Address;
        int64_t MaxSize;
        const char* Error; // its beginning
        bool Progress; // whether what arrived may show as progress
    } rows[] = {
        { "404", Address(QStringLiteral("/fault/404/update/qor_ts/update.php")), kDocument,
            "EHTTPProtocolError: HTTP/1.1 404 Not Found", false },
        { "500", Address(QStringLiteral("/fault/500/update/qor_ts/update.php")), kDocument,
            "EHTTPProtocolError: HTTP/1.1 500 Internal Server Error", false },
        { "missing", Address(QStringLiteral("/update/qor_ts/none.php")), kDocument,
            "EHTTPProtocolError: HTTP/1.1 404 Not Found", false },
        { "an error page that never ends", Address(QStringLiteral("/fault/endless404/update/qor_ts/update.php")),
            kDocument, "EHTTPProtocolError: HTTP/1.1 404 Not Found", false },
        { "an error page that never ends, for a large file",
            Address(QStringLiteral("/fault/endless404/update/qor_ts/files/qor-updater")), int64_t(1) << 32,
            "EHTTPProtocolError: HTTP/1.1 404 Not Found", false },
        { "redirected with an endless body to an endless error page",
            Address(QStringLiteral("/fault/endless302/fault/endless404/update/qor_ts/update.php")), kDocument,
            "EHTTPProtocolError: HTTP/1.1 404 Not Found", false },
        { "closed mid-body", Address(QStringLiteral("/fault/cut/update/qor_ts/files/qor-updater")), updaterSize,
            "ESocketError: ", true },
        { "body longer than allowed", Address(QStringLiteral("/fault/long/update/qor_ts/files/qor-updater")), updaterSize,
            "EResponseTooLarge: ", true },
        { "declared longer than allowed", Address(QStringLiteral("/update/qor_ts/files/qor-updater")), updaterSize - 1,
            "EResponseTooLarge: ", true },
        { "redirected to another scheme", Address(QStringLiteral("/fault/https/update/qor_ts/update.php")), kDocument,
            "EAddressRefused: ", false },
        { "redirected in a loop", Address(QStringLiteral("/fault/loop/update/qor_ts/update.php")), kDocument,
            "ETooManyRedirects: More than 10 redirects", false },
        { "plain http off the loopback", QStringLiteral("http://updates.qor.test/update/qor_ts/update.php"), kDocument,
            "EAddressRefused: ", false },
        { "another scheme", QStringLiteral("ftp://127.0.0.1/update.php"), kDocument, "EAddressRefused: ", false },
    };
    for (const auto& row : rows) {
        THTTPDownloader downloader;
        TReports reports;
        reports.Attach(downloader);
        downloader.SetMaxSize(row.MaxSize);
        downloader.SetURL(row.Address);
        downloader.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.Results > 0; }, kWaitLimit)) << row.Case;
        Settle();
        // Exactly one result, even for failures reached through several responses.
        EXPECT_EQ(reports.Results, 1) << row.Case;
        EXPECT_FALSE(reports.Success) << row.Case;
        // Failures hand over an empty body, even when part of it had arrived.
        EXPECT_TRUE(reports.Body.isEmpty()) << row.Case;
        // Only the beginning is compared: the error class and, where given, the status line. The
        // rest of the message may vary.
        EXPECT_TRUE(downloader.ErrorString().startsWith(QString::fromLatin1(row.Error)))
            << row.Case << ": " << downloader.ErrorString().toStdString();
        // Rows with Progress true may report counts for the bytes that arrived before the failure.
        // All other rows must report none, so error pages and redirect bodies never show as
        // progress.
        if (!row.Progress) {
            EXPECT_EQ(reports.Work, QList<int32_t>()) << row.Case;
        }
    }
}

TEST_F(HTTPDownloaderTest, AStoppedDownloaderReportsNothing)
{
    const struct
    {
        const char* Case;
        bool WaitForTheServer;
    } rows[] = {
        { "stopped before the request went out", false },
        { "stopped while the server stalls", true },
    };
    for (const auto& row : rows) {
        // Counted before each row because the fixture's server keeps the request lines of earlier
        // rows. The wait below then sees this row's own request.
        const int requestsBefore = int(FServer.RequestLines().size());
        auto downloader = std::make_unique<THTTPDownloader>();
        TReports reports;
        reports.Attach(*downloader);
        downloader->SetURL(Address(QStringLiteral("/fault/stall/update/qor_ts/update.php")));
        downloader->Start();
        // The first row stops right after Start, before the event loop has run, so the request may
        // not have gone out yet.
        if (row.WaitForTheServer) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return FServer.RequestLines().size() > requestsBefore; }, kWaitLimit));
        }
        // Events logged before Stop are allowed; none may follow it.
        const int eventsBefore = int(reports.Events.size());
        downloader->Stop();
        EXPECT_FALSE(downloader->Running()) << row.Case;
        // The transfer ended with Stop: the server sees its connection close.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FServer.OpenConnections() == 0; }, kWaitLimit)) << row.Case;
        Settle();
        EXPECT_EQ(reports.Events.size(), eventsBefore) << row.Case;
        EXPECT_EQ(reports.Results, 0) << row.Case;
        // A second Start after Stop must produce no result.
        downloader->Start();
        Settle();
        EXPECT_EQ(reports.Results, 0) << row.Case << ": a stopped downloader does not start again";
    }
}

TEST_F(HTTPDownloaderTest, AStalledTransferFailsByTheTimeOut)
{
    THTTPDownloader downloader;
    TReports reports;
    reports.Attach(downloader);
    // A short receive timeout against the stalling path, so the failure has to come from the
    // timeout well within kWaitLimit.
    downloader.SetReceiveTimeout(50);
    downloader.SetURL(Address(QStringLiteral("/fault/stall/update/qor_ts/update.php")));
    downloader.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.Results > 0; }, kWaitLimit));
    EXPECT_FALSE(reports.Success);
    EXPECT_TRUE(downloader.ErrorString().startsWith(QStringLiteral("EReadTimeout: "))) << downloader.ErrorString().toStdString();
    // After the timeout the downloader must also close its connection, not only report the
    // failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FServer.OpenConnections() == 0; }, kWaitLimit));
}

TEST_F(HTTPDownloaderTest, ABlankGoesOutAsPercentTwenty)
{
    // Registered under the escaped path, so the request finds the file only if the blank went out
    // as %20.
    FServer.SetFile(QStringLiteral("/update/qor_ts/files/qor%20updater"), "x");
    THTTPDownloader downloader;
    TReports reports;
    reports.Attach(downloader);
    downloader.SetURL(Address(QStringLiteral("/update/qor_ts/files/qor updater")));
    downloader.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.Results > 0; }, kWaitLimit));
    EXPECT_TRUE(reports.Success);
    // The last request line shows exactly what the downloader sent.
    EXPECT_EQ(FServer.RequestLines().last(), QStringLiteral("GET /update/qor_ts/files/qor%20updater HTTP/1.1"));
}

TEST(HTTPDownloader, FetchesFromTheIPv6Loopback)
{
    TTestHTTPServer server;
    // Its own server on the IPv6 loopback, separate from the fixture's. The test is skipped when
    // the machine cannot listen there.
    if (!server.Listen(0, QHostAddress::LocalHostIPv6))
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    FillDemoUpdate(server);
    // The base URL holds the address in brackets, which PathEncode must keep unescaped.
    ASSERT_TRUE(server.BaseURL().startsWith(QStringLiteral("http://[::1]:")));
    THTTPDownloader downloader;
    TReports reports;
    reports.Attach(downloader);
    downloader.SetURL(server.BaseURL() + QStringLiteral("/update/qor_ts/files/qor-updater"));
    downloader.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.Results > 0; }, kWaitLimit));
    EXPECT_TRUE(reports.Success) << downloader.ErrorString().toStdString();
    EXPECT_EQ(reports.Body, DemoUpdater());
}

TEST_F(HTTPDownloaderTest, AResultHandlerThatRaisesIsReportedAsAFailure)
{
    THTTPDownloader downloader;
    QList<bool> results;
    // Throws only on success. The downloader then reports the same download a second time, as a
    // failure carrying the exception's message.
    downloader.SetOnHTTPDownloadedLink([&](THTTPDownloader*, bool success, TMemoryStream&) {
        results << success;
        if (success)
            throw Exception(QStringLiteral("The page cannot be shown."));
    });
    downloader.SetURL(Address(QStringLiteral("/update/qor_ts/update.php")));
    downloader.Start();
    // Waits for both calls: success first, then the failure caused by the throw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }, kWaitLimit));
    Settle();
    EXPECT_EQ(results, QList<bool>({ true, false }));
    // The message is the exception's text, prefixed by "Exception: ".
    EXPECT_EQ(downloader.ErrorString(), QStringLiteral("Exception: The page cannot be shown."));
}

// The updater entry of the demo update, fetched from the test server into a
// fresh folder.
class UpdateFileDownloadTest : public HTTPDownloaderTest
{
protected:
    // The arguments of one file-download callback, kept in the order the callbacks came.
    struct TEnd
    {
        bool Success;
        bool Compared;
        QString FileName;
        QString ErrorString;
    };

    // Downloads the update document from the server and parses it for the fixed product name. Then
    // builds a TUpdateFile from the document's updater section. The document is kept in FDocument
    // and replaced on each call.
    std::unique_ptr<TUpdateFile> UpdaterEntry(const QString& updateFolder)
    {
        FDocument = std::make_unique<TUpdateInfoXML>(QStringLiteral("Qor Testing System"));
        TMemoryStream stream(DemoUpdateInfoBytes());
        FDocument->LoadFromStream(stream);
        return Entry(FDocument->UpdaterSection(), updateFolder);
    }

    // Points the entry at the server folder given by updateFolder and downloads into FFolder.
    // Every end is appended to FEnds.
    std::unique_ptr<TUpdateFile> Entry(const QDomElement& element, const QString& updateFolder)
    {
        auto file = std::make_unique<TUpdateFile>(element);
        file->SetURL(Address(updateFolder));
        file->SetDownloadingDirectory(FFolder.path());
        file->SetOnFileDownloadEvent([this](bool success, bool compared, const QString& fileName, const QString& error) {
            FEnds.push_back({ success, compared, fileName, error });
        });
        return file;
    }

    // Blocks by waiting for the result callback and ignores its success flag. EXPECT is used
    // instead of ASSERT because gtest's ASSERT macros only work in functions that return void.
    QByteArray DemoUpdateInfoBytes()
    {
        THTTPDownloader downloader;
        bool done = false;
        QByteArray bytes;
        downloader.SetOnHTTPDownloadedLink([&](THTTPDownloader*, bool, TMemoryStream& stream) {
            bytes = stream.Bytes();
            done = true;
        });
        downloader.SetURL(Address(QStringLiteral("/update/qor_ts/update.php")));
        downloader.Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitLimit));
        return bytes;
    }

    // Everything in the download folder, hidden files and links included.
    QStringList FolderEntries() const
    {
        return QDir(FFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // The ASSERT in this void helper returns only from the helper, not from the calling test.
    static void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }

    // Returns an empty array when the file cannot be opened, so a missing file reads like an empty
    // one.
    static QByteArray ReadFile(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The permission bits that matter here, without Qt's "User" copies.
    static constexpr QFile::Permissions kAnyoneBits { QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
        | QFile::ExeOther };

    // A fresh temporary folder for each test, removed with the fixture.
    QTemporaryDir FFolder;
    std::unique_ptr<TUpdateInfoXML> FDocument;
    // One entry per file-download callback, in order. Tests clear it between rows.
    std::vector<TEnd> FEnds;
};

TEST_F(UpdateFileDownloadTest, EachDownloadEndsOnceAndReplacesTheEarlierFile)
{
    const QString target = FFolder.filePath(QStringLiteral("qor-updater"));
    {
        // A 4096-byte file of 'x' under the updater's name. The entry needs an update, and the
        // download must replace this file.
        QFile stale(target);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(4096, 'x'));
    }
    auto file = UpdaterEntry(QStringLiteral("/update/qor_ts/"));
    EXPECT_TRUE(file->IsNeedUpdate());
    file->DownloadUpdater();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FEnds.size() == 1; }, kWaitLimit));
    // RefreshDownloader runs before the second download. Both downloads must end exactly once, as
    // successful and verified, under the same name.
    file->RefreshDownloader();
    file->DownloadUpdater();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FEnds.size() == 2; }, kWaitLimit));
    Settle();

    ASSERT_EQ(FEnds.size(), 2u);
    for (const TEnd& end : FEnds) {
        EXPECT_TRUE(end.Success) << end.ErrorString.toStdString();
        EXPECT_TRUE(end.Compared);
        EXPECT_EQ(end.FileName, target);
    }
    // After the downloads the stored file matches the entry.
    EXPECT_FALSE(file->IsNeedUpdate());
}

// Whatever stood under the updater's name stays as it was, and nothing else
// is left in the folder, unless a verified download took the name.
TEST_F(UpdateFileDownloadTest, EndsOfAFailedOrWrongDownload)
{
    const QByteArray updater = DemoUpdater();
    const QByteArray earlierCopy = "an earlier copy";
    const struct
    {
        const char* Case;
        const char* UpdateFolder;
        QByteArray Served;
        bool RaiseOnSuccess;
        bool Success;
        bool Compared;
        const char* Error; // its beginning
    } rows[] = {
        { "wrong digest", "/update/qor_ts/", QByteArray(updater.size(), 'x'), false, true, false, "" },
        { "wrong size", "/update/qor_ts/", updater.left(updater.size() - 1), false, true, false, "" },
        { "empty body", "/update/qor_ts/", "", false, true, false, "" },
        { "server error", "/fault/500/update/qor_ts/", updater, false, false, false,
            "EHTTPProtocolError: HTTP/1.1 500 Internal Server Error" },
        { "closed mid-body", "/fault/cut/update/qor_ts/", updater, false, false, false, "ESocketError: " },
        { "an error page that never ends", "/fault/endless404/update/qor_ts/", updater, false, false, false,
            "EHTTPProtocolError: HTTP/1.1 404 Not Found" },
        { "longer than the entry", "/fault/long/update/qor_ts/", updater, false, false, false, "EResponseTooLarge: " },
        { "redirected in a loop", "/fault/loop/update/qor_ts/", updater, false, false, false,
            "ETooManyRedirects: More than 10 redirects" },
        { "the end handler raises", "/update/qor_ts/", updater, true, false, false, "Exception: The dialog is gone." },
    };
    const QString target = FFolder.filePath(QStringLiteral("qor-updater"));
    for (const auto& row : rows) {
        // Each row runs twice: into an empty folder and over an earlier copy under the updater's
        // name.
        for (const bool earlier : { false, true }) {
            const std::string label = std::string(row.Case) + (earlier ? ", with an earlier copy" : "");
            FEnds.clear();
            // The folder is emptied between runs, so leftovers of the previous run can't satisfy
            // the checks.
            for (const QString& entry : FolderEntries())
                ASSERT_TRUE(QFile::remove(FFolder.filePath(entry)));
            if (earlier)
                WriteFile(target, earlierCopy);
            // The served content is set per row. Fault prefixes in the update folder wrap this
            // same path.
            FServer.SetFile(QStringLiteral("/update/qor_ts/files/qor-updater"), row.Served);
            auto file = UpdaterEntry(QString::fromLatin1(row.UpdateFolder));
            // Replaces the handler that Entry installed with one that throws after a success.
            if (row.RaiseOnSuccess)
                file->SetOnFileDownloadEvent([this](bool success, bool compared, const QString& fileName, const QString& error) {
                    FEnds.push_back({ success, compared, fileName, error });
                    if (success)
                        throw Exception(QStringLiteral("The dialog is gone."));
                });
            file->DownloadUpdater();
            // A raising handler hears of its success, then of the failure.
            const size_t ends = row.RaiseOnSuccess ? 2 : 1;
            ASSERT_TRUE(QTest::qWaitFor([&] { return FEnds.size() == ends; }, kWaitLimit)) << label;
            Settle();
            ASSERT_EQ(FEnds.size(), ends) << label;
            const TEnd& end = FEnds.back();
            EXPECT_EQ(end.Success, row.Success) << label;
            EXPECT_EQ(end.Compared, row.Compared) << label;
            // Only a file that took the updater's name is named.
            EXPECT_EQ(end.FileName.isEmpty(), !row.Compared) << label;
            // Compares only as many characters as the expected beginning. For an empty beginning,
            // left(0) is empty and any message passes.
            EXPECT_EQ(end.ErrorString.left(qsizetype(strlen(row.Error))), QString::fromLatin1(row.Error)) << label;
            // In the raising row, the verified file has already taken the name before the handler
            // threw. The failure leaves the updater in place.
            if (row.RaiseOnSuccess) {
                EXPECT_EQ(FolderEntries(), QStringList(QStringLiteral("qor-updater"))) << label;
                EXPECT_EQ(ReadFile(target), updater) << label;
            } else if (earlier) {
                EXPECT_EQ(FolderEntries(), QStringList(QStringLiteral("qor-updater"))) << label;
                EXPECT_EQ(ReadFile(target), earlierCopy) << label;
            } else {
                // Without an earlier copy, no file at all may remain, temporary ones included.
                EXPECT_EQ(FolderEntries(), QStringList()) << label;
            }
        }
    }
}

// A link at the updater's name, wherever it leads, is no verified copy; the
// download replaces the link itself and never writes through it.
TEST_F(UpdateFileDownloadTest, ALinkAtTheUpdatersNameIsReplacedNotWrittenThrough)
{
    const struct
    {
        const char* Case;
        bool TargetPresent;
        QByteArray Content;
    } rows[] = {
        { "to another file", true, "#!/bin/sh\necho another file\n" },
        { "to a copy of the very updater", true, DemoUpdater() },
        { "to nothing yet", false, {} },
    };
    const QString link = FFolder.filePath(QStringLiteral("qor-updater"));
    for (const auto& row : rows) {
        FEnds.clear();
        // Removes the link left by the previous row; removing a link removes the link, not its
        // target.
        QFile::remove(link);
        // A separate temporary folder per row, so the link leads outside the download folder.
        QTemporaryDir elsewhere;
        const QString linked = elsewhere.filePath(QStringLiteral("some file of the machine"));
        if (row.TargetPresent) {
            WriteFile(linked, row.Content);
            // The target is made owner read/write only, so a later check can tell whether the
            // download changed its permissions through the link.
            ASSERT_TRUE(QFile::setPermissions(linked, QFile::ReadOwner | QFile::WriteOwner));
        }
        // Creates a symbolic link at the updater's name. In the last row it is dangling.
        ASSERT_TRUE(QFile::link(linked, link)) << row.Case;
        auto file = UpdaterEntry(QStringLiteral("/update/qor_ts/"));
        // Even a link to an exact copy of the updater counts as needing an update.
        EXPECT_TRUE(file->IsNeedUpdate()) << row.Case;
        file->DownloadUpdater();
        ASSERT_TRUE(QTest::qWaitFor([&] { return FEnds.size() == 1; }, kWaitLimit)) << row.Case;
        EXPECT_TRUE(FEnds.front().Compared) << row.Case << ": " << FEnds.front().ErrorString.toStdString();

        const QFileInfo placed(link);
        EXPECT_FALSE(placed.isSymLink()) << row.Case;
        EXPECT_EQ(ReadFile(link), DemoUpdater()) << row.Case;
        // Masked with kAnyoneBits, the placed file must have exactly owner read, write and
        // execute, with no group or other bits.
        EXPECT_EQ(placed.permissions() & kAnyoneBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) << row.Case;
        EXPECT_FALSE(file->IsNeedUpdate()) << row.Case;
        EXPECT_EQ(FolderEntries(), QStringList(QStringLiteral("qor-updater"))) << row.Case;
        // The link's target exists only when it existed before. In the dangling row nothing is
        // created through the link.
        EXPECT_EQ(QFileInfo::exists(linked), row.TargetPresent) << row.Case;
        if (row.TargetPresent) {
            // Both the content and the permissions of the linked file stay as they were.
            EXPECT_EQ(ReadFile(linked), row.Content) << row.Case;
            EXPECT_EQ(QFileInfo(linked).permissions() & kAnyoneBits, QFile::ReadOwner | QFile::WriteOwner) << row.Case;
        }
    }
}

// A folder under the updater's name cannot be replaced: the download fails
// after the whole file has arrived, and the temporary file goes all the same.
TEST_F(UpdateFileDownloadTest, AFolderAtTheUpdatersNameFailsThePlacingAndLeavesNoTemporaryFile)
{
    const QString target = FFolder.filePath(QStringLiteral("qor-updater"));
    // A folder under the updater's name, which a file can't replace.
    ASSERT_TRUE(QDir().mkdir(target));
    auto file = UpdaterEntry(QStringLiteral("/update/qor_ts/"));
    file->DownloadUpdater();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FEnds.size() == 1; }, kWaitLimit));
    EXPECT_FALSE(FEnds.front().Success);
    // The failure is reported as EFCreateError.
    EXPECT_TRUE(FEnds.front().ErrorString.startsWith(QStringLiteral("EFCreateError: ")))
        << FEnds.front().ErrorString.toStdString();
    // Only the folder remains: the downloaded temporary file is removed after the failed placing.
    EXPECT_EQ(FolderEntries(), QStringList(QStringLiteral("qor-updater")));
    EXPECT_TRUE(QFileInfo(target).isDir());
}

// The updater's name is fetched and stored as it stands: nothing in it starts
// a query or a fragment of the address.
TEST_F(UpdateFileDownloadTest, TheUpdatersNameGoesOutEscaped)
{
    const QByteArray updater = DemoUpdater();
    // Lower-case hex digest of the demo updater, written into each entry.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(updater, QCryptographicHash::Md5).toHex());
    const struct
    {
        const char* Name;
        const char* RequestLine;
    } rows[] = {
        { "qor-updater?x=y#z", "GET /update/qor_ts/files/qor-updater%3Fx=y%23z HTTP/1.1" },
        { "qor updater#1", "GET /update/qor_ts/files/qor%20updater%231 HTTP/1.1" },
        { "qor%41updater?", "GET /update/qor_ts/files/qor%2541updater%3F HTTP/1.1" },
    };
    for (const auto& row : rows) {
        const QString name = QString::fromLatin1(row.Name);
        // The served path is the second field of the expected request line. Only a correctly
        // escaped request finds the file.
        const QString served = QString::fromLatin1(row.RequestLine).section(QLatin1Char(' '), 1, 1);
        FServer.SetFile(served, updater);
        QDomDocument document;
        // A minimal document: a "files" folder holding the updater entry. The downloaded path then
        // runs through the files folder, as the request lines show.
        QDomElement folder = document.createElement(QStringLiteral("folder"));
        folder.setAttribute(QStringLiteral("name"), QStringLiteral("files"));
        QDomElement entry = document.createElement(QStringLiteral("updater"));
        entry.setAttribute(QStringLiteral("name"), name);
        entry.setAttribute(QStringLiteral("size"), QString::number(updater.size()));
        entry.setAttribute(QStringLiteral("md5"), md5);
        document.appendChild(folder).appendChild(entry);
        FEnds.clear();
        auto file = Entry(entry, QStringLiteral("/update/qor_ts/"));
        file->DownloadUpdater();
        ASSERT_TRUE(QTest::qWaitFor([&] { return FEnds.size() == 1; }, kWaitLimit)) << row.Name;
        EXPECT_EQ(FServer.RequestLines().last(), QString::fromLatin1(row.RequestLine)) << row.Name;
        EXPECT_TRUE(FEnds.front().Compared) << row.Name << ": " << FEnds.front().ErrorString.toStdString();
        // The file is stored under the raw name, with nothing escaped.
        EXPECT_EQ(ReadFile(FFolder.filePath(name)), updater) << row.Name;
    }
}

} // namespace
