#pragma once

#include "platform/ProgramFolder.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class TIniFile;

// The current user's registry: named, typed values under backslash-separated
// keys such as "Software\Qor Testing System". Kept in an INI file (by default
// "registry.ini" in the user's "Qor Testing System" settings folder) laid out
// as the settings files of earlier versions are: the key's first name is the
// section, the rest with the value's name the key, escaped as they were;
// each value carries its type so that a value of the wrong type reads as
// absent. A value typed in by hand without a type is a string. Writing a
// value that is already stored leaves the file untouched. The file's folder
// is walked to once, at the first use, and closed to others; the file is
// read and saved only through it. A file that is there but cannot be read
// (see TIniFile::ReadFault) holds no values for this store and is never
// written, even once it could be read again; nor is a file whose folder is
// not the user's own, as the walk to it finds.
class TRegistryStore
{
public:
    explicit TRegistryStore(QString fileName = DefaultFileName());

    static QString DefaultFileName();
    const QString& FileName() const { return FFileName; }

    bool ValueExists(const QString& key, const QString& name) const;
    // Absent, or not of the asked type: nothing.
    std::optional<QString> ReadString(const QString& key, const QString& name) const;
    std::optional<int32_t> ReadInteger(const QString& key, const QString& name) const;

    void WriteString(const QString& key, const QString& name, const QString& value);
    void WriteInteger(const QString& key, const QString& name, int32_t value);
    void DeleteValue(const QString& key, const QString& name);

private:
    // The stored text of the value, unescaped; nothing when absent or when
    // the file cannot be used.
    std::optional<QString> RawValue(const QString& key, const QString& name) const;
    // The file as it stands, when it can be used.
    std::optional<TIniFile> Load() const;
    // Applies AChange (which tells whether it changed anything) to the file
    // as it stands and saves it, making the folder when it is missing.
    void Change(const std::function<bool(TIniFile&)>& AChange);

    QString FFileName;
    // Walked to at the first use.
    mutable std::optional<TProgramFile> FPlace;
    // Found unusable once; a store keeps to its first verdict.
    mutable bool FUnusable = false;
};
