/*
 * Runs one request and reply exchange at a time with the testing server, inside the modal loop of
 * a TConnectionStatusForm, and builds the client's requests on top of that. PerformExchange
 * records the packet type and RunExchange starts the socket and shows the form. The socket's
 * callbacks then end the exchange through EndExchange and FinishExchange, with the outcome kept in
 * FExchangeEnd. Every request method shares FRequestStream for the outgoing body and FResultStream
 * for the reply, so each one fills the request first and clears the reply after reading it.
 * Launching builds and runs the exam window. Sending results retries while the server is out of
 * reach and keeps a copy on disk when the server did not take them.
 */
#include "QorNetworkInteraction.h"

#include "examdoc/RecordChecks.h"
#include "examwindow/CustomScoreReport.h"
#include "examwindow/ExamFormUnit.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "netclient/ConnectionStatusFormUnit.h"
#include "netclient/QorServerRecords.h"
#include "platform/ComputerName.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxSink.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cstring>
#include <exception>

namespace {

constexpr TPacketType kRefreshExamListRequest = 1;
constexpr TPacketType kLaunchExamRequest = 3;
// Faster than the eye follows a bar.
constexpr qint64 kProgressInterval = 20;
// The results request asks its own question when it cannot reach the server.
constexpr TPacketType kSendExamResultsRequest = 9;
constexpr TPacketType kAddCandidateRequest = 13;
constexpr TPacketType kRejectExamRequest = 17;
constexpr TPacketType kSetCandidateNewPasswordRequest = 19;

// The server's results codes for a result it did not take.
constexpr uint32_t kAttemptRejected = 128;
constexpr uint32_t kResultNotSaved = 130;

// The box of a launch code other than 0.
struct TLaunchRefusal
{
    // The localization key of the box's text.
    const char* Key;
    // True shows an error box, false a warning box.
    bool Error;
};

// Any code not listed, such as 7, falls to the general cannot-start warning. 131, the attempt
// limit, is also a warning rather than an error.
TLaunchRefusal LaunchRefusal(uint32_t ACode)
{
    switch (ACode) {
    case 1: return { "CLIENT_ER_EXAM_NOT_FOUND", true };
    case 2: return { "CLIENT_ER_EXAM_IS_NOT_ACTIVE", true };
    case 3: return { "CLIENT_ER_EXAM_FILE_NOT_FOUND", true };
    case 4: return { "CLIENT_ER_EXAM_FILE_IS_CORRUPT", true };
    case 5: return { "CLIENT_ER_EXAM_FILE_IS_EMPTY", true };
    case 6: return { "CLIENT_ER_STUDENT_NOT_FOUND", true };
    case 10: return { "CLIENT_ER_NEEDED_MEMBERSHIP", true };
    case 11: return { "CLIENT_ER_NO_GROUP_OR_STUDENT_NOT_IN_GROUP", true };
    case 12: return { "CLIENT_GROUP_CANNOT_TAKE_PART_IN_EXAM", true };
    case 131: return { "SRC_EXAM_ATTEMPT_LIMIT_MESSAGE", false };
    default: return { "CLIENT_ER_EXAM_CANNOT_START", false };
    }
}

} // namespace

TQorNetworkInteraction::TQorNetworkInteraction(const QString& AServerName, int APort, TQorListView* AExamListListView)
    : FQorSocketClient(std::make_unique<TQorClientSocket>(AServerName))
    , FResultStream(std::make_unique<TMemoryStream>())
    , FRequestStream(std::make_unique<TMemoryStream>())
    , FClientExamList(std::make_unique<TClientExamList>(AExamListListView))
    , FCandidatesContainer(std::make_unique<TCandidateContainer>())
    , FGroupsContainer(std::make_unique<TGroupContainer>())
    , FCGRelationsContainer(std::make_unique<TCGRelationsContainer>())
    , FTeacherContainer(std::make_unique<TTeacherContainer>())
{
    FQorSocketClient->SetPort(APort);
    // Connect, read and whole-packet events go through Guarded. The error and receive-failure
    // handlers only call EndExchange, which does not throw here.
    FQorSocketClient->OnConnect = [this](TQorClientSocket*) { Guarded([this] { SocketConnect(); }); };
    FQorSocketClient->OnRead = [this](TQorClientSocket*) { Guarded([this] { SocketRead(); }); };
    FQorSocketClient->OnError
        = [this](TQorClientSocket*, QAbstractSocket::SocketError, const QString&) { SocketError(); };
    FQorSocketClient->OnReceiveFailed = [this](TQorClientSocket*, TReceiveFailure, const QString&) { ReceiveFailed(); };
    FQorSocketClient->OnWholePacketReceived
        = [this](TQorClientSocket*, const TPacketHeader& APacketHeader, TStream& AStreamBuffer) {
              // The capture by reference is fine because Guarded runs the handler before this
              // lambda returns.
              Guarded([&] { WholePacketReceived(APacketHeader, AStreamBuffer); });
          };
}

