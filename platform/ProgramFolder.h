#pragma once

#include "platform/FolderWalk.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct TProgramFile;

// The user's settings folder (XDG_CONFIG_HOME, else ~/.config), without the
// blanks at either end, ending with "/": the settings and the registry both
// live below it.
QString UserConfigFolder();

// One of the program's folders, walked to once and then used only through
// the descriptor reached: its files are opened by their names in it, never
// through a link, and used only when each is a regular file with one name
// owned by the folder's owner, since anything else may have been planted by
// another account while the folder stood open. Copies share the folder.
class TProgramFolder
{
public:
    // A folder that was never walked to: unusable, ENOENT.
    TProgramFolder();
    explicit TProgramFolder(const TFolderWalk& AWalk);
    // The user's own folder APath, closed to others (0700); made with its
    // missing parents, each 0700 from the first moment, when AMake.
    static TProgramFolder Own(const QString& APath, bool AMake);
    // The folder of the file AFileName, walked to as AWalk says with the
    // file's folder as its Path, and the file's name in it; EISDIR for a
    // path that ends in no name of a file.
    static TProgramFile OfFile(const QString& AFileName, TFolderWalk AWalk);
    // The same for the user's own folder, as Own walks it.
    static TProgramFile OwnFile(const QString& AFileName, bool AMake);

    // The folder AName in this one, the user's own and closed to others
    // (0700): made, and when AFresh only made, never one that stood there.
    TProgramFolder SubFolder(const QByteArray& AName, bool AFresh) const;

    // The path walked, as given.
    const QString& Path() const { return FPath; }
    TFolderSafety Safety() const { return FSafety; }
    bool IsSafe() const { return FSafety == TFolderSafety::Safe; }
    // The folder or link at fault and the system error number, when not safe.
    const QString& FaultFolder() const { return FFaultFolder; }
    int Error() const { return FError; }
    // The folder's descriptor (path-only); -1 when not safe.
    int Descriptor() const;
    uid_t Owner() const { return FOwner; }
    // AName in the folder, as shown to the user.
    QString FilePath(const QByteArray& AName) const;

    // 0 when AName is a file of the folder's owner alone or missing (ENOENT
    // then); ELOOP for a link, EPERM for anything else.
    int CheckFile(const QByteArray& AName) const;
    // AName opened with AFlags (O_RDONLY or O_RDWR, with O_CREAT only
    // together with O_EXCL: then made for its owner alone), when it is a
    // file of the folder's owner alone, and what it is in AStatus; else not
    // open and AError says why (ENOENT when missing).
    TFileDescriptor OpenFile(const QByteArray& AName, int AFlags, int& AError, struct stat* AStatus = nullptr) const;
    // The whole file, when it is a file of the folder's owner alone of no
    // more than AMaxSize bytes: 0, or ENOENT, ELOOP, EPERM, EFBIG or the
    // system's error.
    int ReadFile(const QByteArray& AName, qint64 AMaxSize, QByteArray& AContent) const;
    // Saves AContent as AName with exactly AMode, replacing whatever stood
    // there without writing through it; 0 or the system error number.
    [[nodiscard]] int SaveFile(const QByteArray& AName, const QByteArray& AContent, mode_t AMode) const;
    // Gives AName exactly AMode when it is a file of the folder's owner
    // alone that the user owns; 0 or the error number.
    [[nodiscard]] int SetFileMode(const QByteArray& AName, mode_t AMode) const;

private:
    TProgramFolder(QString APath, TFolderReached AReached);

    QString FPath;
    TFolderSafety FSafety = TFolderSafety::Unusable;
    QString FFaultFolder;
    int FError = ENOENT;
    uid_t FOwner = 0;
    std::shared_ptr<const TFileDescriptor> FDescriptor;
};

struct TProgramFile
{
    TProgramFolder Folder;
    QByteArray Name;
};
