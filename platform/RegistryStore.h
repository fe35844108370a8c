#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The current user's registry: named, typed values under backslash-separated
// keys such as "Software\Qor Testing System". Kept in an INI file (by default
// "registry.ini" in the user's "Qor Testing System" settings folder); each
// value carries its type so that a value of the wrong type reads as absent.
// A value typed in by hand without a type is a string. Writing a value that
// is already stored leaves the file untouched. A file that is there but
// cannot be read (see SettingsFileFault) holds no values for this store and
// is never written, even once it could be read again; nor is a file whose
// folder is not the user's own, as the walk to it finds.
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
    bool Readable() const;
    // The file's folder, with its missing parents, closed to others;
    // whether the file's name leads into it, so that it may be written.
    bool MakeOwnFolder() const;

    QString FFileName;
    // Found unreadable once; a store keeps to its first verdict.
    mutable bool FUnreadable = false;
};
