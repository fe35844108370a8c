/*
 * Reads a folder tree of files from a stream into memory, checks that its names can serve as path
 * parts, writes it to disk, and finds files in it by name. Reading recurses only down to
 * kMaxDepth. Deeper subtrees are skipped without recursion and flagged on their parent, so
 * CheckSafeToSave refuses the tree. SaveToDisk does no name checks itself, and only refuses
 * folders its TProgramFolder reports unsafe. Each folder owns its items through unique_ptr.
 */
#include "FoldersView.h"

#include "examdoc/RecordChecks.h"
#include "foundation/QorStream.h"
#include "foundation/Routines.h"
#include "platform/Exceptions.h"
#include "platform/TextLines.h"

#include <QFile>

#include <cstring>

namespace {

constexpr uint8_t kFileEntry = 0;
constexpr uint8_t kFolderEntry = 1;

bool IsSafeName(const QString& name, bool mayBeEmpty)
{
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    // Paths are trimmed of blanks where they are joined, so ".. " would climb too.
    QString joined = AddTrailingBackslash(name);
    // chop drops the last character, the separator just appended, leaving the name as a joined
    // path would spell it.
    joined.chop(1);
    // Only the root may be empty; an empty root writes straight into the target directory.
    if (joined.isEmpty())
        return mayBeEmpty;
    return joined != QLatin1String(".") && joined != QLatin1String("..");
}

// Reads past a string or a sized block; as when they are read, a length
// beyond the bytes left is a read error.
void SkipPayload(TStream& stream)
{
    const int32_t length = ReadInteger(stream);
    // A negative length passes this check and skips nothing.
    if (length > stream.Remaining())
        throw EReadError();
    if (length > 0)
        stream.Seek(length, TSeekOrigin::soCurrent);
}

// Reads past a folder record without keeping any of it, however deep it
// nests: the entries each open folder has left are counted on a stack of the
// heap, never on the call stack. Every level takes at least nine bytes of the
// record, so the stack never outgrows it.
void SkipFolderRecord(TStream& stream)
{
    SkipPayload(stream);
    // The stack starts with the outer folder's entry count. Each nested folder pushes its own
    // count, and a level is popped once its count reaches 0.
    std::vector<int32_t> entriesLeft { ReadCount(stream, 1) };
    while (!entriesLeft.empty()) {
        if (entriesLeft.back() == 0) {
            entriesLeft.pop_back();
            continue;
        }
        --entriesLeft.back();
        switch (ReadByte(stream)) {
        case kFolderEntry:
            SkipPayload(stream);
            entriesLeft.push_back(ReadCount(stream, 1));
            break;
        case kFileEntry:
            SkipPayload(stream);
            SkipPayload(stream);
            break;
        // Other kind bytes carry no payload, as in TFolder::ReadFromStream.
        default: break;
        }
    }
}

} // namespace

void TFile::ReadFromStream(TStream& stream)
{
    QString name;
    ReadString(stream, name);
    SetName(name);
    // The old contents are cleared first so that the block read replaces them rather than adds to
    // them.
    FData.Clear();
    ReadStream(stream, FData);
}

void TFolder::ReadFromStream(TStream& stream)
{
    // The folder is emptied before reading and again on any failure, so a failed read never leaves
    // part of a tree. Read errors become the incorrect-format error, and other exceptions are
    // rethrown unchanged.
    Clear();
    SetName({});
    try {
        ReadFromStream(stream, 0);
    } catch (const EReadError&) {
        Clear();
        SetName({});
        RaiseIncorrectFileFormat();
    } catch (...) {
        Clear();
        SetName({});
        throw;
    }
}

void TFolder::ReadFromStream(TStream& stream, int depth)
{
    QString name;
    ReadString(stream, name);
    SetName(name);
    const int32_t count = ReadCount(stream, 1);
    for (int32_t i = 0; i < count; ++i) {
        switch (ReadByte(stream)) {
        case kFolderEntry: {
            // At kMaxDepth the subfolder is skipped without recursing, which bounds the call
            // stack. The flag it sets makes CheckSafeToSave refuse the tree.
            if (depth == kMaxDepth) {
                SkipFolderRecord(stream);
                FDroppedDeeperFolders = true;
                break;
            }
            auto folder = std::make_unique<TFolder>();
            folder->ReadFromStream(stream, depth + 1);
            AddItem(std::move(folder));
            break;
        }
        case kFileEntry: {
            auto file = std::make_unique<TFile>();
            file->ReadFromStream(stream);
            AddItem(std::move(file));
            break;
        }
        // An unknown kind consumes only its kind byte.
        default: break;
        }
    }
}

void TFolder::Clear()
{
    FItems.clear();
    // Clear also resets the flag for dropped deeper folders, so a re-read tree is judged afresh.
    FDroppedDeeperFolders = false;
}

void TFolder::AddItem(std::unique_ptr<TFileObject> item)
{
    FItems.push_back(std::move(item));
}

TFileObject* TFolder::GetItem(int index) const
{
    // Throws ERangeError for a negative or too-large index rather than reading outside the vector.
    if (index < 0 || index >= ItemCount())
        throw ERangeError();
    return FItems[size_t(index)].get();
}

void TFolder::CheckSafeToSave() const
{
    CheckSafeToSave(true);
}

void TFolder::CheckSafeToSave(bool isRoot) const
{
    // Only the root call passes true, so every subfolder and file must have a non-empty name.
    if (FDroppedDeeperFolders || !IsSafeName(Name(), isRoot))
        RaiseIncorrectFileFormat();
    for (const auto& item : FItems) {
        if (auto* folder = dynamic_cast<const TFolder*>(item.get()))
            folder->CheckSafeToSave(false);
        else if (!IsSafeName(item->Name(), false))
            RaiseIncorrectFileFormat();
    }
}

void TFolder::SaveToDisk(const TProgramFolder& directory) const
{
    // The name is trimmed of control characters and blanks before it names a folder on disk. A
    // name that trims to nothing writes into directory itself.
    const QString name = TrimControlsAndBlanks(Name());
    const TProgramFolder folder = name.isEmpty() ? directory : directory.SubFolder(QFile::encodeName(name), false);
    if (!folder.IsSafe())
        throw EFCreateError::ForFile(folder.Path(), QString::fromLocal8Bit(std::strerror(folder.Error())));
    for (const auto& item : FItems) {
        if (auto* subFolder = dynamic_cast<const TFolder*>(item.get())) {
            subFolder->SaveToDisk(folder);
        } else if (auto* file = dynamic_cast<const TFile*>(item.get())) {
            const QByteArray fileName = QFile::encodeName(file->Name());
            // The first failed write stops the save; files already written stay on disk.
            if (const int error = folder.SaveFile(fileName, file->Data().Bytes(), kOwnFileMode); error != 0)
                throw EFCreateError::ForFile(folder.FilePath(fileName), QString::fromLocal8Bit(std::strerror(error)));
        }
    }
}

QString TFolder::GetFilePath(const QString& fileName) const
{
    QString found;
    // The root's name, with the separator AddTrailingBackslash gives it, begins every path found.
    FindFile(fileName, AddTrailingBackslash(Name()), found);
    return found;
}

void TFolder::FindFile(const QString& fileName, const QString& path, QString& found) const
{
    for (const auto& item : FItems) {
        if (auto* folder = dynamic_cast<const TFolder*>(item.get()))
            folder->FindFile(fileName, path + AddTrailingBackslash(folder->Name()), found);
        else if (item->Name().compare(fileName, Qt::CaseInsensitive) == 0)
            found = path + item->Name();
    }
}
