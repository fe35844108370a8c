#pragma once

#include "examdoc/QorCandidateContainer.h"
#include "netclient/QorClientExamList.h"
#include "netclient/QorNetworkProtocol.h"
#include "platform/Guid.h"
#include "platform/Stream.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TConnectionStatusForm;
class TCustomLogo;
class TCustomScoreReport;
class TExamForm;
class TQorListView;
class QObject;

// How the last exchange ended.
enum class TExchangeEnd : uint8_t {
    eeNone, // running, or none has run
    eeReply, // a reply of the right type: the one success
    eeWrongReply, // a verified reply of another type; nothing is shown
    eeConnectionFailed, // the server could not be reached or its reply cannot arrive whole
    eeCanceled, // Esc or Cancel; nothing is shown
    eeError, // a handler raised; PerformExchange showed the error
};

// Reads the logo block that ends the exam-list reply into the main window's
// logo. For a block it cannot read it raises (EQorIncorrectFileFormat or a
// stream error) and leaves the logo as it was.
using TCustomLogoReader = std::function<void(TStream& ALogoBlock)>;

// Runs a launched exam's window until it closes; by default its ShowModal.
using TExamWindowRunner = std::function<void(TExamForm& AExamForm)>;

// The client's one object for talking with the testing server.
//
// Every request is one exchange: PerformExchange opens a new connection,
// StartClient's events send FRequestStream as soon as it stands, the reply
// body lands in FResultStream, and the connection closes. The exchange runs
// inside the modal loop of the status window, which is where the socket's
// events arrive: SocketConnect sends, SocketRead shows the progress, and the
// first of WholePacketReceived, SocketError, ReceiveFailed or Esc
// (StatusKeyPress) ends the exchange through FinishExchange and closes the
// window; whatever that connection does later is ignored. Boxes about the
// exchange show after the window's loop has ended, never from inside a
// socket event.
class TQorNetworkInteraction
{
public:
    TQorNetworkInteraction(const QString& AServerName, int APort, TQorListView* AExamListListView = nullptr);
    ~TQorNetworkInteraction();
    TQorNetworkInteraction(const TQorNetworkInteraction&) = delete;
    TQorNetworkInteraction& operator=(const TQorNetworkInteraction&) = delete;

    // One exchange of request APacketType, carrying RequestStream(); true when
    // a reply of the matching type arrived, its body then in ResultStream().
    // AStatusText empty shows "Connecting to <server>...". A connection that
    // fails shows the warning that names the server, except for the results
    // request, whose caller asks its own question (LastExchangeEnd tells it
    // why). Returns false at once while another exchange runs.
    [[nodiscard]] bool PerformExchange(TPacketType APacketType, const QString& AStatusText = QString());
    // Ends the running exchange; nothing once it has ended.
    void FinishExchange(bool ASuccess);

    // The server's requests. Each returns the result of its exchange unless
    // said otherwise; a failed exchange shows nothing beyond the exchange's
    // own warning, and a reply body that cannot be read shows the format
    // error and gives false.

    // Request 1: the exam list, the people lists, the score mode, the
    // add-students flag, the teachers and the logo, taken over only when the
    // whole reply has been read. With ACheckingExamList an empty list is told.
    bool RefreshExamList(bool ACheckingExamList);
    // Request 3 for the exam selected in the exam list and SelectedCandidate,
    // the student's GUID for the exam window taken from the selection record
    // in ASelectCandidate (emptied once read). With code 0 the exam window
    // runs modally, ClientForm hidden meanwhile; a reply it cannot show is
    // withdrawn with request 17. Any other code shows its box.
    bool LaunchExam(TStream* ASelectCandidate);
    // The exam window's end event: request 9 with the result message that
    // RequestStream() holds, asking whether to try again while the server
    // cannot be reached. The window hears whether the server took the result;
    // a result it did not take is kept in UnsentResultsFolder().
    void SendExamResults(QObject* ASender);
    // Request 13 with the new-student record in ADataStream, which is
    // emptied whatever happens.
    bool AddCandidate(TMemoryStream& ADataStream);
    // Request 17: withdraws a launched attempt.
    bool RejectExam(const TGUID& AExamGUID);
    // Request 19. The server's message shows as a warning when it took the
    // change, else as an error; true only when it took it.
    bool SetCandidateNewPassword(const TCandidate& ACandidate, const QString& APassword);

    // "unsent results" in the per-user data folder, with a trailing slash.
    static QString UnsentResultsFolder();
    // Keeps AMessage as "<attempt>.bin" in UnsentResultsFolder(), made when
    // missing and closed to others, saved through the folder walked to: 0 or
    // the system error number, and the file's name as shown.
    static int StoreUnsentResult(const TGUID& AAttempt, const QByteArray& AMessage, QString& AShownName);

    TExchangeEnd LastExchangeEnd() const { return FExchangeEnd; }
    bool LastConnectionWasSuccessfull() const { return FLastConnectionWasSuccessfull; }
    // Present only while an exchange runs.
    TConnectionStatusForm* ConnectionStatusForm() const { return FConnectionStatusForm; }

    // The body of the next request; every request writer empties it first.
    TMemoryStream& RequestStream() { return *FRequestStream; }
    // The reply body of the last exchange that received one.
    TMemoryStream& ResultStream() { return *FResultStream; }

