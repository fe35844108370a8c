// A language file as an import reads it: from disk, its encoding guessed,
// parsed into a table whose texts then go through the placeholder rewrite,
// against English values of each placeholder shape, and the formatting the
// program does with them. The lines are stored the way an import keeps them
// and read back as the next start does, which must give the same lines and
// the same table.

#include "foundation/LocalizationUtils.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const QString kEnglishValues[] = { QString(), QStringLiteral("Exam %s"), QStringLiteral("%d of %d"),
                                   QStringLiteral("%s: %d%%") };

std::optional<TCstStringHash> Parse(const QStringList& lines)
{
    TCstStringHash table;
    try {
        ParseLanguageTable(lines, table);
    } catch (const EHashError&) {
        return std::nullopt;
    }
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("language.txt"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    const TTextLines lines = LoadLanguageFile(fileName);
    const std::optional<TCstStringHash> table = Parse(lines.Lines);
    if (table)
        for (auto it = table->Items().cbegin(); it != table->Items().cend(); ++it)
            for (const QString& english : kEnglishValues) {
                const QString text = RewritePlaceholders(it.value(), english);
                Check(text == it.value() || PlaceholderLetters(text) == PlaceholderLetters(english));
                Format(text, { int64_t(-7), QStringLiteral("%s%d") });
                MakeActionHint(text);
                SplitPieces(text);
            }

    const TTextLines stored
        = DecodeTextLines(EncodeTextLines(lines.Lines, lines.Encoding), TUtf8Detection::ByteOrderMarkOnly);
    Check(stored.Encoding == lines.Encoding);
    Check(stored.Lines == lines.Lines);
    const std::optional<TCstStringHash> reloaded = Parse(stored.Lines);
    Check(reloaded.has_value() == table.has_value());
    if (table)
        Check(reloaded->Items() == table->Items());
    return 0;
}
