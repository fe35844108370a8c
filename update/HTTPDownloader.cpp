/*
 * Downloads one address over Qt's network stack within fixed limits and reports the outcome
 * through std::function handlers. Start sends the request, and the reply's signals drive
 * HeadersArrived, ReadBody, ReportWork and ReplyFinished, each of which restarts the single-shot
 * receive timer. Redirects are followed by hand: FollowRedirect checks the target and SendRequest
 * fetches it as a new request. Every end, success or failure, goes through Finish, which releases
 * the reply and queues Report on the event loop, where the final status and the result handler
 * run. FRunning, FTerminated and FReply are the state each step checks, so a transfer ends once
 * and nothing is reported after Stop.
 */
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

// The network layer holds at most this much of a body for the reader before
// it stops reading the socket; the reader takes it in pieces of kReadPiece.
constexpr qint64 kReadBufferSize = 1024 * 1024;
constexpr qint64 kReadPiece = 256 * 1024;
// The body of an answer other than a success, an error page, is read no
// further than this.
constexpr qint64 kMaxUnwantedBody = 1024 * 1024;

// A reply without a status attribute, such as one that never reached a server, reads as 0 and so
// counts as no success.
bool IsSuccessStatus(const QNetworkReply& AReply)
{
    const int status = AReply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// Letters, digits and the listed delimiters pass; "%", "#", brackets, blanks, controls and every
// byte above 127 do not. The search stops short of the string's closing zero, so a zero byte is
// escaped too.
bool IsSafeURLByte(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr char kSafe[] = "-._~:/?@!$&'()*+,;=";
    return c != 0 && std::find(std::begin(kSafe), std::end(kSafe) - 1, char(c)) != std::end(kSafe) - 1;
}

// Writes the byte as "%" and two upper-case hex digits, high half first: 0xC3 becomes "%C3".
void AppendEscaped(QString& AResult, unsigned char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    AResult += QLatin1Char('%');
    AResult += QLatin1Char(kHex[c >> 4]);
    AResult += QLatin1Char(kHex[c & 15]);
}

} // namespace

QString PathEncode(const QString& AURL)
{
    const QByteArray bytes = AURL.toUtf8();
    // The host ends where the path or the query begins.
    const qsizetype schemeEnd = bytes.indexOf("://");
    // Without "://" there is no host: hostStart stays -1, the loop below never runs, and every
    // bracket is escaped.
    const qsizetype hostStart = schemeEnd < 0 ? -1 : schemeEnd + 3;
    qsizetype hostEnd = hostStart;
    while (hostStart >= 0 && hostEnd < bytes.size() && bytes[hostEnd] != '/' && bytes[hostEnd] != '?')
        ++hostEnd;
    QString result;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Brackets are kept only inside the host span, which runs from just after "://" up to the
        // first "/" or "?".
        const bool hostBracket = (c == '[' || c == ']') && i >= hostStart && i < hostEnd;
        if (IsSafeURLByte(c) || hostBracket)
            result += QLatin1Char(char(c));
        else
            AppendEscaped(result, c);
    }
    return result;
}

QString PathEncode(const QString& ABaseURL, const QString& ANames)
{
    QString result = PathEncode(ABaseURL);
    for (const char byte : ANames.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (IsSafeURLByte(c) && c != '?')
            result += QLatin1Char(byte);
        else
            AppendEscaped(result, c);
    }
    return result;
}