TQorNetworkInteraction::~TQorNetworkInteraction() = default;

bool TQorNetworkInteraction::PerformExchange(TPacketType APacketType, const QString& AStatusText)
{
    // A second exchange started while one runs is refused with false, and FExchangeEnd is left as
    // the running exchange set it.
    if (FExchangeRunning)
        return false;
    FNextPacketType = APacketType;
    FExchangeEnd = TExchangeEnd::eeNone;
    FHandlerError.clear();
    RunExchange(AStatusText);
    const bool result = FExchangeEnd == TExchangeEnd::eeReply;
    FLastConnectionWasSuccessfull = result;
    // A cancel or a wrong reply returns false with no box. Only a failed connection or a handler
    // error shows one.
    if (FExchangeEnd == TExchangeEnd::eeConnectionFailed && FNextPacketType != kSendExamResultsRequest)
        ShowWarning(
            nullptr, Format(LocalizedString(QStringLiteral("CLIENT_UNABLE_TO_RESOLVE_SERVER")), { ServerName() }));
    else if (FExchangeEnd == TExchangeEnd::eeError)
        ShowError(nullptr, FHandlerError);
    return result;
}

void TQorNetworkInteraction::RunExchange(const QString& AStatusText)
{
    // The form is destroyed when RunExchange returns. The scope guard below was declared later, so
    // it runs first: it clears FConnectionStatusForm and ends a still-running exchange as
    // canceled.
    const std::unique_ptr<TConnectionStatusForm> statusForm = CreateQorForm<TConnectionStatusForm>();
    statusForm->OnKeyPress = [this](QChar AKey) { StatusKeyPress(AKey); };
    FConnectionStatusForm = statusForm.get();
    FExchangeRunning = true;
    const auto endOfExchange = qScopeGuard([this] {
        FConnectionStatusForm = nullptr;
        FinishExchange(false);
    });
    // The socket is started before the modal loop; its events are handled only once that loop
    // runs.
    FQorSocketClient->StartClient();
    const QString text = AStatusText.isEmpty()
        ? Format(LocalizedString(QStringLiteral("CONNECTING_MESSAGE")), { ServerName() })
        : AStatusText;
    // Nothing ends an exchange before its first event; should one have, a
    // loop started now would wait for nobody.
    if (FExchangeRunning)
        statusForm->ShowMyModal(text);
}

void TQorNetworkInteraction::FinishExchange(bool ASuccess)
{
    // Calls after the exchange has ended do nothing, so the scope guard may run after EndExchange
    // has already finished the exchange.
    if (!FExchangeRunning)
        return;
    FExchangeRunning = false;
    // An end already set by EndExchange is kept. Otherwise the guard's call, with false, records
    // eeCanceled.
    if (FExchangeEnd == TExchangeEnd::eeNone)
        FExchangeEnd = ASuccess ? TExchangeEnd::eeReply : TExchangeEnd::eeCanceled;
    // A successful end leaves the socket alone, because WholePacketReceived has already stopped
    // it.
    if (!ASuccess)
        FQorSocketClient->StopClient();
    // CloseWithResult ends the modal loop, and ShowMyModal returns into RunExchange.
    if (FConnectionStatusForm)
        FConnectionStatusForm->CloseWithResult(ASuccess);
}

void TQorNetworkInteraction::EndExchange(TExchangeEnd AEnd)
{
    // The first end wins: for example, a socket error that follows a whole packet cannot turn
    // eeReply into eeConnectionFailed.
    if (!FExchangeRunning)
        return;
    FExchangeEnd = AEnd;
    FinishExchange(AEnd == TExchangeEnd::eeReply);
}

