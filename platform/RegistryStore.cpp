#include "RegistryStore.h"

#include "IniFile.h"
#include "TextLines.h"

#include <QStandardPaths>

#include <cerrno>

namespace {

const QString kStringPrefix = QStringLiteral("sz:");
const QString kIntegerPrefix = QStringLiteral("dword:");
const QString kGeneralSection = QStringLiteral("General");

// Names are written as the settings files of earlier versions wrote them:
// letters, digits, "_", "-" and "." as they are, "/" as "\", anything else
// as "%XX" or "%UXXXX".
QString EscapedName(const QString& AName)
{
    QString escaped;
    for (const QChar c : AName) {
        const char16_t u = c.unicode();
        if (u == u'/')
            escaped += u'\\';
        else if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-' || u == u'.')
            escaped += c;
        else if (u <= 0xFF)
            escaped += u'%' + QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += QStringLiteral("%U") + QStringLiteral("%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
    }
    return escaped;
}

QString UnescapedName(const QString& AName)
{
    QString name;
    for (qsizetype i = 0; i < AName.size(); ++i) {
        const QChar c = AName[i];
        if (c == u'\\') {
            name += u'/';
            continue;
        }
        if (c == u'%') {
            const bool wide = i + 1 < AName.size() && AName[i + 1] == u'U';
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype start = i + 1 + (wide ? 1 : 0);
            bool ok = false;
            const uint code = AName.mid(start, digits).toUInt(&ok, 16);
            if (ok && start + digits <= AName.size()) {
                name += QChar(char16_t(code));
                i = start + digits - 1;
                continue;
            }
        }
        name += c;
    }
    return name;
}

// A value as the settings files of earlier versions wrote it: quoted when it
// holds ";", ",", "=" or blanks at either end, with "\" escapes for the
// quote, the backslash and control characters.
QString EscapedValue(const QString& AValue)
{
    QString escaped;
    bool quoted = AValue.startsWith(u' ') || AValue.endsWith(u' ');
    for (const QChar c : AValue) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u',' || u == u'=')
            quoted = true;
        switch (u) {
        case u'"': escaped += QStringLiteral("\\\""); break;
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        default:
            // Four digits, so that a digit after it is not taken in.
            if (u < 0x20 || u == 0x7F)
                escaped += QStringLiteral("\\x%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return quoted ? u'"' + escaped + u'"' : escaped;
}

// The reverse, as those versions read it: a value with commas outside
// quotes is a list, read as its items joined by ", ".
QString UnescapedValue(const QString& AText)
{
    QStringList items;
    QString item;
    bool inQuotes = false;
    bool quotedItem = false;
    const auto endItem = [&] {
        items.append(quotedItem ? item : TrimControlsAndBlanks(item));
        item.clear();
        quotedItem = false;
    };
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == u'"') {
            inQuotes = !inQuotes;
            quotedItem = true;
        } else if (c == u',' && !inQuotes) {
            endItem();
        } else if (c == u'\\' && i + 1 < AText.size()) {
            const QChar next = AText[++i];
            switch (next.unicode()) {
            case u'a': item += u'\a'; break;
            case u'b': item += u'\b'; break;
            case u'f': item += u'\f'; break;
            case u'n': item += u'\n'; break;
            case u'r': item += u'\r'; break;
            case u't': item += u'\t'; break;
            case u'v': item += u'\v'; break;
            case u'x': {
                uint code = 0;
                for (int digits = 0; digits < 4 && i + 1 < AText.size(); ++digits) {
                    bool ok = false;
                    const uint digit = QString(AText[i + 1]).toUInt(&ok, 16);
                    if (!ok)
                        break;
                    code = code * 16 + digit;
                    ++i;
                }
                item += QChar(char16_t(code));
                break;
            }
            default:
                item += next;
            }
        } else {
            item += c;
        }
    }
    endItem();
    QString value = items.join(QStringLiteral(", "));
    if (value.startsWith(QStringLiteral("@@")))
        value.remove(0, 1);
    return value;
}

// The section and the escaped key of a value, as the settings files keep them.
struct TEntry
{
    QString Section;
    QString Key;
};

TEntry EntryOf(const QString& key, const QString& name)
{
    QString path = key;
    path.replace(u'\\', u'/');
    path += u'/' + name;
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    const qsizetype slash = path.indexOf(u'/');
    if (slash < 0)
        return { kGeneralSection, EscapedName(path) };
    return { EscapedName(path.left(slash)), EscapedName(path.mid(slash + 1)) };
}

// The key as the file spells it: one typed by hand may escape less.
std::optional<TIniFile::TValue> FindEntry(const TIniFile& AIni, const TEntry& AEntry)
{
    const QString wanted = UnescapedName(AEntry.Key);
    for (TIniFile::TValue& value : AIni.ReadSectionValues(AEntry.Section))
        if (UnescapedName(value.Key) == wanted)
            return std::move(value);
    return std::nullopt;
}

std::optional<QString> StoredText(const TIniFile& AIni, const TEntry& AEntry)
{
    const std::optional<TIniFile::TValue> found = FindEntry(AIni, AEntry);
    if (!found)
        return std::nullopt;
    return UnescapedValue(found->Value);
}

std::optional<QString> StringOf(const std::optional<QString>& raw)
{
    if (!raw || raw->startsWith(kIntegerPrefix))
        return std::nullopt;
    // A value typed in by hand carries no prefix and is a string.
    if (raw->startsWith(kStringPrefix))
        return raw->mid(kStringPrefix.size());
    return raw;
}

std::optional<int32_t> IntegerOf(const std::optional<QString>& raw)
{
    if (!raw || !raw->startsWith(kIntegerPrefix))
        return std::nullopt;
    bool ok = false;
    const int value = raw->mid(kIntegerPrefix.size()).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Writes the stored text of a value; whether the file changed.
bool SetEntry(TIniFile& AIni, const TEntry& AEntry, const QString& AText)
{
    const std::optional<TIniFile::TValue> found = FindEntry(AIni, AEntry);
    if (found && UnescapedValue(found->Value) == AText)
        return false;
    AIni.WriteString(AEntry.Section, found ? found->Key : AEntry.Key, EscapedValue(AText));
    return true;
}

} // namespace

TRegistryStore::TRegistryStore(QString fileName)
    : FFileName(std::move(fileName))
{
}

QString TRegistryStore::DefaultFileName()
{
    return UserConfigFolder() + QStringLiteral("Qor Testing System/registry.ini");
}

std::optional<TIniFile> TRegistryStore::Load() const
{
    if (FUnusable)
        return std::nullopt;
    if (!FPlace)
        FPlace = TProgramFolder::OwnFile(FFileName, false);
    // A missing folder holds an empty registry; another's holds none to trust.
    const TProgramFolder& folder = FPlace->Folder;
    if (!folder.IsSafe() && folder.Error() != ENOENT) {
        FUnusable = true;
        return std::nullopt;
    }
    TIniFile ini(folder, FPlace->Name);
    if (!ini.ReadFault().isEmpty()) {
        FUnusable = true;
        return std::nullopt;
    }
    return ini;
}

std::optional<QString> TRegistryStore::RawValue(const QString& key, const QString& name) const
{
    const std::optional<TIniFile> ini = Load();
    if (!ini)
        return std::nullopt;
    return StoredText(*ini, EntryOf(key, name));
}

bool TRegistryStore::ValueExists(const QString& key, const QString& name) const
{
    return RawValue(key, name).has_value();
}

std::optional<QString> TRegistryStore::ReadString(const QString& key, const QString& name) const
{
    return StringOf(RawValue(key, name));
}

std::optional<int32_t> TRegistryStore::ReadInteger(const QString& key, const QString& name) const
{
    return IntegerOf(RawValue(key, name));
}

void TRegistryStore::Change(const std::function<bool(TIniFile&)>& AChange)
{
    std::optional<TIniFile> ini = Load();
    if (!ini || !AChange(*ini))
        return;
    if (!FPlace->Folder.IsSafe()) {
        // The folder with its missing parents, closed to others from the
        // first moment; walked to again only because it was missing.
        FPlace = TProgramFolder::OwnFile(FFileName, true);
        ini = Load();
        if (!ini || !FPlace->Folder.IsSafe() || !AChange(*ini))
            return;
    }
    // Values that cannot be saved are not worth a message.
    static_cast<void>(ini->UpdateFile());
}

// Each write that changes something costs the file's rewrite with its flushes
// to disk, so a value that is already stored is left alone.
void TRegistryStore::WriteString(const QString& key, const QString& name, const QString& value)
{
    const TEntry entry = EntryOf(key, name);
    Change([&](TIniFile& ini) {
        return StringOf(StoredText(ini, entry)) != value && SetEntry(ini, entry, kStringPrefix + value);
    });
}

void TRegistryStore::WriteInteger(const QString& key, const QString& name, int32_t value)
{
    const TEntry entry = EntryOf(key, name);
    Change([&](TIniFile& ini) {
        return IntegerOf(StoredText(ini, entry)) != value
            && SetEntry(ini, entry, kIntegerPrefix + QString::number(value));
    });
}

void TRegistryStore::DeleteValue(const QString& key, const QString& name)
{
    const TEntry entry = EntryOf(key, name);
    Change([&](TIniFile& ini) {
        const std::optional<TIniFile::TValue> found = FindEntry(ini, entry);
        return found && ini.DeleteKey(entry.Section, found->Key);
    });
}
