#pragma once

#include "platform/FileDescriptor.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

// Lets one process of a user own a name and the later ones hand it their
// command line. Ownership is a lock on a file of the user's alone (freed by
// the system when the owner dies), the hand-over a local socket beside it;
// both are reached through the folder walked to, never its name again. A sender never waits longer
// than its time-out, so an owner that hangs cannot hold up a new start.
class TSingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    // The lock and socket live in directory, by default the user's runtime folder.
    explicit TSingleInstanceChannel(const QString& name, const QString& directory = {}, QObject* parent = nullptr);
    ~TSingleInstanceChannel() override;

    // True when this process now owns the name and listens for messages.
    [[nodiscard]] bool TryListen();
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
    TFileDescriptor FFolder;
    TFileDescriptor FLock;
    QLocalServer* FServer = nullptr;
};