// Only Exception and std::exception are caught; the message is kept for PerformExchange's error
// box. Other exception types pass on out of the socket event.
void TQorNetworkInteraction::Guarded(const std::function<void()>& AHandler)
{
    try {
        AHandler();
    } catch (const Exception& error) {
        FHandlerError = error.Message();
        EndExchange(TExchangeEnd::eeError);
    } catch (const std::exception& error) {
        FHandlerError = QString::fromLocal8Bit(error.what());
        EndExchange(TExchangeEnd::eeError);
    }
}

void TQorNetworkInteraction::SocketConnect()
{
    // An event that arrives after the exchange has ended does nothing.
    if (!FExchangeRunning)
        return;
    if (FConnectionStatusForm) {
        FConnectionStatusForm->SetProgressMessage(LocalizedString(QStringLiteral("SENDING_REQUEST_MESSAGE")));
        FConnectionStatusForm->pbDownload->show();
        FConnectionStatusForm->CancelButton->hide();
    }
    // With the timer invalid, the first SocketRead shows its percentage at once.
    FProgressShown.invalidate();
    auto request = std::make_unique<TMemoryStream>();
    // The socket gets its own copy, so FRequestStream keeps the request after sending.
    request->CopyFrom(*FRequestStream, 0);
    FQorSocketClient->SendStream(FNextPacketType, std::move(request));
}

void TQorNetworkInteraction::SocketRead()
{
    if (!FExchangeRunning || !FConnectionStatusForm)
        return;
    const QString receiving = LocalizedString(QStringLiteral("RECEIVING_DATA_MESSAGE"));
    // ProgressMessage also copies the text into the caption. The text is set again only when it
    // differs.
    if (FConnectionStatusForm->ProgressMessage() != receiving)
        FConnectionStatusForm->SetProgressMessage(receiving);
    // The socket counts a reply whose header is still incomplete as done.
    const bool headerRead = FQorSocketClient->ClientStatus() != TClientStatus::csWaitingReply;
    const int percent = headerRead ? FQorSocketClient->ReceivePercentComplete() : 0;
    // Progress is throttled: a value below 100 that comes within 20 ms of the last one shown is
    // skipped. For example, 37% at 12 ms is dropped, while 100% always shows.
    if (percent < 100 && FProgressShown.isValid() && FProgressShown.elapsed() < kProgressInterval)
        return;
    FConnectionStatusForm->pbDownload->setValue(percent);
    FProgressShown.start();
}

void TQorNetworkInteraction::SocketError()
{
    EndExchange(TExchangeEnd::eeConnectionFailed);
}

void TQorNetworkInteraction::ReceiveFailed()
{
    // A reply that cannot arrive whole fails as a lost connection does.
    EndExchange(TExchangeEnd::eeConnectionFailed);
}

void TQorNetworkInteraction::WholePacketReceived(const TPacketHeader& APacketHeader, TStream& AStreamBuffer)
{
    if (!FExchangeRunning)
        return;
    // The reply is taken before StopClient, while the socket's body is still there.
    const bool answered = AcceptReply(APacketHeader, AStreamBuffer);
    FQorSocketClient->StopClient();
    // A reply to some other request ends as eeWrongReply: PerformExchange returns false and shows
    // no box.
    EndExchange(answered ? TExchangeEnd::eeReply : TExchangeEnd::eeWrongReply);
}

bool TQorNetworkInteraction::AcceptReply(const TPacketHeader& APacketHeader, TStream& AStreamBuffer)
{
    // The socket frees the body after this event, so a body held in memory
    // is taken over rather than copied: a large reply is held once.
    if (auto* body = dynamic_cast<TMemoryStream*>(&AStreamBuffer)) {
        body->SetPosition(0);
        // From position 0 the whole body moves into FResultStream.
        body->MoveRestTo(*FResultStream);
    } else {
        FResultStream->Clear();
        // A body that is not in memory is copied whole instead.
        FResultStream->CopyFrom(AStreamBuffer, 0);
    }
    FResultStream->SetPosition(0);
    return IsReplyForRequest(FNextPacketType, APacketHeader.PacketType);
}

void TQorNetworkInteraction::StatusKeyPress(QChar AKey)
{
    // Only Esc, which the Cancel button also sends, cancels; every other key is ignored.
    if (AKey == QChar(27))
        EndExchange(TExchangeEnd::eeCanceled);
}