bool IsAllowedDownloadAddress(const QUrl& AURL)
{
    // An address that QUrl deems invalid, or one without a host, is refused before the scheme is
    // looked at; any https host passes.
    if (!AURL.isValid() || AURL.host().isEmpty())
        return false;
    const QString scheme = AURL.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // The updater is started as a program: plain http only for the tests' own server.
    const QString host = AURL.host();
    // host() returns an IPv6 literal without its brackets, so "[::1]" is read here as ::1. A name
    // other than "localhost" does not parse as an address and is refused.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The class name comes from demangling the dynamic type, and the text falls back to "Exception"
// when that fails. Exception subclasses give Message(); others give what(), read in the local
// 8-bit encoding. Example: "EReadTimeout: Nothing received for 30000 ms."
QString ExceptionText(const std::exception& AError)
{
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter.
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
    // The timer fires only after FReceiveTimeout ms pass with no restart, and it then ends the
    // transfer with EReadTimeout.
    FReceiveTimer->setSingleShot(true);
    connect(FReceiveTimer, &QTimer::timeout, this, [this] {
        const EReadTimeout error(QStringLiteral("Nothing received for %1 ms.").arg(FReceiveTimeout));
        Finish(&error);
    });
}

THTTPDownloader::~THTTPDownloader()
{
    // Stop aborts a live reply and sets FTerminated, so a Report that is already queued does
    // nothing.
    Stop();
}

void THTTPDownloader::SetURL(const QString& AURL)
{
    FURL = PathEncode(AURL);
}

void THTTPDownloader::SetURL(const QString& ABaseURL, const QString& ANames)
{
    FURL = PathEncode(ABaseURL, ANames);
}

void THTTPDownloader::Start()
{
    // A downloader runs once. After the first Start, or after Stop, further calls do nothing, and
    // another transfer needs a new object.
    if (FStarted || FTerminated)
        return;
    FStarted = true;
    FRunning = true;
    // FSuccess stays true until Finish decides it. The stream is emptied so that no earlier body
    // remains.
    FSuccess = true;
    FMemoryStream.Clear();
    // FURL holds the escaped form from PathEncode, so it is read as already encoded. Strict mode
    // makes a malformed address invalid, and the check below then refuses it.
    const QUrl url = QUrl::fromEncoded(FURL.toLatin1(), QUrl::StrictMode);
    if (!IsAllowedDownloadAddress(url)) {
        const EAddressRefused error(QStringLiteral("Not fetched from %1: only https is allowed.").arg(FURL));
        // FRunning is already true here, which Finish needs before it acts; the refusal is
        // reported from the event loop after Start returns.
        Finish(&error);
        return;
    }
    FManager = new QNetworkAccessManager(this);
    SendRequest(url);
}

void THTTPDownloader::SendRequest(const QUrl& AURL)
{
    // Reset for each request, so bytes of a redirect's answer do not count against the limits of
    // the final body.
    FReceived = 0;
    QNetworkRequest request(AURL);
    // Each redirect is checked and counted here, and fetched as a request of its own.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    FReply = FManager->get(request);
    // Caps what Qt buffers for this reply at kReadBufferSize; once that is full, the socket is not
    // read until ReadBody takes data.
    FReply->setReadBufferSize(kReadBufferSize);
    connect(FReply, &QNetworkReply::socketStartedConnecting, this,
        [this] { ReportStatus(THTTPStatus::hsConnecting, QStringLiteral("Connecting to %1.").arg(FReply->url().host())); });
    connect(FReply, &QNetworkReply::requestSent, this,
        [this] { ReportStatus(THTTPStatus::hsConnected, QStringLiteral("Connected.")); });
    connect(FReply, &QNetworkReply::metaDataChanged, this, [this] { HeadersArrived(); });
    connect(FReply, &QNetworkReply::readyRead, this, [this] { ReadBody(); });
    connect(FReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { ReportWork(received); });
    connect(FReply, &QNetworkReply::finished, this, [this] { ReplyFinished(); });
    FReceiveTimer->start(FReceiveTimeout);
}

void THTTPDownloader::Stop()
{
    // Stopping twice does nothing. FRunning is cleared too, so a later Finish from the timer or a
    // reply signal does nothing, and FTerminated keeps Report silent.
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
    // FReply is cleared and the reply's connections to this object are cut before abort, so the
    // signals that abort emits do not reach ReplyFinished or ReadBody. deleteLater is used because
    // this may run inside one of the reply's own signals.
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void THTTPDownloader::RunHandler(const std::function<void()>& AHandler)
{
    // An exception from a handler becomes the transfer's failure instead of escaping into Qt's
    // signal dispatch; anything that is not a std::exception is reported as "Unknown failure."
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
    // Only the body asked for is progress.
    if (!FReply || !IsSuccessStatus(*FReply))
        return;
    // Progress on the wanted body counts as activity for the receive timeout.
    FReceiveTimer->start(FReceiveTimeout);
    FWorkMode = TWorkMode::wmRead;
    // Clamped to the int32_t range, so 3 GiB received is reported as 2147483647.
    FWorkCount = int32_t(std::min<int64_t>(ACount, std::numeric_limits<int32_t>::max()));
    if (FOnWorkLink)
        RunHandler([&] { FOnWorkLink(this, FWorkMode, FWorkCount); });
}

void THTTPDownloader::HeadersArrived()
{
    FReceiveTimer->start(FReceiveTimeout);
    // The body of a redirect is never wanted, so it is not waited for.
    const QUrl redirect = FReply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!redirect.isEmpty()) {
        FollowRedirect(FReply->url().resolved(redirect));
        return;
    }
    const QVariant length = FReply->header(QNetworkRequest::ContentLengthHeader);
    // Without Content-Length nothing is decided yet; ReadBody enforces the limits as the bytes
    // arrive.
    if (!length.isValid())
        return;
    if (!IsSuccessStatus(*FReply)) {
        // An error page announced above 1 MiB fails at once with its status. A shorter one is
        // read, and its status is reported when it finishes.
        if (length.toLongLong() > kMaxUnwantedBody)
            FailWithStatus();
        return;
    }
    // The announced length alone fails the transfer, before any byte of the body reaches the sink
    // or the stream.
    if (length.toLongLong() > FMaxSize) {
        const EResponseTooLarge error(
            QStringLiteral("The body of %1 bytes exceeds %2 bytes.").arg(length.toLongLong()).arg(FMaxSize));
        Finish(&error);
    }
}

void THTTPDownloader::ReadBody()
{
    if (!FReply)
        return;
    FReceiveTimer->start(FReceiveTimeout);
    // An error page is not what was asked for; it is read to its end only
    // while it is short, so that an endless one cannot keep the transfer going.
    if (!IsSuccessStatus(*FReply)) {
        // skip discards the bytes but returns how many, so FReceived counts the error page toward
        // kMaxUnwantedBody.
        FReceived += FReply->skip(FReply->bytesAvailable());
        if (FReceived > kMaxUnwantedBody)
            FailWithStatus();
        return;
    }
    // Stop, or a failing sink, releases the reply.
    while (FReply && FReply->bytesAvailable() > 0) {
        const QByteArray piece = FReply->read(kReadPiece);
        // Checked before the piece is passed on, so the sink or stream never takes more than
        // FMaxSize bytes. With FMaxSize 1000000, FReceived 900000 and a piece of 262144, the sum
        // 1162144 fails the transfer and the piece is dropped.
        if (FReceived + piece.size() > FMaxSize) {
            const EResponseTooLarge error(QStringLiteral("The body exceeds %1 bytes.").arg(FMaxSize));
            Finish(&error);
            return;
        }
        FReceived += piece.size();
        // A sink that raises makes RunHandler call Finish, which releases the reply; the loop
        // condition then ends the loop.
        if (FBodySink)
            RunHandler([&] { FBodySink(piece.constData(), piece.size()); });
        else
            FMemoryStream.WriteBuffer(piece.constData(), piece.size());
    }
}

void THTTPDownloader::FollowRedirect(const QUrl& ATarget)
{
    // FRedirects is never reset, so it counts every redirect of the transfer, and the eleventh one
    // fails it.
    if (++FRedirects > kMaxRedirects) {
        const ETooManyRedirects error(
            QStringLiteral("More than %1 redirects, the last to %2.").arg(kMaxRedirects).arg(ATarget.toString()));
        Finish(&error);
        return;
    }
    const QString scheme = QUrl::fromEncoded(FURL.toLatin1()).scheme();
    // The target has to keep the scheme of the first address and also pass
    // IsAllowedDownloadAddress. An https transfer therefore never drops to http, and a loopback
    // http address cannot move to https.
    if (ATarget.scheme() != scheme || !IsAllowedDownloadAddress(ATarget)) {
        const EAddressRefused error(QStringLiteral("Redirect to %1 refused.").arg(ATarget.toString()));
        Finish(&error);
        return;
    }
    // The redirect's reply is dropped without its body being read.
    ReleaseReply();
    SendRequest(ATarget);
}

void THTTPDownloader::ReplyFinished()
{
    // Bytes still buffered are taken first. If that ended the transfer, FReply is null and nothing
    // is left to decide.
    ReadBody();
    if (!FReply)
        return;
    if (FReply->error() == QNetworkReply::NoError && IsSuccessStatus(*FReply)) {
        Finish(nullptr);
        return;
    }
    // An answer with an error status is reported as its status line; the network error text is
    // used only when no status arrived.
    if (FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !IsSuccessStatus(*FReply)) {
        FailWithStatus();
        return;
    }
    const ESocketError error(FReply->errorString());
    Finish(&error);
}

void THTTPDownloader::FailWithStatus()
{
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = FReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // The message has the form of a status line, such as "HTTP/1.1 404 Not Found".
    const EHTTPProtocolError error(QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason));
    Finish(&error);
}

