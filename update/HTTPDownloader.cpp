#include "HTTPDownloader.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(lcDownload, "qor.update.download")

namespace {

bool IsSafeURLByte(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr char kSafe[] = "-._~:/?@!$&'()*+,;=";
    return c != 0 && std::find(std::begin(kSafe), std::end(kSafe) - 1, char(c)) != std::end(kSafe) - 1;
}

} // namespace

QString PathEncode(const QString& AURL)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString result;
    for (const char byte : AURL.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (IsSafeURLByte(c)) {
            result += QLatin1Char(char(c));
        } else {
            result += QLatin1Char('%');
            result += QLatin1Char(kHex[c >> 4]);
            result += QLatin1Char(kHex[c & 15]);
        }
    }
    return result;
}

bool IsAllowedDownloadAddress(const QUrl& AURL)
{
    if (!AURL.isValid() || AURL.host().isEmpty())
        return false;
    const QString scheme = AURL.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // The updater is started as a program: plain http only for the tests' own server.
    const QString host = AURL.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString ExceptionText(const std::exception& AError)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(AError).name(), nullptr, nullptr, &status), std::free);
    const QString className = status == 0 && name ? QString::fromLatin1(name.get()) : QStringLiteral("Exception");
    const auto* own = dynamic_cast<const Exception*>(&AError);
    const QString message = own ? own->Message() : QString::fromLocal8Bit(AError.what());
    return QStringLiteral("%1: %2").arg(className, message);
}

THTTPDownloader::THTTPDownloader(QObject* parent)
    : QObject(parent)
    , FReceiveTimer(new QTimer(this))
{
    FReceiveTimer->setSingleShot(true);
    connect(FReceiveTimer, &QTimer::timeout, this, [this] {
        const EReadTimeout error(QStringLiteral("Nothing received for %1 ms.").arg(FReceiveTimeout));
        Finish(&error);
    });
}

THTTPDownloader::~THTTPDownloader()
{
    Stop();
}

void THTTPDownloader::SetURL(const QString& AURL)
{
    FURL = PathEncode(AURL);
}

void THTTPDownloader::Start()
{
    if (FStarted || FTerminated)
        return;
    FStarted = true;
    FRunning = true;
    FSuccess = true;
    FMemoryStream.Clear();
    const QUrl url = QUrl::fromEncoded(FURL.toLatin1(), QUrl::StrictMode);
    if (!IsAllowedDownloadAddress(url)) {
        const EAddressRefused error(QStringLiteral("Not fetched from %1: only https is allowed.").arg(FURL));
        Finish(&error);
        return;
    }
    FManager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    FReply = FManager->get(request);
    connect(FReply, &QNetworkReply::socketStartedConnecting, this,
        [this] { ReportStatus(THTTPStatus::hsConnecting, QStringLiteral("Connecting to %1.").arg(FReply->url().host())); });
    connect(FReply, &QNetworkReply::requestSent, this,
        [this] { ReportStatus(THTTPStatus::hsConnected, QStringLiteral("Connected.")); });
    connect(FReply, &QNetworkReply::metaDataChanged, this, [this] {
        FReceiveTimer->start(FReceiveTimeout);
        const QVariant length = FReply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > FMaxSize) {
            const EResponseTooLarge error(
                QStringLiteral("The body of %1 bytes exceeds %2 bytes.").arg(length.toLongLong()).arg(FMaxSize));
            Finish(&error);
        }
    });
    connect(FReply, &QNetworkReply::readyRead, this, [this] { ReadBody(); });
    connect(FReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { ReportWork(received); });
    connect(FReply, &QNetworkReply::redirected, this, [this](const QUrl& target) { Redirected(target); });
    connect(FReply, &QNetworkReply::finished, this, [this] { ReplyFinished(); });
    FReceiveTimer->start(FReceiveTimeout);
}

void THTTPDownloader::Stop()
{
    if (FTerminated)
        return;
    FTerminated = true;
    FRunning = false;
    FReceiveTimer->stop();
    ReleaseReply();
}