bool TQorNetworkInteraction::ReadReply(const std::function<void()>& AReader)
{
    // Only EQorIncorrectFileFormat is caught: the reply is dropped, the error is shown and false
    // is returned. Any other exception propagates.
    try {
        FResultStream->SetPosition(0);
        AReader();
        return true;
    } catch (const EQorIncorrectFileFormat& error) {
        FResultStream->Clear();
        ShowError(nullptr, error.Message());
        return false;
    }
}

bool TQorNetworkInteraction::RefreshExamList(bool ACheckingExamList)
{
    // The exam list request has an empty body.
    FRequestStream->Clear();
    if (!PerformExchange(
            kRefreshExamListRequest, Format(LocalizedString(QStringLiteral("CONNECTING_MESSAGE")), { ServerName() })))
        return false;
    TExamListReply reply;
    if (!ReadReply([&] {
            ReadExamListReply(std::move(*FResultStream), reply);
            // The logo block is read inside ReadReplyData, so a damaged logo fails the whole reply
            // like any other damage.
            if (FCustomLogoReader)
                ReadReplyData([&] { FCustomLogoReader(reply.CustomLogoBlock); });
        }))
        return false;
    // Exams and containers are replaced only after the whole reply has been read. A damaged reply
    // leaves the previous list, candidates, groups, relations and teachers in place.
    FClientExamList->ReplaceExams(std::move(reply.Exams));
    FCandidatesContainer->Swap(reply.Candidates);
    FGroupsContainer->Swap(reply.Groups);
    FCGRelationsContainer->Swap(reply.Relations);
    FScoreMode = reply.ScoreMode;
    FAllowAddCandidatesWithoutPassword = reply.AllowAddCandidatesWithoutPassword;
    FTeacherContainer->Swap(reply.Teachers);
    // The no-exams box is shown only when the caller asks for the check and no row exists.
    if (ACheckingExamList && FClientExamList->RowCount() == 0)
        ShowInformation(nullptr, LocalizedString(QStringLiteral("CLIENT_NO_EXAMS_IN_LIST")));
    FResultStream->Clear();
    return true;
}

bool TQorNetworkInteraction::AddCandidate(TMemoryStream& ADataStream)
{
    FRequestStream->Clear();
    FRequestStream->CopyFrom(ADataStream, 0);
    // The caller's stream is emptied whether or not the exchange succeeds.
    ADataStream.Clear();
    const bool result = PerformExchange(kAddCandidateRequest);
    if (result)
        FResultStream->Clear();
    return result;
}

bool TQorNetworkInteraction::RejectExam(const TGUID& AExamGUID)
{
    FRequestStream->Clear();
    WriteGUID(AExamGUID, *FRequestStream);
    const bool result = PerformExchange(kRejectExamRequest);
    if (result)
        FResultStream->Clear();
    return result;
}

bool TQorNetworkInteraction::SetCandidateNewPassword(const TCandidate& ACandidate, const QString& APassword)
{
    FRequestStream->Clear();
    WriteGUID(ACandidate.GUID(), *FRequestStream);
    WriteString(APassword, *FRequestStream);
    if (!PerformExchange(kSetCandidateNewPasswordRequest))
        return false;
    TPasswordReply reply;
    if (!ReadReply([&] { reply = ReadPasswordReply(*FResultStream); }))
        return false;
    FResultStream->Clear();
    // A nonzero status shows the server's message as an error and returns false. Status 0 shows
    // the same kind of message as a warning and returns true.
    if (reply.Status != 0) {
        ShowError(nullptr, reply.Message);
        return false;
    }
    ShowWarning(nullptr, reply.Message);
    return true;
}

