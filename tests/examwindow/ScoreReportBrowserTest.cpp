/*
 * Tests showing a template score report in a web view. It checks which addresses count as inside
 * the report folder, and that the filled index page shows with its stylesheet and picture. It also
 * checks that files outside the folder and remote addresses fail to load, that template scripts do
 * not run, and that WebRTC sends no UDP even with scripts on. The ScoreReportTemplate fixture
 * links a frame to a TCustomScoreReport loaded from a folder record. CreateAndLoad builds the
 * report and waits for the page; the helpers read the page through callbacks and poll until their
 * answer arrives or settles.
 */
#include "examwindow/CustomScoreReport.h"
#include "examwindow/QorHistoryItem.h"
#include "examwindow/ScoreReportBrowser.h"
#include "examwindow/ScoreReportFrameUnit.h"
#include "platform/richtext/RichView.h"
#include "tests/examwindow/ScoreReportFixtures.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/ReportTemplateBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// Generous: the web engine's first start takes a few seconds.
constexpr int kLoadTimeoutMs = 30000;

// Only a local file with no host, lying strictly below the folder, is accepted. ".." segments are
// resolved before the check. The folder must match whole path components, so "{A}2" does not count
// as inside "{A}". An empty folder accepts nothing.
TEST(IsUrlInsideFolder, AcceptsOnlyLocalFilesBelowTheFolder)
{
    struct Row
    {
        const char* name;
        QUrl url;
        const char* folder;
        bool inside;
    };
    const Row rows[] = {
        { "file in the folder", QUrl::fromLocalFile("/tmp/{A}/rep/index.htm"), "/tmp/{A}", true },
        { "file in a subfolder", QUrl::fromLocalFile("/tmp/{A}/rep/css/a.css"), "/tmp/{A}/", true },
        { "the folder itself", QUrl::fromLocalFile("/tmp/{A}"), "/tmp/{A}", false },
        { "climbing out", QUrl::fromLocalFile("/tmp/{A}/rep/../../secret.txt"), "/tmp/{A}", false },
        { "a sibling sharing the prefix", QUrl::fromLocalFile("/tmp/{A}2/index.htm"), "/tmp/{A}", false },
        { "a remote address", QUrl(QStringLiteral("http://127.0.0.1/tmp/{A}/x.png")), "/tmp/{A}", false },
        { "a file on another host", QUrl(QStringLiteral("file://server/tmp/{A}/x.png")), "/tmp/{A}", false },
        { "a data address", QUrl(QStringLiteral("data:text/html,<p>x</p>")), "/tmp/{A}", false },
        { "no folder", QUrl::fromLocalFile("/tmp/{A}/index.htm"), "", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsUrlInsideFolder(row.url, QLatin1String(row.folder)), row.inside) << row.name;
}

// A report frame with a template, its temporary folder inside a folder of
// the test's own.
class ScoreReportTemplate : public testing::Test
{
protected:
    // The temp folder is made and TMPDIR points into it before the frame builds anything. The
    // record is loaded and the report linked before a test calls CreateScoreReport.
    ScoreReportTemplate()
    {
        QDir(FRoot.path()).mkdir(QStringLiteral("temp"));
        FEnvironment.Set("TMPDIR", FRoot.filePath(QStringLiteral("temp")));
        FillReportRecord(FRecord);
        FFrame.resize(800, 600);
        FFrame.LoadScoreInfo(FRecord);
        FFrame.SetCustomScoreReportLink(&FReport);
    }

    void LoadTemplate(const TFolderRecordBuilder& folder)
    {
        // The builder's record bytes are read as the stream a saved report would give. Enabling
        // the report makes CreateScoreReport take the template path.
        TMemoryStream stream(folder.Record());
        FReport.LoadFromStream(stream);
        FReport.SetEnabled(true);
    }

    // Builds the report and waits until its page has loaded.
    bool CreateAndLoad()
    {
        FFrame.CreateScoreReport(false);
        // With no browser made, for example when running as root, this returns false, so the
        // test's ASSERT stops it.
        if (!FFrame.CurrentWebBrowser())
            return false;
        QSignalSpy loaded(WebView(), &QWebEngineView::loadFinished);
        // The first argument of loadFinished is the page's success flag, so a failed load also
        // returns false.
        return loaded.wait(kLoadTimeoutMs) && loaded.first().first().toBool();
    }

    QWebEngineView* WebView() { return FFrame.CurrentWebBrowser()->findChild<QWebEngineView*>(); }
    QWebEnginePage* Page() { return WebView()->page(); }

    QString PlainText()
    {
        // Shared storage outlives this call, so a callback arriving after the timeout writes to
        // live memory. The optional tells "no answer yet" from an empty text.
        auto text = std::make_shared<std::optional<QString>>();
        Page()->toPlainText([text](const QString& value) { *text = value; });
        // On timeout this returns a marker text that no expectation matches.
        return QTest::qWaitFor([&] { return text->has_value(); }, kLoadTimeoutMs) ? **text
                                                                                  : QStringLiteral("<no answer>");
    }

    // The page's own scripts are off; the test's run in a world of their own
    // that shares the page's document.
    QString Evaluate(const QString& script)
    {
        auto result = std::make_shared<std::optional<QString>>();
        Page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
            [result](const QVariant& value) { *result = value.toString(); });
        return QTest::qWaitFor([&] { return result->has_value(); }, kLoadTimeoutMs) ? **result
                                                                                    : QStringLiteral("<no answer>");
    }

    // Waits while the script's value is passing; the value last seen.
    QString WaitWhile(const QString& script, const QString& passing)
    {
        QString value;
        // The wait's result is dropped on purpose. On timeout the caller gets the value last seen,
        // still equal to passing, and its own check fails with it.
        static_cast<void>(QTest::qWaitFor([&] { return (value = Evaluate(script)) != passing; }, kLoadTimeoutMs));
        return value;
    }

    // "loaded" or "failed", once the picture of that id has settled.
    QString ImageState(const QString& id)
    {
        // The script reports 'pending' until the image element is complete. After that it reports
        // 'loaded' when the image has a natural width and 'failed' when it has none.
        return WaitWhile(QStringLiteral("(i => !i.complete ? 'pending' : i.naturalWidth ? 'loaded' : 'failed')"
                                        "(document.getElementById('%1'))")
                             .arg(id),
            QStringLiteral("pending"));
    }

    // The test main turns the web engine's sandbox off when it runs as root,
    // as it does in containers; the program makes no web view then.
    TScoreReportBrowserMakerScope FMaker { [](QWidget* parent) {
        return LoadScoreReportBrowser(ScoreReportBrowserPluginFile(), parent);
    } };
    // Members are destroyed in reverse order: the frame goes first, before the report and record
    // it links to. The browser maker set up above goes last.
    QTemporaryDir FRoot;
    TEnvironmentScope FEnvironment;
    TQorHistoryItem FRecord;
    TCustomScoreReport FReport;
    TScoreReportFrame FFrame;
};

