#pragma once

#include "platform/ProgramFolder.h"
#include "platform/Stream.h"

#include <QString>

#include <memory>
#include <vector>

// A folder tree of any files held in memory, as the server sends the
// score-report template. Names come from the server: before the tree is
// written anywhere, CheckSafeToSave makes sure that none of them can lead out
// of the folder it is written into.

class TFileObject
{
public:
    virtual ~TFileObject() = default;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }

private:
    QString FName;
};

class TFile : public TFileObject
{
public:
    // File record: the name, then the content as a sized block.
    void ReadFromStream(TStream& stream);

    TMemoryStream& Data() { return FData; }
    const TMemoryStream& Data() const { return FData; }

private:
    TMemoryStream FData;
};

class TFolder : public TFileObject
{
public:
    // Folders nested deeper than this below the root are read past, not
    // kept, and the tree is then refused when it would be saved.
    static constexpr int kMaxDepth = 32;

    // Folder record: the name, an int32 count and that many entries, each a
    // kind byte followed by a folder record (1), a file record (0) or nothing
    // (any other kind). Replaces the content; on any fault it raises
    // EQorIncorrectFileFormat and the folder is left empty.
    void ReadFromStream(TStream& stream);

    void Clear();
    // Takes over the item.
    void AddItem(std::unique_ptr<TFileObject> item);
    TFileObject* GetItem(int index) const;
    int ItemCount() const { return int(FItems.size()); }

    // Raises EQorIncorrectFileFormat when a name of the tree is empty (the
    // root's excepted), "." or "..", blanks aside, or holds "/", "\" or NUL,
    // or when the record nested folders deeper than kMaxDepth.
    void CheckSafeToSave() const;

    // Writes the tree into a folder named after this one inside directory
    // (straight into directory for an empty name), replacing files that are
    // there, through the folders' descriptors, each folder the user's own
    // and closed to others. Raises EFCreateError when a folder or file
    // cannot be written.
    void SaveToDisk(const TProgramFolder& directory) const;

    // The path relative to the directory the tree is saved into of the last
    // file in walk order (items in stored order, each subfolder where it
    // stands) whose name matches fileName without regard to case; the path
    // spells the names as stored. '' when no file matches.
    QString GetFilePath(const QString& fileName) const;

    // Calls visit for every file of the tree in walk order.
    template <typename Visit>
    void ForEachFile(Visit&& visit);

private:
    void ReadFromStream(TStream& stream, int depth);
    void CheckSafeToSave(bool isRoot) const;
    void FindFile(const QString& fileName, const QString& path, QString& found) const;

    std::vector<std::unique_ptr<TFileObject>> FItems;
    // The record held folders here that were too deep to keep.
    bool FDroppedDeeperFolders = false;
};

template <typename Visit>
void TFolder::ForEachFile(Visit&& visit)
{
    for (const auto& item : FItems) {
        if (auto* folder = dynamic_cast<TFolder*>(item.get()))
            folder->ForEachFile(visit);
        else if (auto* file = dynamic_cast<TFile*>(item.get()))
            visit(*file);
    }
}