bool TQorNetworkInteraction::LaunchExam(TStream* ASelectCandidate)
{
    TGUID candidateGUID {};
    // Record layout: a boolean; when it is true, a 16-byte GUID that is skipped; then the
    // candidate's GUID.
    if (ASelectCandidate) {
        // The password the record may carry is the dialog's affair: it is
        // neither read nor kept.
        const auto emptySelection = qScopeGuard([ASelectCandidate] {
            // The guard empties the selection stream on every path, including a damaged record.
            ASelectCandidate->SetSize(0);
            ASelectCandidate->SetPosition(0);
        });
        try {
            ASelectCandidate->SetPosition(0);
            ReadReplyData([&] {
                if (ReadBoolean(*ASelectCandidate))
                    SkipChecked(*ASelectCandidate, sizeof(TGUID));
                ReadGUID(*ASelectCandidate, candidateGUID);
            });
        } catch (const EQorIncorrectFileFormat& error) {
            ShowError(nullptr, error.Message());
            return false;
        }
    }

    FRequestStream->Clear();
    // With no exam row selected this raises ERangeError before anything is sent.
    WriteGUID(FClientExamList->GetCurrentExamGUID(), *FRequestStream);
    // The request carries FSelectedCandidate's GUID, or an all-zero GUID without one;
    // candidateGUID from the record goes only to the exam window.
    WriteGUID(FSelectedCandidate ? FSelectedCandidate->GUID() : TGUID {}, *FRequestStream);
    WriteString(ComputerName(), *FRequestStream);
    WriteZeroInteger(*FRequestStream);
    const bool result = PerformExchange(kLaunchExamRequest);
    // The reply is cleared on every return after the exchange, including after the exam window has
    // run.
    const auto emptyReply = qScopeGuard([this] { FResultStream->Clear(); });
    if (!result)
        return false;

    TLaunchReplyHead head;
    if (!ReadReply([&] { head = ReadLaunchReplyHead(*FResultStream); }))
        return false;
    if (head.Code != 0) {
        const TLaunchRefusal refusal = LaunchRefusal(head.Code);
        const QString text = LocalizedString(QString::fromLatin1(refusal.Key));
        if (refusal.Error)
            ShowError(nullptr, text);
        else
            ShowWarning(nullptr, text);
        // A refused launch still returns true: the exchange succeeded, and its box has been shown.
        return true;
    }
    FAttemptGUID = head.AttemptGUID;
    RunLaunchedExam(candidateGUID);
    return true;
}

void TQorNetworkInteraction::RunLaunchedExam(const TGUID& ACandidateGUID)
{
    std::unique_ptr<TExamForm> examForm = CreateQorForm<TExamForm>(FClientForm);
    examForm->SetCurrentExamGUID(FAttemptGUID);
    examForm->SetCandidate(FSelectedCandidate);
    // When the exam ends, SendExamResults reads the results message out of FRequestStream, which
    // is linked to the window next.
    examForm->SetOnEndExam([this](QObject* ASender) { SendExamResults(ASender); });
    examForm->SetRequestStreamLink(FRequestStream.get());
    examForm->SetCandidateGUID(ACandidateGUID);
    examForm->SetScoreMode(FScoreMode);
    examForm->SetCustomLogoLink(FCustomLogoLink);
    examForm->SetGroupsContainerLink(FGroupsContainer.get());
    examForm->SetCandidateContainer(FCandidatesContainer.get());
    examForm->SetCustomScoreReportLink(FCustomScoreReportLink);
    examForm->SetCGRelationsContainerLink(FCGRelationsContainer.get());

    bool loaded = false;
    try {
        // Exception errors are shown inside LoadLaunchedExam; anything else reaches here, rejects
        // the attempt and is rethrown.
        loaded = LoadLaunchedExam(*examForm);
    } catch (...) {
        // An attempt the student never saw must not stay open on the server.
        RejectExam(FAttemptGUID);
        throw;
    }
    // A load that failed or was refused rejects the attempt on the server and does not show the
    // window.
    if (!loaded) {
        RejectExam(FAttemptGUID);
        return;
    }

    examForm->setWindowState(examForm->windowState() | Qt::WindowMaximized);
    // The exam window is the program's one window while it runs, and its
    // caption the one the desktop shows for the program.
    const QPointer<QWidget> clientForm = FClientForm;
    // The guard shows the client window again even when the exam window throws, and QPointer skips
    // it if it has been deleted.
    const auto restoreClientForm = qScopeGuard([clientForm] {
        if (clientForm)
            clientForm->show();
    });
    if (clientForm)
        clientForm->hide();
    // FExamWindowRunner, when set, runs the window in place of ShowModal.
    if (FExamWindowRunner)
        FExamWindowRunner(*examForm);
    else
        examForm->ShowModal();
}

