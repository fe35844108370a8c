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
// ESQLiteException when it cannot), lets all users read folder and database
// but only their owner write them when they lie in the machine's folder
// (0755, 0644), else keeps the folder (0700) and the database (0600) to the
// user, and seeds the random generator.
void InitQorGlobal();
void FinalizeQorGlobal();
