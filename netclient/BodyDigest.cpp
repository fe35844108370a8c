/*
 * Feeds MD5 either directly through Add or from a worker thread that follows the Published count
 * over one fixed body buffer. The worker hashes in slices of at most kDigestSlice, so a request to
 * stop is noticed between slices. Result sets FClosing and joins the worker once it has caught up.
 * Stop sets FAbandoned and joins at once.
 */
#include "netclient/BodyDigest.h"

#include <algorithm>

namespace {

// Slices small enough that Stop is not kept waiting for a large body.
constexpr int64_t kDigestSlice = 256 * 1024;

} // namespace

TBodyDigest::TBodyDigest()
    : FHash(QCryptographicHash::Md5)
{
}

TBodyDigest::~TBodyDigest()
{
    Stop();
}

void TBodyDigest::Start()
{
    // The worker is stopped first, because a worker still running would go on hashing into FHash
    // while it is being reset.
    Stop();
    FHash.reset();
}

void TBodyDigest::StartInBackground(const uint8_t* body)
{
    Start();
    FBody = body;
    FPublished = 0;
    FClosing = false;
    FAbandoned = false;
    FWorker = std::thread([this] { DigestPublished(); });
}

void TBodyDigest::Add(const uint8_t* data, int64_t count)
{
    FHash.addData(QByteArrayView(reinterpret_cast<const char*>(data), count));
}

void TBodyDigest::Published(int64_t count)
{
    {
        const std::lock_guard lock(FMutex);
        FPublished += count;
    }
    FWake.notify_one();
}

void TBodyDigest::DigestPublished()
{
    int64_t digested = 0;
    std::unique_lock lock(FMutex);
    for (;;) {
        // On FAbandoned the worker leaves straight away, but on FClosing it leaves only after
        // every published byte has been digested.
        FWake.wait(lock, [&] { return FAbandoned || FClosing || FPublished > digested; });
        if (FAbandoned || (FClosing && FPublished == digested))
            return;
        const int64_t slice = std::min(FPublished - digested, kDigestSlice);
        // The lock is released while hashing, so Published never waits on MD5.
        lock.unlock();
        FHash.addData(QByteArrayView(reinterpret_cast<const char*>(FBody + digested), slice));
        digested += slice;
        lock.lock();
    }
}

QByteArray TBodyDigest::Result()
{
    if (FWorker.joinable()) {
        {
            const std::lock_guard lock(FMutex);
            FClosing = true;
        }
        FWake.notify_one();
        JoinWorker();
    }
    return FHash.result();
}

void TBodyDigest::Stop()
{
    if (!FWorker.joinable())
        return;
    {
        const std::lock_guard lock(FMutex);
        FAbandoned = true;
    }
    FWake.notify_one();
    JoinWorker();
}

void TBodyDigest::JoinWorker()
{
    FWorker.join();
    FBody = nullptr;
}
