#pragma once

#include "platform/FileDescriptor.h"
#include "platform/ProgramFolder.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// Whether a start holds the channel's name, another process of the user
// does, or the channel cannot be used at all (then Fault says why).
enum class TChannelOwnership { Owned, HeldByAnother, Unavailable };

// Why the channel cannot be used: nothing, a folder on the way that others
// may change, a lock entry that is not the user's own plain file (a link, a
// folder, a special file, another account's file, or one with more names),
// or a system error.
struct TChannelFault
{
    enum TKind { None, FolderUnsafe, LockNotOwn, Unusable };
    TKind Kind = None;
    // The folder or lock entry at fault, as a path to show.
    QString Path;
    int Error = 0;
};

// Lets one process of a user own a name and the later ones hand it their
// command line. Ownership is a lock on a file of the user's alone (freed by
// the system when the owner dies), the hand-over a local socket beside it;
// both are reached through the folder walked to, never its name again. A sender never waits longer
// than its time-out, so an owner that hangs cannot hold up a new start.
class TSingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    // The lock and socket live in directory, an absolute path to a folder of
    // the user's own that no one else may write. Without one they live in
    // the session's runtime folder (XDG_RUNTIME_DIR) when it is such a
    // folder, else in the program's own folder "qor-client-<user>" in the
    // temporary folder (TMPDIR, else /tmp), made 0700 and refused when
    // another account made it. No other folder is made or has its mode
    // changed.
    explicit TSingleInstanceChannel(const QString& name, const QString& directory = {}, QObject* parent = nullptr);
    ~TSingleInstanceChannel() override;

    // Owned when this process now owns the name and listens for messages;
    // HeldByAnother only when the lock is held by another process.
    [[nodiscard]] TChannelOwnership TryListen();
    const TChannelFault& Fault() const { return FFault; }
    // Sends the arguments to the owner and waits for its acknowledgement.
    [[nodiscard]] bool Send(const QStringList& arguments, int timeoutMs) const;

    QString SocketPath() const;

    static constexpr int kMaxMessageBytes = 64 * 1024;

Q_SIGNALS:
    // The arguments joined with CR LF, as one text.
    void MessageReceived(int argumentCount, const QString& arguments);

private:
    void AcceptConnection();

    QString FDirectory;
    QString FName;
    TChannelFault FFault;
    TProgramFolder FFolder;
    TFileDescriptor FLock;
    QLocalServer* FServer = nullptr;
};
