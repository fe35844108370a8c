/*
 * Owns or borrows the content stream, rewinding it on construction. It forwards progress as size
 * and position pairs to one optional callback.
 */
#include "QorStreamProcessor.h"

TQorStreamProcessor::TQorStreamProcessor(TStream& AContentStream)
    : FContentStream(&AContentStream)
{
    FContentStream->SetPosition(0);
}

TQorStreamProcessor::TQorStreamProcessor(std::unique_ptr<TStream> AContentStream)
    : FOwnedStream(std::move(AContentStream))
    , FContentStream(FOwnedStream.get())
{
    FContentStream->SetPosition(0);
}

TQorStreamProcessor::~TQorStreamProcessor() = default;

void TQorStreamProcessor::OnProgressNotifyProc(QObject*, TStream& AStream, bool AIsReading)
{
    int64_t size = -1;
    int64_t position = 0;
    if (AIsReading) {
        size = AStream.Size();
        position = AStream.Position();
    } else {
        // The counter grows on every write notification, even without a listener, so the first
        // write reports 1.
        position = ++FCounter;
    }
    if (FOnStreamProcessingLink)
        FOnStreamProcessingLink(size, position);
}

void TQorStreamProcessor::DoStreamProcessing()
{
    if (FOnStreamProcessingLink && FContentStream)
        FOnStreamProcessingLink(FContentStream->Size(), FContentStream->Position());
}
