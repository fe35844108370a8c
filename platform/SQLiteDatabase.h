#pragma once

#include "Exceptions.h"
#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class ESQLiteException : public Exception
{
public:
    using Exception::Exception;
};

class TSQLiteStatement;

// How a database in a held folder is opened. Read-only is for a reader who
// may not write it: SQLite then changes nothing, in either journal mode.
enum class TSQLiteAccess { ReadWrite, ReadOnly };

// One open SQLite database file; every failure raises ESQLiteException
// with SQLite's own message. A file that may not be written (SQLite opens
// it read-only for a user without write access) or that is no database, or
// a damaged one, is named in the message in place of the statement.
class TSQLiteDatabase
{
public:
    // Creates the file when it is missing.
    explicit TSQLiteDatabase(const QString& fileName);
    // The file AName in AFolder, shown as fileName: SQLite finds it and its
    // journals through the folder's descriptor, held as long as the object,
    // never by a name looked up again. Written, it is created when missing
    // and kept in rollback-journal mode, which a reader who may not write
    // the folder can read; read-only, a database in write-ahead-log mode is
    // read as it stands in its file, since such a reader can make no shared
    // memory beside it.
    TSQLiteDatabase(const QString& fileName, TFileDescriptor AFolder, const QString& AName,
                    TSQLiteAccess AAccess = TSQLiteAccess::ReadWrite);
    // One that is not opened, for the reason given: every use raises as for
    // a file that cannot be read.
    static std::unique_ptr<TSQLiteDatabase> Refused(const QString& fileName, const QString& reason);
    ~TSQLiteDatabase();
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

    const QString& FileName() const { return FFileName; }

    void ExecSQL(const QString& sql);
    TSQLiteStatement Prepare(const QString& sql);
    bool TableExists(const QString& tableName);
    int64_t GetLastInsertRowID() const;

    void BeginTransaction();
    void Commit();
    void Rollback();

private:
    friend class TSQLiteStatement;
    TSQLiteDatabase() = default;
    // AOpenName is a URI when AFlags say so.
    void Open(const QByteArray& AOpenName, int AFlags);
    [[noreturn]] void RaiseError(const QString& context) const;

    QString FFileName;
    TFileDescriptor FFolder;
    QString FRefusal;
    sqlite3* FDB = nullptr;
};

enum class TSQLiteColumnType { Integer, Float, Text, Blob, Null };

class TSQLiteStatement
{
public:
    TSQLiteStatement(TSQLiteStatement&& other) noexcept;
    TSQLiteStatement& operator=(TSQLiteStatement&&) = delete;
    ~TSQLiteStatement();

    // Parameters are numbered from 1, as in SQL.
    void BindBlob(int index, const QByteArray& data);
    void BindText(int index, const QString& text);
    void BindInt64(int index, int64_t value);
    void BindNull(int index);

    // True while a row is available; false when the statement is done.
    [[nodiscard]] bool Step();

    // Columns are numbered from 0.
    TSQLiteColumnType ColumnType(int column) const;
    int64_t ColumnInt64(int column) const;
    QString ColumnText(int column) const;
    QByteArray ColumnBlob(int column) const;

private:
    friend class TSQLiteDatabase;
    TSQLiteStatement(TSQLiteDatabase& database, sqlite3_stmt* statement);
    void CheckBind(int rc);

    TSQLiteDatabase* FDatabase;
    sqlite3_stmt* FStatement;
};

// Rolls back unless Commit was called, so that a failure leaves nothing half done.
class TSQLiteTransaction
{
public:
    explicit TSQLiteTransaction(TSQLiteDatabase& database);
    ~TSQLiteTransaction();
    TSQLiteTransaction(const TSQLiteTransaction&) = delete;
    TSQLiteTransaction& operator=(const TSQLiteTransaction&) = delete;

    void Commit();

private:
    TSQLiteDatabase& FDatabase;
    bool FDone = false;
};
