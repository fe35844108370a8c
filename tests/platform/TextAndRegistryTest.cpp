/*
 * Tests text-line decoding and encoding, and a registry store kept in a text file. Decoding covers
 * byte-order marks, optional UTF-8 detection and every line-break kind under a fixed ANSI code
 * page; encoding covers the mark and CR LF output for each encoding. The registry tests cover
 * typed values, deletions seen by a fresh store, where writes land when a path goes through a link
 * and "..", and that a planted link or another account's registry is neither read nor written.
 * They also check how hand-laid values are parsed and that the file is rewritten only when a value
 * changes. Rows that give files to another account need root; without it they are skipped or
 * noted.
 */
#include "platform/AnsiCodePage.h"
#include "platform/RegistryStore.h"
#include "platform/TextLines.h"
#include "tests/support/Bytes.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileOwners.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One decoding case: the input as hex text, the detection mode, and the encoding and lines
// DecodeTextLines must report.
struct DecodeCase
{
    const char* name;
    const char* bytes;
    TUtf8Detection detection;
    TTextEncoding encoding;
    QStringList lines;
};

class DecodeTextLinesCases : public testing::TestWithParam<DecodeCase>
{
protected:
    // Each case runs under CP1252, so ANSI bytes decode the same everywhere; E4, for example, is
    // ä.
    void SetUp() override { SetAnsiCodePage(QStringLiteral("CP1252")); }
};

TEST_P(DecodeTextLinesCases, RecognisesEncodingAndSplitsLines)
{
    const DecodeCase& row = GetParam();
    const TTextLines decoded = DecodeTextLines(HexBytes(row.bytes), row.detection);
    EXPECT_EQ(decoded.Encoding, row.encoding);
    EXPECT_EQ(decoded.Lines, row.lines);
}

// Only the first UTF-8 mark is consumed, and a second becomes U+FEFF text. Under mark-only
// detection, C3 A4 stays two CP1252 characters. CR LF, a lone CR and a lone LF each end a line, LF
// LF gives an empty line, and a final break adds no empty line. Empty input reports UTF-8 under
// AcceptValidUtf8. Each instance is named after its row.
INSTANTIATE_TEST_SUITE_P(TextLines, DecodeTextLinesCases, testing::Values(
    DecodeCase { "Utf8Mark", "EF BB BF 41 C3 A4 0D 0A 42", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Utf8,
                 { QStringLiteral("A\u00E4"), QStringLiteral("B") } },
    DecodeCase { "SecondUtf8MarkIsText", "EF BB BF EF BB BF 41", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Utf8,
                 { QStringLiteral("\uFEFFA") } },
    DecodeCase { "Utf16LittleEndianMark", "FF FE 41 00 16 04 0A 00", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Utf16LE,
                 { QStringLiteral("A\u0416") } },
    DecodeCase { "Utf16BigEndianMark", "FE FF 00 41 04 16 00 0D", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Utf16BE,
                 { QStringLiteral("A\u0416") } },
    DecodeCase { "NoMarkIsAnsi", "41 C3 A4", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Ansi,
                 { QStringLiteral("A\u00C3\u00A4") } },
    DecodeCase { "NoMarkValidUtf8WhenAccepted", "41 C3 A4", TUtf8Detection::AcceptValidUtf8, TTextEncoding::Utf8,
                 { QStringLiteral("A\u00E4") } },
    DecodeCase { "NoMarkInvalidUtf8StaysAnsi", "41 E4 0D 42", TUtf8Detection::AcceptValidUtf8, TTextEncoding::Ansi,
                 { QStringLiteral("A\u00E4"), QStringLiteral("B") } },
    DecodeCase { "EveryLineBreakKind", "61 0D 0A 62 0D 63 0A 0A 64 0D 0A", TUtf8Detection::ByteOrderMarkOnly, TTextEncoding::Ansi,
                 { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(), QStringLiteral("d") } },
    DecodeCase { "Empty", "", TUtf8Detection::AcceptValidUtf8, TTextEncoding::Utf8, {} }),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(TextLines, EncodeWritesMarkAndCrLfAfterEveryLine)
{
    const QStringList lines { QStringLiteral("A"), QStringLiteral("\u0416") };
    // The mark comes first, and every line, the last included, is followed by CR LF in the target
    // encoding.
    EXPECT_EQ(EncodeTextLines(lines, TTextEncoding::Utf16LE), HexBytes("FF FE 41 00 0D 00 0A 00 16 04 0D 00 0A 00"));
    EXPECT_EQ(EncodeTextLines(lines, TTextEncoding::Utf16BE), HexBytes("FE FF 00 41 00 0D 00 0A 04 16 00 0D 00 0A"));
    EXPECT_EQ(EncodeTextLines(lines, TTextEncoding::Utf8), HexBytes("EF BB BF 41 0D 0A D0 96 0D 0A"));
    // ANSI output follows the code page that is set: under CP1251, U+0416 becomes the single byte
    // C6.
    SetAnsiCodePage(QStringLiteral("CP1251"));
    EXPECT_EQ(EncodeTextLines(lines, TTextEncoding::Ansi), HexBytes("41 0D 0A C6 0D 0A"));
    // CP1252 is restored so later tests see the code page their cases assume.
    SetAnsiCodePage(QStringLiteral("CP1252"));
}

TEST(TextLines, FilesRoundTripInTheirEncoding)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("table.txt"));
    // The trailing empty line must survive the round trip.
    const QStringList lines { QStringLiteral("LANGUAGE_TITLE=\u0420\u0443\u0441\u0441\u043A\u0438\u0439"), QString() };
    SaveTextFile(fileName, lines, TTextEncoding::Utf16LE);
    // With UTF-8 detection allowed, the UTF-16LE mark still decides the encoding.
    const TTextLines loaded = LoadTextFile(fileName, TUtf8Detection::AcceptValidUtf8);
    EXPECT_EQ(loaded.Encoding, TTextEncoding::Utf16LE);
    EXPECT_EQ(loaded.Lines, lines);
}

