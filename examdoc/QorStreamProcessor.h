#pragma once

#include "foundation/QorType.h"
#include "platform/Stream.h"

#include <cstdint>
#include <memory>

class QObject;

// The base of the objects that work through one content stream and report
// their progress on it.
class TQorStreamProcessor
{
public:
    virtual ~TQorStreamProcessor();
    TQorStreamProcessor(const TQorStreamProcessor&) = delete;
    TQorStreamProcessor& operator=(const TQorStreamProcessor&) = delete;

    TStream* ContentStream() const { return FContentStream; }
    bool OwnsContentStream() const { return FOwnedStream != nullptr; }

    const TOnStreamProcessingEvent& OnStreamProcessingLink() const { return FOnStreamProcessingLink; }
    void SetOnStreamProcessingLink(TOnStreamProcessingEvent value) { FOnStreamProcessingLink = std::move(value); }

    // For the progress notifications of other components: a read reports
    // AStream's size and position, a write a running count with size -1.
    void OnProgressNotifyProc(QObject* ASender, TStream& AStream, bool AIsReading);

protected:
    // The stream is rewound and read in place; the processor keeps it open.
    explicit TQorStreamProcessor(TStream& AContentStream);
    explicit TQorStreamProcessor(std::unique_ptr<TStream> AContentStream);

    // Reports the content stream's size and position, when anyone listens.
    void DoStreamProcessing();

private:
    std::unique_ptr<TStream> FOwnedStream;
    TStream* FContentStream = nullptr;
    TOnStreamProcessingEvent FOnStreamProcessingLink;
    int64_t FCounter = 0;
};
