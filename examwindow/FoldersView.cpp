#include "FoldersView.h"

#include "examdoc/RecordChecks.h"
#include "foundation/QorStream.h"
#include "foundation/Routines.h"

namespace {

constexpr uint8_t kFileEntry = 0;
constexpr uint8_t kFolderEntry = 1;

bool IsSafeName(const QString& name, bool mayBeEmpty)
{
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    // Paths are trimmed of blanks where they are joined, so ".. " would climb too.
    QString joined = AddTrailingBackslash(name);
    joined.chop(1);
    if (joined.isEmpty())
        return mayBeEmpty;
    return joined != QLatin1String(".") && joined != QLatin1String("..");
}

void CheckFolderNames(const TFolder& folder, bool isRoot)
{
    if (!IsSafeName(folder.Name(), isRoot))
        RaiseIncorrectFileFormat();
    for (int i = 0; i < folder.ItemCount(); ++i) {
        const TFileObject* item = folder.GetItem(i);
        if (auto* subfolder = dynamic_cast<const TFolder*>(item))
            CheckFolderNames(*subfolder, false);
        else if (!IsSafeName(item->Name(), false))
            RaiseIncorrectFileFormat();
    }
}

} // namespace

void TFile::ReadFromStream(TStream& stream)
{
    QString name;
    ReadString(stream, name);
    SetName(name);
    FData.Clear();
    ReadStream(stream, FData);
}

void TFolder::ReadFromStream(TStream& stream)
{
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
    if (depth > kMaxDepth)
        RaiseIncorrectFileFormat();
    QString name;
    ReadString(stream, name);
    SetName(name);
    const int32_t count = ReadCount(stream, 1);
    for (int32_t i = 0; i < count; ++i) {
        switch (ReadByte(stream)) {
        case kFolderEntry: {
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
        default: break;
        }
    }
}

void TFolder::Clear()
{
    FItems.clear();
}

void TFolder::AddItem(std::unique_ptr<TFileObject> item)
{
    FItems.push_back(std::move(item));
}

TFileObject* TFolder::GetItem(int index) const
{
    if (index < 0 || index >= ItemCount())
        throw ERangeError();
    return FItems[size_t(index)].get();
}

void TFolder::CheckNames() const
{
    CheckFolderNames(*this, true);
}

void TFolder::SaveToDisk(const QString& directory) const
{
    const QString path = AddTrailingBackslash(AddTrailingBackslash(directory) + Name());
    CreateDirIfMissing(path);
    for (const auto& item : FItems) {
        if (auto* folder = dynamic_cast<const TFolder*>(item.get()))
            folder->SaveToDisk(path);
        else if (auto* file = dynamic_cast<const TFile*>(item.get()))
            file->Data().SaveToFile(path + file->Name());
    }
}

QString TFolder::GetFilePath(const QString& fileName) const
{
    QString found;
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
