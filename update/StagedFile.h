#pragma once

#include "platform/ProgramFolder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cstdint>

// A file that takes its real name only once whole and checked. It is written
// as a new temporary file in the folder of the real name, reached through
// that folder's descriptor, created exclusively, readable and writable by
// its owner only and never through a link, and digested as it is written. Place renames it over the real name,
// which replaces whatever stood there, a link included, without writing
// through it; until then, and when the object goes unplaced, the real name
// keeps what it had and the temporary file is removed.
class TStagedFile
{
public:
    // AName in AFolder, walked to already, shown as AFileName; raises
    // EFCreateError when the folder takes no new file.
    TStagedFile(TProgramFolder AFolder, const QString& AName, const QString& AFileName);
    ~TStagedFile();
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;

    int64_t Size() const { return FSize; }

    // Raises EWriteError.
    void Write(const char* AData, qsizetype ASize);
    // MD5 digest of what was written, 32 upper-case hexadecimal digits;
    // asked once all is written.
    QString MD5() const;
    // Gives the file leave to run for its owner and renames it over the real
    // name; raises EFCreateError.
    void PlaceAsProgram();

    // Removes what killed downloads of AName left in AFolder: the running
    // user's own regular files of the temporary names.
    static void RemoveLeftovers(int AFolder, const QString& AName);

private:
    TProgramFolder FFolder;
    QByteArray FName;
    QString FFileName;
    QByteArray FTemporaryName;
    QString FShownTemporaryName;
    int FDescriptor = -1;
    bool FPlaced = false;
    int64_t FSize = 0;
    // Where the writing back started by Write has got to.
    int64_t FWrittenBack = 0;
    QCryptographicHash FHash { QCryptographicHash::Md5 };
};