// The placeholders are filled from the record. The stylesheet and the picture are addressed
// relative to the index page.
const QByteArray kFilledPage = "<html><head><link rel=\"stylesheet\" href=\"css/style.css\"></head><body>\n"
                               "<h1><%EXAM_NAME%></h1>\n"
                               "<p><%CANDIDATE_NAME%> scored <%YOU_SCORE%> of <%PASSING_SCORE%></p>\n"
                               "<img id=\"inside\" src=\"pic.png\">\n"
                               "</body></html>\n";

// The stylesheet's text colour, rgb(1, 2, 3), is one no default style uses. Reading it back as the
// paragraph's computed colour shows the stylesheet was applied.
TFolderRecordBuilder FilledTemplate()
{
    return TFolderRecordBuilder(QStringLiteral("rep"))
        .File(QStringLiteral("index.htm"), kFilledPage)
        .File(QStringLiteral("pic.png"), PictureFile("png", 120, 40))
        .Folder(TFolderRecordBuilder(QStringLiteral("css"))
                    .File(QStringLiteral("style.css"), "p { color: rgb(1, 2, 3); }\n"));
}

} // namespace

TEST_F(ScoreReportTemplate, ShowsTheFilledIndexWithItsStylesAndPictures)
{
    LoadTemplate(FilledTemplate());
    ASSERT_TRUE(CreateAndLoad());
    // When the web view shows the report, the rich-text view stays hidden and empty.
    EXPECT_FALSE(FFrame.ScoreReportRichView()->isVisibleTo(&FFrame));
    EXPECT_EQ(FFrame.ScoreReportRichView()->Document().ItemCount(), 0);
    EXPECT_EQ(WebView()->url(), QUrl::fromLocalFile(FReport.IndexFile()));
    const QString text = PlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Networking 101"))) << text.toStdString();
    // The record's 625 and 700 are filled in as 62.5% and 70%.
    EXPECT_TRUE(text.contains(QStringLiteral("Ann Lee scored 62.5% of 70%"))) << text.toStdString();
    EXPECT_EQ(Evaluate(QStringLiteral("getComputedStyle(document.querySelector('p')).color")),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(ImageState(QStringLiteral("inside")), QStringLiteral("loaded"));
}

TEST_F(ScoreReportTemplate, GivesAPageNothingOutsideItsFolder)
{
    // The file lies in the test's root folder, outside the report's folder under root/temp.
    const QString outside = FRoot.filePath(QStringLiteral("outside.png"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PictureFile("png", 10, 10));
    file.close();
    QTcpServer server;
    // A listener on localhost shows whether the page even tried to reach the remote picture.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray page = "<html><body>\n"
                            "<img id=\"outside\" src=\""
        + QUrl::fromLocalFile(outside).toEncoded()
        + "\">\n"
          "<img id=\"remote\" src=\"http://127.0.0.1:"
        + QByteArray::number(server.serverPort())
        + "/x.png\">\n"
          "</body></html>\n";
    LoadTemplate(TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), page));
    ASSERT_TRUE(CreateAndLoad());
    EXPECT_EQ(ImageState(QStringLiteral("outside")), QStringLiteral("failed"));
    EXPECT_EQ(ImageState(QStringLiteral("remote")), QStringLiteral("failed"));
    // This is checked after both pictures have settled as failed.
    EXPECT_FALSE(server.hasPendingConnections());
}

