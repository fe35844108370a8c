#pragma once

#include "platform/SQLiteDatabase.h"

#include <QString>

#include <memory>

class TQorClientLocalizationStore;

// Process-wide state that exists before any window. The folders end with
// the path separator.
extern QString CommonAppDataFolder;
extern QString ProductDataFolder;
extern QString SharedDatabaseFileName;
extern std::unique_ptr<TSQLiteDatabase> SharedDatabase;
// Valid while the main window exists; it creates and frees the store.
extern TQorClientLocalizationStore* ClientLocalizationStore;
// The main window's pixels per inch; 120 selects the wider marker cells.
extern int ScreenPixelsPerInch;

inline const QString kProductFolderName = QStringLiteral("Qor Testing System");
inline const QString kSharedDatabaseName = QStringLiteral("qorserver.db");

// Creates the product folder, opens the shared database (raises
// ESQLiteException when the folder cannot be reached), lets all users read
// folder and database but only their owner write them when they lie in the
// machine's folder (0755, 0644), else keeps the folder (0700) and the
// database (0600) to the user, and seeds the random generator. In a folder
// another account may write, or when the database or one of its journals is
// not a file of the folder's owner alone, nothing is opened: SharedDatabase
// then raises on every use, as a damaged one does.
void InitQorGlobal();
void FinalizeQorGlobal();
