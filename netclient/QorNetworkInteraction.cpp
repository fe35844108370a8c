#include "QorNetworkInteraction.h"

#include "examdoc/RecordChecks.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorStream.h"
#include "netclient/ConnectionStatusFormUnit.h"
#include "netclient/QorServerRecords.h"
#include "platform/Exceptions.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <exception>

namespace {

constexpr TPacketType kRefreshExamListRequest = 1;
// The results request asks its own question when it cannot reach the server.
constexpr TPacketType kSendExamResultsRequest = 9;
constexpr TPacketType kAddCandidateRequest = 13;
constexpr TPacketType kRejectExamRequest = 17;
constexpr TPacketType kSetCandidateNewPasswordRequest = 19;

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
    FQorSocketClient->OnConnect = [this](TQorClientSocket*) { Guarded([this] { SocketConnect(); }); };
    FQorSocketClient->OnRead = [this](TQorClientSocket*) { Guarded([this] { SocketRead(); }); };
    FQorSocketClient->OnError
        = [this](TQorClientSocket*, QAbstractSocket::SocketError, const QString&) { SocketError(); };
    FQorSocketClient->OnReceiveFailed = [this](TQorClientSocket*, TReceiveFailure, const QString&) { ReceiveFailed(); };
    FQorSocketClient->OnWholePacketReceived
        = [this](TQorClientSocket*, const TPacketHeader& APacketHeader, TStream& AStreamBuffer) {
              Guarded([&] { WholePacketReceived(APacketHeader, AStreamBuffer); });
          };
}

TQorNetworkInteraction::~TQorNetworkInteraction() = default;

bool TQorNetworkInteraction::PerformExchange(TPacketType APacketType, const QString& AStatusText)
{
    if (FExchangeRunning)
        return false;
    FNextPacketType = APacketType;
    FExchangeEnd = TExchangeEnd::eeNone;
    FHandlerError.clear();
    RunExchange(AStatusText);
    const bool result = FExchangeEnd == TExchangeEnd::eeReply;
    FLastConnectionWasSuccessfull = result;
    if (FExchangeEnd == TExchangeEnd::eeConnectionFailed && FNextPacketType != kSendExamResultsRequest)
        ShowWarning(
            nullptr, Format(LocalizedString(QStringLiteral("CLIENT_UNABLE_TO_RESOLVE_SERVER")), { ServerName() }));
    else if (FExchangeEnd == TExchangeEnd::eeError)
        ShowError(nullptr, FHandlerError);
    return result;
}

void TQorNetworkInteraction::RunExchange(const QString& AStatusText)
{
    const std::unique_ptr<TConnectionStatusForm> statusForm = CreateQorForm<TConnectionStatusForm>();
    statusForm->OnKeyPress = [this](QChar AKey) { StatusKeyPress(AKey); };
    FConnectionStatusForm = statusForm.get();
    FExchangeRunning = true;
    const auto endOfExchange = qScopeGuard([this] {
        FConnectionStatusForm = nullptr;
        FinishExchange(false);
    });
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
    if (!FExchangeRunning)
        return;
    FExchangeRunning = false;
    if (FExchangeEnd == TExchangeEnd::eeNone)
        FExchangeEnd = ASuccess ? TExchangeEnd::eeReply : TExchangeEnd::eeCanceled;
    if (!ASuccess)
        FQorSocketClient->StopClient();
    if (FConnectionStatusForm)
        FConnectionStatusForm->CloseWithResult(ASuccess);
}

void TQorNetworkInteraction::EndExchange(TExchangeEnd AEnd)
{
    if (!FExchangeRunning)
        return;
    FExchangeEnd = AEnd;
    FinishExchange(AEnd == TExchangeEnd::eeReply);
}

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
    if (!FExchangeRunning)
        return;
    if (FConnectionStatusForm) {
        FConnectionStatusForm->SetProgressMessage(LocalizedString(QStringLiteral("SENDING_REQUEST_MESSAGE")));
        FConnectionStatusForm->pbDownload->show();
        FConnectionStatusForm->CancelButton->hide();
    }
    auto request = std::make_unique<TMemoryStream>();
    request->CopyFrom(*FRequestStream, 0);
    FQorSocketClient->SendStream(FNextPacketType, std::move(request));
}

void TQorNetworkInteraction::SocketRead()
{
    if (!FExchangeRunning || !FConnectionStatusForm)
        return;
    const QString receiving = LocalizedString(QStringLiteral("RECEIVING_DATA_MESSAGE"));
    if (FConnectionStatusForm->ProgressMessage() != receiving)
        FConnectionStatusForm->SetProgressMessage(receiving);
    // The socket counts a reply whose header is still incomplete as done.
    const bool headerRead = FQorSocketClient->ClientStatus() != TClientStatus::csWaitingReply;
    FConnectionStatusForm->pbDownload->setValue(headerRead ? FQorSocketClient->ReceivePercentComplete() : 0);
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
    const bool answered = AcceptReply(APacketHeader, AStreamBuffer);
    FQorSocketClient->StopClient();
    EndExchange(answered ? TExchangeEnd::eeReply : TExchangeEnd::eeWrongReply);
}

bool TQorNetworkInteraction::AcceptReply(const TPacketHeader& APacketHeader, TStream& AStreamBuffer)
{
    FResultStream->SetSize(0);
    FResultStream->SetPosition(0);
    FResultStream->CopyFrom(AStreamBuffer, 0);
    FResultStream->SetPosition(0);
    return IsReplyForRequest(FNextPacketType, APacketHeader.PacketType);
}

void TQorNetworkInteraction::StatusKeyPress(QChar AKey)
{
    if (AKey == QChar(27))
        EndExchange(TExchangeEnd::eeCanceled);
}

bool TQorNetworkInteraction::ReadReply(const std::function<void()>& AReader)
{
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
    FRequestStream->Clear();
    if (!PerformExchange(
            kRefreshExamListRequest, Format(LocalizedString(QStringLiteral("CONNECTING_MESSAGE")), { ServerName() })))
        return false;
    TExamListReply reply;
    if (!ReadReply([&] {
            ReadExamListReply(*FResultStream, reply);
            if (FCustomLogoReader)
                ReadReplyData([&] { FCustomLogoReader(reply.CustomLogoBlock); });
        }))
        return false;
    FClientExamList->ReplaceExams(std::move(reply.Exams));
    FCandidatesContainer->Swap(reply.Candidates);
    FGroupsContainer->Swap(reply.Groups);
    FCGRelationsContainer->Swap(reply.Relations);
    FScoreMode = reply.ScoreMode;
    FAllowAddCandidatesWithoutPassword = reply.AllowAddCandidatesWithoutPassword;
    FTeacherContainer->Swap(reply.Teachers);
    if (ACheckingExamList && FClientExamList->RowCount() == 0)
        ShowInformation(nullptr, LocalizedString(QStringLiteral("CLIENT_NO_EXAMS_IN_LIST")));
    FResultStream->Clear();
    return true;
}

bool TQorNetworkInteraction::AddCandidate(TMemoryStream& ADataStream)
{
    FRequestStream->Clear();
    FRequestStream->CopyFrom(ADataStream, 0);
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
    int32_t status = 0;
    QString message;
    if (!ReadReply([&] {
            ReadReplyData([&] {
                status = ReadInteger(*FResultStream);
                ReadString(*FResultStream, message);
            });
        }))
        return false;
    FResultStream->Clear();
    if (status != 0) {
        ShowError(nullptr, message);
        return false;
    }
    ShowWarning(nullptr, message);
    return true;
}

bool TQorNetworkInteraction::LaunchExam(TStream*)
{
    return false;
}