bool TQorNetworkInteraction::LoadLaunchedExam(TExamForm& AExamForm)
{
    try {
        bool loaded = false;
        ReadReplyData([&] {
            // When LoadExamFromStream returns false, no tagged blocks are read and the function
            // returns false.
            loaded = AExamForm.LoadExamFromStream(*FResultStream, false);
            if (!loaded)
                return;
            TCustomScoreReport spareReport;
            // Without a linked report the tagged blocks are still read, into a spare report that
            // is then thrown away.
            TCustomScoreReport& report = FCustomScoreReportLink ? *FCustomScoreReportLink : spareReport;
            report.SetEnabled(false);
            ReadLaunchTaggedBlocks(*FResultStream, AExamForm.StyleMain(), report);
        });
        if (loaded)
            return true;
    } catch (const Exception& error) {
        ShowError(nullptr, error.Message());
    }
    // After a failed load the linked report stays disabled.
    if (FCustomScoreReportLink)
        FCustomScoreReportLink->SetEnabled(false);
    return false;
}

void TQorNetworkInteraction::SendExamResults(QObject* ASender)
{
    // Every attempt, and the copy kept, carry the message as the window wrote it.
    const QByteArray message = FRequestStream->Bytes();
    // The boxes sit on the exam window the candidate sees, whatever window
    // the exchange left active.
    QWidget* const owner = qobject_cast<QWidget*>(ASender);
    bool taken = false;
    bool keepCopy = false;
    for (;;) {
        // The saved message is written afresh in each round, so every try sends the same bytes.
        FRequestStream->Clear();
        FRequestStream->WriteBuffer(message.constData(), message.size());
        if (PerformExchange(kSendExamResultsRequest)) {
            uint32_t code = 0;
            if (ReadReply([&] { code = ReadResultsReply(*FResultStream); })) {
                if (code == kAttemptRejected)
                    ShowWarning(owner, LocalizedString(QStringLiteral("CLIENT_ER_EXAM_FACT_WAS_NOT_FINED")));
                else if (code == kResultNotSaved)
                    ShowWarning(owner, LocalizedString(QStringLiteral("CLIENT_SAVED_EXAM_ERROR")));
                // Any other code, 0 for example, counts as taken. Codes 128 and 130 show their
                // warning and a copy is kept.
                taken = code != kAttemptRejected && code != kResultNotSaved;
            }
            // A damaged reply leaves taken false, so a copy is kept as well.
            keepCopy = !taken;
            break;
        }
        // Only a server out of reach is worth another try; after Esc or an
        // answer of another kind the student has nothing to wait for.
        keepCopy = true;
        // Yes starts another round; any other answer, or any other end, stops with a copy kept.
        if (FExchangeEnd != TExchangeEnd::eeConnectionFailed
            || ShowQuestion(owner,
                   Format(LocalizedString(QStringLiteral("UNABLE_TO_RECEIVE_RESULTS_FROM_SERVER")), { ServerName() }))
                != IDYES)
            break;
    }
    FResultStream->Clear();
    if (auto* examForm = qobject_cast<TExamForm*>(ASender))
        examForm->SetResultsSent(taken);
    if (keepCopy)
        SaveUnsentResults(message, owner);
}

QString TQorNetworkInteraction::UnsentResultsFolder()
{
    // The unsent results folder sits under the program's writable data location.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/unsent results/");
}

int TQorNetworkInteraction::StoreUnsentResult(const TGUID& AAttempt, const QByteArray& AMessage, QString& AShownName)
{
    // The file is named after the attempt GUID, so saving the same attempt again uses the same
    // name.
    const QByteArray name = QFile::encodeName(AAttempt.ToString() + QStringLiteral(".bin"));
    // Made, closed and written through the folder reached, never its name again.
    const TProgramFolder folder = TProgramFolder::Own(UnsentResultsFolder(), true);
    AShownName = folder.FilePath(name);
    // Returns 0 on success, or an error number that SaveUnsentResults passes to strerror.
    return folder.SaveFile(name, AMessage, kOwnFileMode);
}

void TQorNetworkInteraction::SaveUnsentResults(const QByteArray& AMessage, QWidget* AOwner)
{
    QString shownName;
    // The error box names the file with native separators.
    if (const int error = StoreUnsentResult(FAttemptGUID, AMessage, shownName); error != 0)
        ShowError(AOwner, EFCreateError::ForFile(QDir::toNativeSeparators(shownName),
            QString::fromLocal8Bit(std::strerror(error))).Message());
}
