/*
 * Wraps SQLite's C interface. TSQLiteDatabase opens a file either by name or as a name inside a
 * held folder. TSQLiteStatement prepares, binds, steps and reads one statement, and
 * TSQLiteTransaction brackets work in BEGIN and COMMIT or ROLLBACK. Every open goes through a VFS
 * registered once that leaves absolute paths unresolved, so a path built by DescriptorPath through
 * a folder's descriptor is used as it stands. Each failure to open, prepare, bind or step ends in
 * RaiseError, which throws ESQLiteException naming either the file or the statement; a statement
 * keeps a pointer to its database and must not outlive it.
 */
#include "SQLiteDatabase.h"

#include "FolderWalk.h"

#include <QFile>

#include <sqlite3.h>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>
#include <mutex>
#include <utility>

namespace {

const char* const kHeldFolderVFS = "qor-held-folder";

sqlite3_vfs* gSystemVFS = nullptr;

// The system's way, except that an absolute path is taken as it stands:
// the system's resolves the links in it to names, and so would leave the
// descriptor a path through a held folder is meant to use.
int FullPathAsGiven(sqlite3_vfs*, const char* AName, int ASize, char* AOut)
{
    // Relative names still go to the system's resolver, so only absolute paths keep their links.
    if (AName[0] != '/')
        return gSystemVFS->xFullPathname(gSystemVFS, AName, ASize, AOut);
    const size_t length = std::strlen(AName);
    // The copy needs room for the terminating zero: with ASize 512, a 511-byte name fits and a
    // 512-byte one yields SQLITE_CANTOPEN.
    if (ASize <= 0 || length >= size_t(ASize))
        return SQLITE_CANTOPEN;
    std::memcpy(AOut, AName, length + 1);
    return SQLITE_OK;
}

const char* HeldFolderVFS()
{
    static std::once_flag registered;
    static sqlite3_vfs vfs {};
    // Copying the whole system VFS keeps every other method as the system's. Registering with
    // makeDflt 0 leaves the default unchanged for other openers. call_once and the static struct
    // keep one registration alive for the whole process, even if threads open at once.
    std::call_once(registered, [] {
        gSystemVFS = sqlite3_vfs_find(nullptr);
        vfs = *gSystemVFS;
        vfs.pNext = nullptr;
        vfs.zName = kHeldFolderVFS;
        vfs.xFullPathname = FullPathAsGiven;
        sqlite3_vfs_register(&vfs, 0);
    });
    return kHeldFolderVFS;
}

constexpr int kWriteAndCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// Whether the file's header says write-ahead log: its read and write
// versions are 2 then.
bool IsWriteAheadLogFile(int AFolder, const QString& AName)
{
    // O_NOFOLLOW refuses a link at the name and O_NONBLOCK keeps a FIFO from stalling the open.
    // Any failure to open reads as not write-ahead-log.
    const TFileDescriptor file(
        openat(AFolder, QFile::encodeName(AName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    unsigned char versions[2] = {};
    // Bytes 18 and 19 of a SQLite header are the write and read versions. A file shorter than 20
    // bytes, such as a new empty one, gives a short read and so false.
    return file.IsOpen() && pread(file.Get(), versions, sizeof versions, 18) == ssize_t(sizeof versions)
        && versions[0] == 2 && versions[1] == 2;
}

QByteArray FileURI(const QString& APath, const char* AParameters)
{
    // Everything but slashes is percent-encoded so that '?', '#' or '%' in the path is not taken
    // as URI syntax: "/a b" with "mode=ro" gives "file:/a%20b?mode=ro".
    return "file:" + QFile::encodeName(APath).toPercentEncoding("/") + '?' + AParameters;
}

} // namespace

TSQLiteDatabase::TSQLiteDatabase(const QString& fileName)
    : FFileName(fileName)
{
    // Opened by name alone, with no held folder: FFolder stays closed.
    Open(QFile::encodeName(fileName), kWriteAndCreate);
}

TSQLiteDatabase::TSQLiteDatabase(const QString& fileName, TFileDescriptor AFolder, const QString& AName,
                                 TSQLiteAccess AAccess)
    : FFileName(fileName)
    , FFolder(std::move(AFolder))
{
    const QString path = DescriptorPath(FFolder.Get(), AName);
    if (AAccess == TSQLiteAccess::ReadOnly) {
        // Read as it stands: SQLite would otherwise need shared memory
        // beside the file, which this reader cannot make.
        const char* parameters = IsWriteAheadLogFile(FFolder.Get(), AName) ? "mode=ro&immutable=1" : "mode=ro";
        Open(FileURI(path, parameters), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        return;
    }
    Open(QFile::encodeName(path), kWriteAndCreate);
    // Readers who may not write the folder cannot read a write-ahead log.
    sqlite3_exec(FDB, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
}

std::unique_ptr<TSQLiteDatabase> TSQLiteDatabase::Refused(const QString& fileName, const QString& reason)
{
    // The default constructor leaves FDB null, which Prepare, RaiseError and GetLastInsertRowID
    // treat as refused.
    std::unique_ptr<TSQLiteDatabase> database(new TSQLiteDatabase);
    database->FFileName = fileName;
    database->FRefusal = reason;
    return database;
}

void TSQLiteDatabase::Open(const QByteArray& AOpenName, int AFlags)
{
    // sqlite3_open_v2 usually returns a handle even on failure, and that handle must be closed.
    // FDB is null only when no handle was made, hence sqlite3_errstr on rc then.
    const int rc = sqlite3_open_v2(AOpenName.constData(), &FDB, AFlags, HeldFolderVFS());
    if (rc != SQLITE_OK) {
        const QString message = FDB ? QString::fromUtf8(sqlite3_errmsg(FDB)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(FDB);
        FDB = nullptr;
        throw ESQLiteException(QStringLiteral("Failed to open database \"%1\" : %2").arg(FFileName, message));
    }
    // A statement waits up to five seconds for another connection's lock before failing as busy.
    sqlite3_busy_timeout(FDB, 5000);
}

TSQLiteDatabase::~TSQLiteDatabase()
{
    sqlite3_close_v2(FDB);
}

void TSQLiteDatabase::RaiseError(const QString& context) const
{
    // A refused database reports its reason, whatever the context.
    if (!FDB)
        throw ESQLiteException(QStringLiteral("Failed to read database \"%1\" : %2").arg(FFileName, FRefusal));
    const QString message = QString::fromUtf8(sqlite3_errmsg(FDB));
    // Faults of the file rather than of the statement name the file, which
    // is what the user can look at or ask its owner about.
    switch (sqlite3_extended_errcode(FDB) & 0xFF) {
    case SQLITE_READONLY:
        throw ESQLiteException(QStringLiteral("Failed to write database \"%1\" : %2").arg(FFileName, message));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw ESQLiteException(QStringLiteral("Failed to read database \"%1\" : %2").arg(FFileName, message));
    default:
        throw ESQLiteException(QStringLiteral("%1: %2").arg(context, message));
    }
}

void TSQLiteDatabase::ExecSQL(const QString& sql)
{
    TSQLiteStatement statement = Prepare(sql);
    // Rows are discarded. Step throws on error, so the loop ends only on completion.
    while (statement.Step()) {
    }
}

TSQLiteStatement TSQLiteDatabase::Prepare(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in sql is compiled.
    if (!FDB || sqlite3_prepare_v2(FDB, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK)
        RaiseError(QStringLiteral("Error in SQL \"%1\"").arg(sql));
    return TSQLiteStatement(*this, statement);
}

bool TSQLiteDatabase::TableExists(const QString& tableName)
{
    TSQLiteStatement statement = Prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    statement.BindText(1, tableName);
    // Any row means the table exists; the statement is finalized on return.
    return statement.Step();
}

int64_t TSQLiteDatabase::GetLastInsertRowID() const
{
    return FDB ? sqlite3_last_insert_rowid(FDB) : 0;
}

void TSQLiteDatabase::BeginTransaction()
{
    ExecSQL(QStringLiteral("BEGIN"));
}

void TSQLiteDatabase::Commit()
{
    ExecSQL(QStringLiteral("COMMIT"));
}

void TSQLiteDatabase::Rollback()
{
    ExecSQL(QStringLiteral("ROLLBACK"));
}

TSQLiteStatement::TSQLiteStatement(TSQLiteDatabase& database, sqlite3_stmt* statement)
    : FDatabase(&database)
    , FStatement(statement)
{
}

TSQLiteStatement::TSQLiteStatement(TSQLiteStatement&& other) noexcept
    : FDatabase(other.FDatabase)
    , FStatement(std::exchange(other.FStatement, nullptr))
{
}

TSQLiteStatement::~TSQLiteStatement()
{
    sqlite3_finalize(FStatement);
}

void TSQLiteStatement::CheckBind(int rc)
{
    if (rc != SQLITE_OK)
        FDatabase->RaiseError(QStringLiteral("Cannot bind a parameter"));
}

void TSQLiteStatement::BindBlob(int index, const QByteArray& data)
{
    CheckBind(sqlite3_bind_blob64(FStatement, index, data.constData(), sqlite3_uint64(data.size()), SQLITE_TRANSIENT));
}

void TSQLiteStatement::BindText(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 dies when the call returns.
    CheckBind(sqlite3_bind_text64(FStatement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void TSQLiteStatement::BindInt64(int index, int64_t value)
{
    CheckBind(sqlite3_bind_int64(FStatement, index, value));
}

void TSQLiteStatement::BindNull(int index)
{
    CheckBind(sqlite3_bind_null(FStatement, index));
}

bool TSQLiteStatement::Step()
{
    const int rc = sqlite3_step(FStatement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // RaiseError never returns, so no value follows.
    FDatabase->RaiseError(QStringLiteral("Error executing SQL \"%1\"").arg(QString::fromUtf8(sqlite3_sql(FStatement))));
}

TSQLiteColumnType TSQLiteStatement::ColumnType(int column) const
{
    switch (sqlite3_column_type(FStatement, column)) {
    case SQLITE_INTEGER: return TSQLiteColumnType::Integer;
    case SQLITE_FLOAT: return TSQLiteColumnType::Float;
    case SQLITE_TEXT: return TSQLiteColumnType::Text;
    case SQLITE_BLOB: return TSQLiteColumnType::Blob;
    default: return TSQLiteColumnType::Null;
    }
}

int64_t TSQLiteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(FStatement, column);
}

QString TSQLiteStatement::ColumnText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column));
    // The length is read after the text, as SQLite requires, and keeps embedded zeros. A NULL
    // column gives a null pointer and 0 bytes, so an empty string.
    return QString::fromUtf8(text, sqlite3_column_bytes(FStatement, column));
}

QByteArray TSQLiteStatement::ColumnBlob(int column) const
{
    const void* data = sqlite3_column_blob(FStatement, column);
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(FStatement, column));
}

TSQLiteTransaction::TSQLiteTransaction(TSQLiteDatabase& database)
    : FDatabase(database)
{
    FDatabase.BeginTransaction();
}

TSQLiteTransaction::~TSQLiteTransaction()
{
    // Errors are swallowed because an exception escaping a destructor would terminate the program.
    if (!FDone) {
        try {
            FDatabase.Rollback();
        } catch (const ESQLiteException&) {
            // SQLite has already rolled back after a failed statement.
        }
    }
}

void TSQLiteTransaction::Commit()
{
    FDatabase.Commit();
    // FDone is set only once COMMIT succeeds; a failed commit still leaves the destructor to roll
    // back.
    FDone = true;
}