    TCustomLogo* CustomLogoLink() const { return FCustomLogoLink; }
    void SetCustomLogoLink(TCustomLogo* value) { FCustomLogoLink = value; }
    // Unset, the logo block is passed over.
    void SetCustomLogoReader(TCustomLogoReader value) { FCustomLogoReader = std::move(value); }
    TCustomScoreReport* CustomScoreReportLink() const { return FCustomScoreReportLink; }
    void SetCustomScoreReportLink(TCustomScoreReport* value) { FCustomScoreReportLink = value; }
    TQorClientSocket& QorSocketClient() const { return *FQorSocketClient; }
    TClientExamList& ClientExamList() const { return *FClientExamList; }
    bool AllowAddCandidatesWithoutPassword() const { return FAllowAddCandidatesWithoutPassword; }
    int ScoreMode() const { return FScoreMode; }
    TCandidateContainer& CandidatesContainer() const { return *FCandidatesContainer; }
    TGroupContainer& GroupsContainer() const { return *FGroupsContainer; }
    TCGRelationsContainer& RelationsContainer() const { return *FCGRelationsContainer; }
    TTeacherContainer& TeacherContainer() const { return *FTeacherContainer; }
    // The candidate of the next launch; not owned.
    TCandidate* SelectedCandidate() const { return FSelectedCandidate; }
    void SetSelectedCandidate(TCandidate* value) { FSelectedCandidate = value; }
    // The main window, hidden while an exam runs; not owned.
    QWidget* ClientForm() const { return FClientForm; }
    void SetClientForm(QWidget* value) { FClientForm = value; }
    const QString& ClientCaption() const { return FClientCaption; }
    void SetClientCaption(const QString& value) { FClientCaption = value; }
    // The next exchange connects to these.
    QString ServerName() const { return FQorSocketClient->ServerName(); }
    void SetServerName(const QString& value) { FQorSocketClient->SetServerName(value); }
    int Port() const { return FQorSocketClient->Port(); }
    void SetPort(int value) { FQorSocketClient->SetPort(value); }
    void SetExamWindowRunner(TExamWindowRunner value) { FExamWindowRunner = std::move(value); }

private:
    // Shows the status window until the exchange has ended, then frees it.
    void RunExchange(const QString& AStatusText);
    void SocketConnect();
    void SocketRead();
    void SocketError();
    void ReceiveFailed();
    void WholePacketReceived(const TPacketHeader& APacketHeader, TStream& AStreamBuffer);
    // Keeps the reply body; true when it answers the running request.
    bool AcceptReply(const TPacketHeader& APacketHeader, TStream& AStreamBuffer);
    void StatusKeyPress(QChar AKey);
    // Runs AReader over the reply body; a body it cannot read is emptied and
    // its format error shown. False then.
    bool ReadReply(const std::function<void()>& AReader);
    // Shows the exam of a code-0 launch reply read up to its exam data.
    void RunLaunchedExam(const TGUID& ACandidateGUID);
    // Everything of a code-0 reply after the attempt GUID; false, its error
    // shown, when the exam cannot be shown.
    bool LoadLaunchedExam(TExamForm& AExamForm);
    // Keeps a result message the server did not take; a failure is shown
    // on AOwner.
    void SaveUnsentResults(const QByteArray& AMessage, QWidget* AOwner);
    // Ends the running exchange for that reason; nothing once it has ended.
    void EndExchange(TExchangeEnd AEnd);
    // Runs a socket event's work: an error it raises ends the exchange, to
    // be shown once the status window's loop is over.
    void Guarded(const std::function<void()>& AHandler);

    TCandidate* FSelectedCandidate = nullptr;
    std::unique_ptr<TQorClientSocket> FQorSocketClient;
    QWidget* FClientForm = nullptr;
    QString FClientCaption;
    std::unique_ptr<TMemoryStream> FResultStream;
    std::unique_ptr<TMemoryStream> FRequestStream;
    bool FLastConnectionWasSuccessfull = false;
    std::unique_ptr<TClientExamList> FClientExamList;
    int FScoreMode = 0;
    bool FAllowAddCandidatesWithoutPassword = false;
    TPacketType FNextPacketType = 0;
    TConnectionStatusForm* FConnectionStatusForm = nullptr;
    // When the progress bar last moved: it repaints at once whenever it
    // moves, which a large reply would otherwise make it do on every read.
    QElapsedTimer FProgressShown;
    std::unique_ptr<TCandidateContainer> FCandidatesContainer;
    std::unique_ptr<TGroupContainer> FGroupsContainer;
    std::unique_ptr<TCGRelationsContainer> FCGRelationsContainer;
    std::unique_ptr<TTeacherContainer> FTeacherContainer;
    TCustomLogo* FCustomLogoLink = nullptr;
    TCustomLogoReader FCustomLogoReader;
    TCustomScoreReport* FCustomScoreReportLink = nullptr;
    TExamWindowRunner FExamWindowRunner;
    // The attempt of the exam window that runs.
    TGUID FAttemptGUID {};
    // Between the start of an exchange and its end; every event outside is ignored.
    bool FExchangeRunning = false;
    TExchangeEnd FExchangeEnd = TExchangeEnd::eeNone;
    QString FHandlerError;
};
