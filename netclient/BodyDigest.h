#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The MD5 digest of a packet body as its bytes arrive. MD5 runs slower than a
// loopback socket delivers, so a large body kept in memory is digested on a
// thread of its own while the rest of it is still being received; the
// digest is then ready soon after the last byte instead of holding up every
// read.
class TBodyDigest
{
public:
    TBodyDigest();
    ~TBodyDigest();
    TBodyDigest(const TBodyDigest&) = delete;
    TBodyDigest& operator=(const TBodyDigest&) = delete;

    // A new digest over bytes handed to Add.
    void Start();
    // A new digest over the bytes from body on, digested on a thread of its
    // own as Published says they are there. The bytes must neither move nor
    // change until Result or Stop.
    void StartInBackground(const uint8_t* body);
    void Add(const uint8_t* data, int64_t count);
    // The count bytes after those published before are in place.
    void Published(int64_t count);
    bool InBackground() const { return FBody != nullptr; }
    // Waits for the bytes published so far.
    QByteArray Result();
    // Gives up the digest under way without waiting for its bytes.
    void Stop();

private:
    void DigestPublished();
    void JoinWorker();

    QCryptographicHash FHash;
    const uint8_t* FBody = nullptr;
    std::thread FWorker;
    std::mutex FMutex;
    std::condition_variable FWake;
    int64_t FPublished = 0;
    bool FClosing = false;
    bool FAbandoned = false;
};