void THTTPDownloader::ReleaseReply()
{
    if (!FReply)
        return;
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void THTTPDownloader::RunHandler(const std::function<void()>& AHandler)
{
    try {
        AHandler();
    } catch (const std::exception& error) {
        Finish(&error);
    } catch (...) {
        const Exception error(QStringLiteral("Unknown failure."));
        Finish(&error);
    }
}

void THTTPDownloader::ReportStatus(THTTPStatus AStatus, const QString& AText)
{
    FStatus = AStatus;
    FStatusText = AText;
    if (FOnStatusLink)
        RunHandler([&] { FOnStatusLink(this, AStatus, AText); });
}

void THTTPDownloader::ReportWork(int64_t ACount)
{
    if (!FReply)
        return;
    FReceiveTimer->start(FReceiveTimeout);
    FWorkMode = TWorkMode::wmRead;
    FWorkCount = int32_t(std::min<int64_t>(ACount, std::numeric_limits<int32_t>::max()));
    if (FOnWorkLink)
        RunHandler([&] { FOnWorkLink(this, FWorkMode, FWorkCount); });
}

void THTTPDownloader::ReadBody()
{
    if (!FReply)
        return;
    FReceiveTimer->start(FReceiveTimeout);
    const QByteArray bytes = FReply->readAll();
    if (FMemoryStream.Size() + bytes.size() > FMaxSize) {
        const EResponseTooLarge error(QStringLiteral("The body exceeds %1 bytes.").arg(FMaxSize));
        Finish(&error);
        return;
    }
    FMemoryStream.WriteBuffer(bytes.constData(), bytes.size());
}

void THTTPDownloader::Redirected(const QUrl& ATarget)
{
    // The reply already carries the target as its address: compare with the one asked for.
    const QString scheme = QUrl::fromEncoded(FURL.toLatin1()).scheme();
    if (ATarget.scheme() != scheme || !IsAllowedDownloadAddress(ATarget)) {
        const EAddressRefused error(QStringLiteral("Redirect to %1 refused.").arg(ATarget.toString()));
        Finish(&error);
        return;
    }
    Q_EMIT FReply->redirectAllowed();
}

void THTTPDownloader::ReplyFinished()
{
    ReadBody();
    if (!FReply)
        return;
    const QNetworkReply::NetworkError code = FReply->error();
    if (code == QNetworkReply::NoError) {
        Finish(nullptr);
        return;
    }
    const QVariant status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 300) {
        const QString reason = FReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const EHTTPProtocolError error(QStringLiteral("HTTP/1.1 %1 %2").arg(status.toInt()).arg(reason));
        Finish(&error);
        return;
    }
    const ESocketError error(FReply->errorString());
    Finish(&error);
}

void THTTPDownloader::Finish(const std::exception* AFailure)
{
    if (!FRunning)
        return;
    FRunning = false;
    FReceiveTimer->stop();
    ReleaseReply();
    FSuccess = !AFailure;
    if (AFailure) {
        FErrorString = ExceptionText(*AFailure);
        FMemoryStream.Clear();
    }
    FMemoryStream.SetPosition(0);
    // Reported from the event loop, never from inside the reply's own signal.
    QTimer::singleShot(0, this, [this] { Report(); });
}

void THTTPDownloader::Report()
{
    if (FTerminated)
        return;
    const QPointer<THTTPDownloader> alive(this);
    ReportStatus(THTTPStatus::hsDisconnected, QStringLiteral("Disconnected."));
    if (!alive || FTerminated || !FOnHTTPDownloadedLink)
        return;
    // A copy, so that the handler may replace itself or free this object.
    const TOnHTTPDownloadedEvent handler = FOnHTTPDownloadedLink;
    QString failure;
    try {
        handler(this, FSuccess, FMemoryStream);
        return;
    } catch (const std::exception& error) {
        failure = ExceptionText(error);
    } catch (...) {
        failure = QStringLiteral("Exception: Unknown failure.");
    }
    if (!alive || FTerminated || !FSuccess) {
        qCWarning(lcDownload) << "the handler of a failed download raised:" << failure;
        return;
    }
    // Whoever waits for the download hears of the failure instead of nothing.
    FSuccess = false;
    FErrorString = failure;
    FMemoryStream.Clear();
    try {
        handler(this, false, FMemoryStream);
    } catch (const std::exception& error) {
        qCWarning(lcDownload) << "the handler of a failed download raised:" << error.what();
    } catch (...) {
        qCWarning(lcDownload) << "the handler of a failed download raised";
    }
}