void THTTPDownloader::Finish(const std::exception* AFailure)
{
    // Only the first end counts. FRunning turns false here, so later calls from the timer, a reply
    // signal or a raising handler are ignored.
    if (!FRunning)
        return;
    FRunning = false;
    FReceiveTimer->stop();
    ReleaseReply();
    FSuccess = !AFailure;
    if (AFailure) {
        FErrorString = ExceptionText(*AFailure);
        // A failed transfer hands the result handler an empty stream.
        FMemoryStream.Clear();
    }
    // Rewound so that the result handler reads the body from its start.
    FMemoryStream.SetPosition(0);
    // Reported from the event loop, never from inside the reply's own signal.
    QTimer::singleShot(0, this, [this] { Report(); });
}

void THTTPDownloader::Report()
{
    if (FTerminated)
        return;
    // The status handler may delete this object, and the guarded pointer shows whether the object
    // still exists.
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
    // When the object is gone or stopped, or the transfer had already failed, the handler has
    // already heard the outcome, so the exception is only logged.
    if (!alive || FTerminated || !FSuccess) {
        qCWarning(lcDownload) << "the handler of a failed download raised:" << failure;
        return;
    }
    // Whoever waits for the download hears of the failure instead of nothing.
    FSuccess = false;
    FErrorString = failure;
    FMemoryStream.Clear();
    try {
        // The handler is called a second time, now with failure. Whatever this call raises is only
        // logged, so the handler runs at most twice.
        handler(this, false, FMemoryStream);
    } catch (const std::exception& error) {
        qCWarning(lcDownload) << "the handler of a failed download raised:" << error.what();
    } catch (...) {
        qCWarning(lcDownload) << "the handler of a failed download raised";
    }
}
