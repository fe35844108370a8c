#pragma once

#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;

// Failures of a transfer; their class name opens the downloader's ErrorString.
class EDownloadError : public Exception
{
public:
    using Exception::Exception;
};

// The server answered with an error status; the message is its status line.
class EHTTPProtocolError : public EDownloadError
{
public:
    using EDownloadError::EDownloadError;
};

// The connection could not be made or broke off.
class ESocketError : public EDownloadError
{
public:
    using EDownloadError::EDownloadError;
};

class EReadTimeout : public EDownloadError
{
public:
    using EDownloadError::EDownloadError;
};

class EResponseTooLarge : public EDownloadError
{
public:
    using EDownloadError::EDownloadError;
};

// An address, or a redirect, the downloader does not fetch from.
class EAddressRefused : public EDownloadError
{
public:
    using EDownloadError::EDownloadError;
};

// More redirects than the downloader follows.
class ETooManyRedirects : public EDownloadError
{
public:
    using EDownloadError::EDownloadError;
};

enum class TWorkMode : uint8_t { wmRead, wmWrite };
enum class THTTPStatus : uint8_t { hsConnecting, hsConnected, hsDisconnected };

class THTTPDownloader;
using TWorkEvent = std::function<void(THTTPDownloader* ASender, TWorkMode AWorkMode, int32_t AWorkCount)>;
using TStatusEvent = std::function<void(THTTPDownloader* ASender, THTTPStatus AStatus, const QString& AStatusText)>;
using TOnHTTPDownloadedEvent = std::function<void(THTTPDownloader* ASender, bool ASuccess, TMemoryStream& AStream)>;
// Takes the body piece by piece as it arrives.
using TBodySink = std::function<void(const char* AData, qsizetype ASize)>;

// Fetches one address into memory, or into a body sink, once. The transfer
// runs asynchronously on the thread that made the object (the user-interface
// thread): every event arrives there from the event loop, status and
// progress first, the result last and exactly once, unless Stop came first,
// after which nothing is reported. Only https is fetched, or http on the
// loopback, and so are the up to kMaxRedirects redirects it follows, each as
// soon as its head has arrived; only the body of a success status is taken
// and shows as progress. A transfer that receives nothing for ReceiveTimeout
// fails, and so do a body above MaxSize and an error page above 1 MiB. The
// object may be destroyed from inside its result handler, not from inside
// the others.
class THTTPDownloader : public QObject
{
public:
    static constexpr int kDefaultReceiveTimeout = 30000;
    static constexpr int64_t kDefaultMaxSize = 1024 * 1024;
    static constexpr int kMaxRedirects = 10;

    explicit THTTPDownloader(QObject* parent = nullptr);
    ~THTTPDownloader() override;

    // Stored path-encoded (PathEncode).
    void SetURL(const QString& AURL);
    void SetURL(const QString& ABaseURL, const QString& ANames);
    const QString& URL() const { return FURL; }
    // Does nothing after the first call or after Stop.
    void Start();
    // Aborts the transfer at once; nothing is reported afterwards.
    void Stop();
    bool Running() const { return FRunning; }
    bool Terminated() const { return FTerminated; }

    bool Success() const { return FSuccess; }
    // "Class: message" of the failure.
    const QString& ErrorString() const { return FErrorString; }
    THTTPStatus Status() const { return FStatus; }
    const QString& StatusText() const { return FStatusText; }
    TWorkMode WorkMode() const { return FWorkMode; }
    int32_t WorkCount() const { return FWorkCount; }
    TMemoryStream& Stream() { return FMemoryStream; }

    void SetOnWorkLink(TWorkEvent AEvent) { FOnWorkLink = std::move(AEvent); }
    void SetOnStatusLink(TStatusEvent AEvent) { FOnStatusLink = std::move(AEvent); }
    void SetOnHTTPDownloadedLink(TOnHTTPDownloadedEvent AEvent) { FOnHTTPDownloadedLink = std::move(AEvent); }
    // The body goes to the sink as it arrives instead of into Stream, so
    // that memory stays flat whatever its size; a sink that raises fails
    // the transfer with its failure.
    void SetBodySink(TBodySink ASink) { FBodySink = std::move(ASink); }
    // Milliseconds without a byte after which the transfer fails.
    void SetReceiveTimeout(int AMilliseconds) { FReceiveTimeout = AMilliseconds; }
    void SetMaxSize(int64_t ABytes) { FMaxSize = ABytes; }

private:
    void ReportStatus(THTTPStatus AStatus, const QString& AText);
    void ReportWork(int64_t ACount);
    void SendRequest(const QUrl& AURL);
    void HeadersArrived();
    void ReadBody();
    void ReplyFinished();
    void FollowRedirect(const QUrl& ATarget);
    // Fails the transfer with the reply's error status.
    void FailWithStatus();
    // Ends the transfer; the result follows from the event loop.
    void Finish(const std::exception* AFailure);
    void ReleaseReply();
    void Report();
    // Runs a status or progress handler; a handler that raises fails the transfer.
    void RunHandler(const std::function<void()>& AHandler);

    QString FURL;
    QNetworkAccessManager* FManager = nullptr;
    QNetworkReply* FReply = nullptr;
    QTimer* FReceiveTimer;
    TMemoryStream FMemoryStream;
    int64_t FReceived = 0;
    int FRedirects = 0;
    bool FStarted = false;
    bool FRunning = false;
    bool FTerminated = false;
    bool FSuccess = false;
    QString FErrorString;
    THTTPStatus FStatus = THTTPStatus::hsDisconnected;
    QString FStatusText;
    TWorkMode FWorkMode = TWorkMode::wmRead;
    int32_t FWorkCount = 0;
    int FReceiveTimeout = kDefaultReceiveTimeout;
    int64_t FMaxSize = kDefaultMaxSize;
    TWorkEvent FOnWorkLink;
    TStatusEvent FOnStatusLink;
    TOnHTTPDownloadedEvent FOnHTTPDownloadedLink;
    TBodySink FBodySink;
};

// The address with blanks, controls, "%", characters that cannot stand in an
// address and every non-ASCII character (as its UTF-8 bytes) written "%XX";
// letters, digits and the delimiters ":/?&=;@" and the like stay, and so do
// the brackets of an IPv6 host ("http://[::1]:8080/").
QString PathEncode(const QString& AURL);
// An address made of a base address and a relative path of folder and file
// names: the base as above, the names with their "?" and "#" escaped too,
// since they belong to a name and start no query or fragment.
QString PathEncode(const QString& ABaseURL, const QString& ANames);

// Whether the program fetches from the address: https, or http on the loopback.
bool IsAllowedDownloadAddress(const QUrl& AURL);

// "Class: message" of a failure, the class as the program names it.
QString ExceptionText(const std::exception& AError);