TEST(RegistryStore, ValuesKeepTheirTypes)
{
    QTemporaryDir dir;
    TRegistryStore registry(dir.filePath(QStringLiteral("registry.ini")));
    const QString key = QStringLiteral("Software\\Qor Testing System");
    EXPECT_FALSE(registry.ValueExists(key, QStringLiteral("app_language")));

    registry.WriteString(key, QStringLiteral("app_language"), QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"));
    registry.WriteInteger(key, QStringLiteral("language"), 2);
    EXPECT_EQ(registry.ReadString(key, QStringLiteral("app_language")), QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"));
    EXPECT_EQ(registry.ReadInteger(key, QStringLiteral("language")), 2);

    // A value of the other type reads as absent, though it exists.
    EXPECT_TRUE(registry.ValueExists(key, QStringLiteral("language")));
    // A value written as an integer reads as absent through ReadString, and a string as absent
    // through ReadInteger.
    EXPECT_FALSE(registry.ReadString(key, QStringLiteral("language")));
    EXPECT_FALSE(registry.ReadInteger(key, QStringLiteral("app_language")));
    // A key that was never written has no values.
    EXPECT_FALSE(registry.ReadString(QStringLiteral("Software\\Other"), QStringLiteral("app_language")));

    registry.DeleteValue(key, QStringLiteral("language"));
    // Fresh stores on the same file see the deletion and the surviving value, so both reach the
    // file.
    EXPECT_FALSE(TRegistryStore(registry.FileName()).ValueExists(key, QStringLiteral("language")));
    EXPECT_TRUE(TRegistryStore(registry.FileName()).ValueExists(key, QStringLiteral("app_language")));
}

// ".." leaves the folder the names reach, never a name of the text: through
// a link the registry is written where the link leads up from.
TEST(RegistryStore, IsWrittenOnlyInTheFolderItsNamesReach)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The link points at reached/below, so link/.. leads physically to reached, while the text of
    // the path would reduce to root.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("reached/below")));
    // Closed already: a folder reached by ".." is taken only as it stands.
    ASSERT_EQ(chmod(QFile::encodeName(root + QStringLiteral("/reached")).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/reached/below"), root + QStringLiteral("/link")));
    const QString key = QStringLiteral("Software\\Qor Testing System");
    struct Row { const char* name; QString fileName; QStringList written; QStringList untouched; };
    // The link row must write reached/registry.ini and leave root/registry.ini uncreated.
    const Row rows[] = {
        { "PlainFolder", root + QStringLiteral("/plain/registry.ini"), { root + QStringLiteral("/plain/registry.ini") }, {} },
        { "DotDotThroughALink", root + QStringLiteral("/link/../registry.ini"),
          { root + QStringLiteral("/reached/registry.ini") }, { root + QStringLiteral("/registry.ini") } },
    };
    for (const Row& row : rows) {
        TRegistryStore registry(row.fileName);
        registry.WriteString(key, QStringLiteral("app_language"), QStringLiteral("Deutsch"));
        registry.WriteInteger(key, QStringLiteral("language"), 2);
        for (const QString& file : row.written) {
            EXPECT_TRUE(QFile::exists(file)) << row.name;
            EXPECT_EQ(TRegistryStore(file).ReadInteger(key, QStringLiteral("language")), 2) << row.name;
        }
        for (const QString& file : row.untouched)
            EXPECT_FALSE(QFile::exists(file)) << row.name << " " << file.toStdString();
    }
}

// Returns true only if the file opens, all bytes are written and the mode is set.
bool WriteFile(const QString& fileName, const QByteArray& content, mode_t mode)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && chmod(QFile::encodeName(fileName).constData(), mode) == 0;
}

// A file that cannot be opened reads as empty.
QByteArray FileContent(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A Software section holding a typed debug_update value, with spaces in the key written as %20 as
// in the hand-laid files below.
const QByteArray kPlantedRegistry = "[Software]\nQor%20Testing%20System\\debug_update=sz:1\n";

// A registry folder an older start left open to all, where a link was
// planted at "registry.ini" (by another account, or the user's own):
// nothing is read from where it leads nor written through it.
TEST(RegistryStore, APlantedLinkIsNeitherReadNorWrittenThrough)
{
    const std::optional<uid_t> other = AnotherAccount();
    const QString key = QStringLiteral("Software\\Qor Testing System");
    // One pass with the link owned by the current user and one with it given to another account,
    // which runs only when such an account is available.
    for (const bool anothers : { false, true }) {
        if (anothers && !other)
            continue;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Qor Testing System"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The folder is open to everyone, as the comment above describes.
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString secret = dir.filePath(QStringLiteral("secret"));
        ASSERT_TRUE(WriteFile(secret, kPlantedRegistry, 0600));
        const QString fileName = folder + QStringLiteral("/registry.ini");
        ASSERT_TRUE(QFile::link(secret, fileName));
        if (anothers) {
            ASSERT_TRUE(GiveTo(fileName, *other));
        }
        TRegistryStore registry(fileName);
        // The value stored behind the link must not be seen.
        EXPECT_FALSE(registry.ValueExists(key, QStringLiteral("debug_update"))) << anothers;
        registry.WriteString(key, QStringLiteral("app_language"), QStringLiteral("Deutsch"));
        registry.DeleteValue(key, QStringLiteral("debug_update"));
        // The link's target keeps its bytes and mode, and the link itself is not replaced by a
        // regular file.
        EXPECT_EQ(FileContent(secret), kPlantedRegistry) << anothers;
        EXPECT_EQ(ModeAt(secret), 0600u) << anothers;
        EXPECT_TRUE(QFileInfo(fileName).isSymLink()) << anothers;
    }
    // Without another account the second pass did not run, and that is noted.
    if (!other)
        NoteRowsNeedingRoot("another account's link");
}

// Root's settings folder named inside another account's folder: that
// account's registry is never obeyed, nor written.
TEST(RegistryStore, AnotherAccountsRegistryIsNeverObeyed)
{
    const std::optional<uid_t> other = AnotherAccount();
    if (!other)
        GTEST_SKIP() << "another account's folder needs root";
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString folder = home + QStringLiteral("/Qor Testing System");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fileName = folder + QStringLiteral("/registry.ini");
    ASSERT_TRUE(WriteFile(fileName, kPlantedRegistry, 0644));
    for (const QString& path : { home, folder, fileName })
        ASSERT_TRUE(GiveTo(path, *other));
    TEnvironmentScope environment;
    // The default-constructed store takes its file from this folder, as the next check on FileName
    // shows.
    environment.Set("XDG_CONFIG_HOME", home);
    const QString key = QStringLiteral("Software\\Qor Testing System");
    TRegistryStore registry;
    EXPECT_EQ(registry.FileName(), fileName);
    // The planted value in the other account's file is not obeyed.
    EXPECT_FALSE(registry.ValueExists(key, QStringLiteral("debug_update")));
    registry.WriteString(key, QStringLiteral("app_language"), QStringLiteral("Deutsch"));
    // The other account's file and folder are left as they were.
    EXPECT_EQ(FileContent(fileName), kPlantedRegistry);
    EXPECT_EQ(ModeAt(folder), 0755u);
}

// A registry file as a person would lay it out, which the store's own
// writing would not reproduce byte for byte.
class HandEditedRegistry : public testing::Test
{
protected:
    // Overwrites the store's file directly, bypassing the store, with a comment line and a
    // Software section ahead of the given values.
    void Lay(const QByteArray& values)
    {
        QFile file(FRegistry.FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("; kept by hand\n[Software]\n" + values);
    }

    QByteArray Content() const
    {
        QFile file(FRegistry.FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QString FKey = QStringLiteral("Software\\Qor Testing System");
    QTemporaryDir FDir;
    // Declared after FDir, so the temporary folder exists when the file name is built.
    TRegistryStore FRegistry { FDir.filePath(QStringLiteral("registry.ini")) };
};

TEST_F(HandEditedRegistry, ValuesWithoutATypeAreStrings)
{
    struct Row { const char* name; QByteArray stored; std::optional<QString> string; std::optional<int32_t> integer; };
    // An untyped value is a string even when it is digits or empty, a sz: prefix is removed,
    // quotes around a typed string are dropped, dword: with a number reads only as an integer, and
    // dword: without a number reads as neither, though the value exists.
    const Row rows[] = {
        { "Untyped", "Deutsch", QStringLiteral("Deutsch"), std::nullopt },
        { "UntypedDigits", "2", QStringLiteral("2"), std::nullopt },
        { "UntypedEmpty", "", QString(), std::nullopt },
        { "UntypedWithCommas", "Deutsch, Francais", QStringLiteral("Deutsch, Francais"), std::nullopt },
        { "TypedString", "sz:Deutsch", QStringLiteral("Deutsch"), std::nullopt },
        { "QuotedTypedString", "\"sz:a, b\"", QStringLiteral("a, b"), std::nullopt },
        { "TypedInteger", "dword:7", std::nullopt, 7 },
        { "TypedIntegerNoNumber", "dword:seven", std::nullopt, std::nullopt },
    };
    for (const Row& row : rows) {
        // Spaces around the equals sign, as a person would type them.
        Lay("Qor%20Testing%20System\\app_language = " + row.stored + '\n');
        EXPECT_TRUE(FRegistry.ValueExists(FKey, QStringLiteral("app_language"))) << row.name;
        EXPECT_EQ(FRegistry.ReadString(FKey, QStringLiteral("app_language")), row.string) << row.name;
        EXPECT_EQ(FRegistry.ReadInteger(FKey, QStringLiteral("app_language")), row.integer) << row.name;
    }
}

TEST_F(HandEditedRegistry, FileIsRewrittenOnlyWhenAValueChanges)
{
    const QString typed = QStringLiteral("typed");
    const QString untyped = QStringLiteral("untyped");
    const QString absent = QStringLiteral("absent");
    const QString language = QStringLiteral("language");
    const QString autoChoice = QStringLiteral("Auto");
    struct Row { const char* name; std::function<void(TRegistryStore&)> change; bool rewritten; };
    // Writing the same text and type, or deleting an absent value, must leave the file alone. An
    // untyped Auto counts as the string Auto, but the string "2" over dword 2 is a change.
    const Row rows[] = {
        { "SameString", [&](TRegistryStore& r) { r.WriteString(FKey, typed, autoChoice); }, false },
        { "SameUntypedString", [&](TRegistryStore& r) { r.WriteString(FKey, untyped, autoChoice); }, false },
        { "SameInteger", [&](TRegistryStore& r) { r.WriteInteger(FKey, language, 2); }, false },
        { "DeleteAbsent", [&](TRegistryStore& r) { r.DeleteValue(FKey, absent); }, false },
        { "OtherString", [&](TRegistryStore& r) { r.WriteString(FKey, typed, QStringLiteral("Deutsch")); }, true },
        { "OtherInteger", [&](TRegistryStore& r) { r.WriteInteger(FKey, language, 3); }, true },
        { "SameTextOtherType", [&](TRegistryStore& r) { r.WriteString(FKey, language, QStringLiteral("2")); }, true },
        { "NewValue", [&](TRegistryStore& r) { r.WriteString(FKey, absent, QString()); }, true },
        { "DeletePresent", [&](TRegistryStore& r) { r.DeleteValue(FKey, language); }, true },
    };
    for (const Row& row : rows) {
        // Each row lays the file afresh, so one row's change does not carry into the next.
        Lay("Qor%20Testing%20System\\typed = sz:Auto\n"
            "Qor%20Testing%20System\\untyped = Auto\n"
            "Qor%20Testing%20System\\language = dword:2\n");
        const QByteArray before = Content();
        row.change(FRegistry);
        // A rewrite by the store would not reproduce the hand layout, so unchanged bytes show that
        // no write happened.
        EXPECT_EQ(Content() != before, row.rewritten) << row.name;
    }
}

} // namespace
