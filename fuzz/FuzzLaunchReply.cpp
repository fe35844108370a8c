// The whole reply to a launch as the client takes it: the code and attempt,
// then, for code 0, the exam data loaded into a new exam window and the
// tagged blocks after it. A reply that cannot be shown fails with the
// program's own errors, its boxes answered at once; one that loads has been
// read to its very end.

#include "examdoc/RecordChecks.h"
#include "examwindow/CustomScoreReport.h"
#include "examwindow/ExamFormUnit.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "fuzz/FuzzGuiApplication.h"
#include "netclient/QorServerRecords.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxSink.h"
#include "platform/SQLiteDatabase.h"

#include <QByteArray>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Every box is answered as a user who only ever dismisses it.
class TDismissingSink : public TMessageBoxSink
{
public:
    int Show(const TMessageBoxRequest& request) override { return (request.Flags & 0x0F) == MB_YESNO ? IDNO : IDOK; }
};

// The program's texts, as the exam window looks them up.
struct TProgram
{
    QTemporaryDir Folder;
    TSQLiteDatabase Database { Folder.filePath(QStringLiteral("qorserver.db")) };
    std::unique_ptr<TQorClientLocalizationStore> Store = TLocalizationStore::Create<TQorClientLocalizationStore>(
        &Database, TRegistryStore(Folder.filePath(QStringLiteral("registry.ini"))), [] { return QLocale::English; });
    TDismissingSink Boxes;

    TProgram()
    {
        ClientLocalizationStore = Store.get();
        SetMessageBoxSink(&Boxes);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    static TProgram program;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TLaunchReplyHead head;
    try {
        head = ReadLaunchReplyHead(stream);
    } catch (const EQorIncorrectFileFormat&) {
        return 0;
    }
    if (head.Code != 0)
        return 0;

    // Objects the window left for deletion go with it, not with the next input.
    const auto deleteLeftovers
        = qScopeGuard([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
    const std::unique_ptr<TExamForm> form = CreateQorForm<TExamForm>();
    form->SetCurrentExamGUID(head.AttemptGUID);
    TCustomScoreReport report;
    form->SetCustomScoreReportLink(&report);
    bool loaded = false;
    try {
        ReadReplyData([&] {
            loaded = form->LoadExamFromStream(stream, false);
            if (!loaded)
                return;
            report.SetEnabled(false);
            ReadLaunchTaggedBlocks(stream, form->StyleMain(), report);
        });
    } catch (const Exception&) {
        return 0;
    }
    Check(!loaded || stream.Position() == stream.Size());
    return 0;
}
