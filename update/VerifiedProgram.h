#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A verified program as it is started: by the path of the folder actually
// reached (read back from the folder's descriptor, never the text a user
// gave) and its name there, so that a binary sees its real path in argv[0]
// and a script in $0. The folder is one only its owner and root may
// change, so the name is as safe as the descriptor, once checked.
struct TVerifiedProgram
{
    QString Path;
    // The folder's descriptor, open for the time of the start.
    int Folder = -1;
    QByteArray Name;
    // The file verified: what the name must still lead to when it starts.
    dev_t Device = 0;
    ino_t Inode = 0;
};

// The program AName in the open folder AFolder, the file verified being
// open as AFile; false when the folder has no path from the root (removed,
// or out of this process's reach).
[[nodiscard]] bool DescribeVerifiedProgram(int AFolder, const QByteArray& AName, int AFile, TVerifiedProgram& AProgram);

// Starts the program detached, in a session of its own, right after
// checking that its path and its name in the folder still lead to the file
// verified (not following a link); no descriptor of this process but the
// standard input, output and error survives into it. False when it is no
// longer the file verified or could not be started.
[[nodiscard]] bool StartVerifiedProgram(const TVerifiedProgram& AProgram, const QStringList& AArguments);