// A report whose script offers the candidate's name and score to a relay
// server on port; the title tells how far the script came.
TFolderRecordBuilder RelayTemplate(quint16 port)
{
    // The script first sets the title to 'script ran'. It then points STUN and TURN at the local
    // UDP socket, using the page's filled text as TURN username, credential and data channel
    // label. The title becomes 'gathered' once ICE gathering completes.
    const QByteArray relay = "127.0.0.1:" + QByteArray::number(port);
    const QByteArray page = "<html><head><title>Report</title></head><body>\n"
                            "<p><%CANDIDATE_NAME%> scored <%YOU_SCORE%></p>\n"
                            "<script>\n"
                            "document.title = 'script ran';\n"
                            "const text = document.body.innerText;\n"
                            "const connection = new RTCPeerConnection({ iceServers: [{ urls: 'stun:"
        + relay + "' }, { urls: 'turn:" + relay
        + "?transport=udp', username: text, credential: text }] });\n"
          "connection.onicegatheringstatechange = () => {\n"
          "  if (connection.iceGatheringState === 'complete') document.title = 'gathered';\n"
          "};\n"
          "connection.createDataChannel(text);\n"
          "connection.createOffer().then(offer => connection.setLocalDescription(offer));\n"
          "</script></body></html>\n";
    return TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("index.htm"), page);
}

TEST_F(ScoreReportTemplate, RunsNoScriptOfTheTemplate)
{
    QUdpSocket relay;
    ASSERT_TRUE(relay.bind(QHostAddress::LocalHost));
    LoadTemplate(RelayTemplate(relay.localPort()));
    ASSERT_TRUE(CreateAndLoad());
    const QString text = PlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Ann Lee scored 62.5%"))) << text.toStdString();
    // A title still reading "Report" means the script never started.
    EXPECT_EQ(Evaluate(QStringLiteral("document.title")), QStringLiteral("Report"));
    EXPECT_FALSE(relay.hasPendingDatagrams());
}

TEST_F(ScoreReportTemplate, KeepsWebRtcOffUdpShouldAScriptRun)
{
    // A page's own settings override those of its profile.
    const TScoreReportBrowserMakerScope scriptsOn([](QWidget* parent) {
        TScoreReportBrowser* browser = LoadScoreReportBrowser(ScoreReportBrowserPluginFile(), parent);
        browser->findChild<QWebEngineView*>()->page()->settings()->setAttribute(
            QWebEngineSettings::JavascriptEnabled, true);
        return browser;
    });
    QUdpSocket relay;
    ASSERT_TRUE(relay.bind(QHostAddress::LocalHost));
    LoadTemplate(RelayTemplate(relay.localPort()));
    ASSERT_TRUE(CreateAndLoad());
    EXPECT_TRUE(PlainText().contains(QStringLiteral("Ann Lee scored 62.5%")));
    // Without UDP the gathering has nothing to wait for.
    EXPECT_EQ(WaitWhile(QStringLiteral("document.title"), QStringLiteral("script ran")), QStringLiteral("gathered"));
    EXPECT_FALSE(relay.hasPendingDatagrams());
}

TEST(CreateScoreReportBrowser, MakesNoneForRoot)
{
    QWidget parent;
    // A browser is made exactly when the effective user id is not 0.
    EXPECT_EQ(CreateScoreReportBrowser(&parent) != nullptr, geteuid() != 0);
}

// Without index.htm no page loads: the view has no URL and no text, and the rich-text view stays
// empty. CreateAndLoad is not used, since no loadFinished would come.
TEST_F(ScoreReportTemplate, StaysBlankWithoutAnIndexFile)
{
    LoadTemplate(TFolderRecordBuilder(QStringLiteral("rep")).File(QStringLiteral("other.htm"), "<p>x</p>"));
    FFrame.CreateScoreReport(false);
    ASSERT_NE(FFrame.CurrentWebBrowser(), nullptr);
    EXPECT_TRUE(WebView()->url().isEmpty());
    EXPECT_EQ(PlainText(), QString());
    EXPECT_EQ(FFrame.ScoreReportRichView()->Document().ItemCount(), 0);
}

TEST_F(ScoreReportTemplate, Screenshot)
{
    // Runs only when a folder for screenshots is given.
    if (qEnvironmentVariableIsEmpty("QOR_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QOR_SCREENSHOT_DIR is not set";
    const QDir shots(qEnvironmentVariable("QOR_SCREENSHOT_DIR"));
    QDir().mkpath(shots.path());
    const QByteArray page = "<html><head><link rel=\"stylesheet\" href=\"css/style.css\"></head><body>\n"
                            "<h1>Score report</h1><h2><%EXAM_NAME%> (<%EXAM_NUMBER%>)</h2>\n"
                            "<table><tr><td>Candidate</td><td><%CANDIDATE_NAME%></td></tr>\n"
                            "<tr><td>Date</td><td><%EXAM_DATE%> <%EXAM_TIME%></td></tr>\n"
                            "<tr><td>Elapsed</td><td><%ELAPSED_TIME%></td></tr>\n"
                            "<tr><td>Passing score</td><td><%PASSING_SCORE%></td></tr>\n"
                            "<tr><td>Your score</td><td><%YOU_SCORE%></td></tr></table>\n"
                            "<%IF_FAIL%><p class=\"fail\">Not passed</p><%END_IF_FAIL%>"
                            "<%IF_PASS%><p class=\"pass\">Passed</p><%END_IF_PASS%>\n"
                            "<ul><%SECTIONS_START%><li><%SECTION_NAME%>: <%SECTION_ITEMS%> items, "
                            "<%SECTION_NAME_PERCENT_CORRECT%></li><%SECTIONS_END%></ul>\n"
                            "<img src=\"pic.png\">\n"
                            "</body></html>\n";
    LoadTemplate(TFolderRecordBuilder(QStringLiteral("rep"))
                     .File(QStringLiteral("index.htm"), page)
                     .File(QStringLiteral("pic.png"), PictureFile("png", 120, 40))
                     .Folder(TFolderRecordBuilder(QStringLiteral("css"))
                                 .File(QStringLiteral("style.css"),
                                       "body { font-family: sans-serif; background: #f4f7fb; }\n"
                                       "h1 { color: #1d4f91; } .fail { color: #c00; font-weight: bold; }\n"
                                       "td { padding: 2px 12px; border-bottom: 1px solid #ccd; }\n")));
    FFrame.setWindowTitle(QStringLiteral("Score report"));
    FFrame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFrame));
    ASSERT_TRUE(CreateAndLoad());
    // The web engine's compositor draws the page some time after it loads,
    // its background first: the page is drawn once its heading and its
    // picture show too.
    const auto pageDrawn = [](const QImage& shot) {
        // The pixel at (5, 5) must be the stylesheet's page background.
        if (shot.isNull() || shot.pixel(5, 5) != qRgb(0xf4, 0xf7, 0xfb))
            return false;
        int heading = 0;
        int picture = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                heading += pixel == qRgb(0x1d, 0x4f, 0x91);
                picture += pixel == qRgb(0xff, 0xff, 0xff);
            }
        // At least one heading-coloured pixel, and at least 120 × 40 = 4800 white pixels, the
        // picture's area.
        return heading > 0 && picture >= 120 * 40;
    };
    QImage shot;
    const bool drawn = QTest::qWaitFor(
        [&] {
            // Converting to RGB32 lets pixels compare equal to qRgb values.
            shot = FFrame.grab().toImage().convertToFormat(QImage::Format_RGB32);
            return pageDrawn(shot);
        },
        kLoadTimeoutMs);
    ASSERT_TRUE(drawn) << "the page was never drawn";
    EXPECT_TRUE(shot.save(shots.filePath(QStringLiteral("score-report-template.png"))));
}
