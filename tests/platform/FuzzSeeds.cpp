// Writes the seed corpora of the fuzz targets for files, the single-instance
// message and the rendered document, each from the writer that makes such
// bytes: qor_platform_fuzz_seeds CORPUS_DIR (the folders registry,
// language_file, custom_languages, single_instance and rvf_text_document
// below it).

#include "platform/RegistryStore.h"
#include "platform/SingleInstanceChannel.h"
#include "platform/TextLines.h"
#include "tests/support/RVFFixtures.h"
#include "tests/support/SeedFiles.h"
#include "tests/support/StyleBlockBuilder.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <future>

namespace {


const QString kKey = QStringLiteral("Software\\Qor Testing System");

// The file the store leaves after the writes.
QByteArray RegistryFile(const std::function<void(TRegistryStore&)>& write)
{
    // The temporary folder is removed when this function returns, so the file's bytes are read and
    // returned here rather than its path.
    QTemporaryDir folder;
    TRegistryStore registry(folder.filePath(QStringLiteral("registry.ini")));
    // Each seed gets a fresh store, so the file holds only what the given writes put there. If the
    // file cannot be opened, the seed is an empty array.
    write(registry);
    QFile file(registry.FileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TSeeds RegistrySeeds()
{
    // Each entry pairs a seed's name with the bytes of the file the store left.
    return {
        { "language_choice", RegistryFile([](TRegistryStore& registry) {
              registry.WriteString(kKey, QStringLiteral("app_language"), QStringLiteral("Auto"));
          }) },
        { "legacy_language", RegistryFile([](TRegistryStore& registry) {
              // Written with WriteInteger, so the file holds the store's integer form under a name
              // other than the first seed's "app_language".
              registry.WriteInteger(kKey, QStringLiteral("language"), 2);
          }) },
        { "window_and_language", RegistryFile([](TRegistryStore& registry) {
              registry.WriteString(kKey, QStringLiteral("app_language"),
                                   QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"));
              // The coordinates are strings holding a negative number, so a reader of this file
              // has to parse "-120" from text.
              for (const char* name : { "client_startup_x", "client_startup_y", "client_startup_width" })
                  registry.WriteString(kKey, QLatin1String(name), QStringLiteral("-120"));
              // -2147483647 is one above the lowest 32-bit value, and the key has three
              // backslash-separated parts, where the others have two or one.
              registry.WriteInteger(QStringLiteral("Software\\Other\\Deeper"), QStringLiteral("count"), -2147483647);
              // The name holds '=' and ';', and the value holds quotes, a comma and a backslash:
              // characters a text format has to escape or quote.
              registry.WriteString(QStringLiteral("Software"), QStringLiteral("a=b;c"), QStringLiteral("\"x\", y\\z"));
          }) },
    };
}

TSeeds LanguageFileSeeds()
{
    // The lines hold a comment line, spaces around keys and values, "% d" and "% s" with a space,
    // lines ending in a backslash, a line with no '=', the key COUNT twice and "%%".
    const QStringList lines = {
        QStringLiteral("# Deutsch"),
        QStringLiteral("LANGUAGE_TITLE=Deutsch"),
        QStringLiteral("  COUNT = % d von % s Fragen "),
        QStringLiteral("HINT=&\u00D6ffnen...|Speichern||"),
        QStringLiteral("LONG=Erste Zeile \\"),
        QStringLiteral("  # keine Bemerkung  \\"),
        QStringLiteral("letzte Zeile"),
        QStringLiteral("KEIN GLEICHHEITSZEICHEN"),
        QStringLiteral("COUNT=100 %% sicher"),
    };
    // The Utf8 form is kept once so that the seed without the mark can be cut from it: mid(3)
    // drops its first three bytes.
    const QByteArray utf8 = EncodeTextLines(lines, TTextEncoding::Utf8);
    return {
        { "ansi", EncodeTextLines(lines, TTextEncoding::Ansi) },
        { "utf8", utf8 },
        { "utf8_without_mark", utf8.mid(3) },
        { "utf16le", EncodeTextLines(lines, TTextEncoding::Utf16LE) },
        { "utf16be", EncodeTextLines(lines, TTextEncoding::Utf16BE) },
        { "empty_key", EncodeTextLines({ QStringLiteral("A=1"), QStringLiteral(" =2") }, TTextEncoding::Ansi) },
    };
}

// Rows of the database's language table, apart as the fuzz target splits
// them; a row starting with 1, 2 or 3 is stored as text, null or integer.
QByteArray Rows(const QList<QByteArray>& rows)
{
    // With a single row there is no separator, and an empty list gives empty bytes.
    return rows.join(QByteArrayLiteral("\n@@ROW@@\n"));
}

TSeeds CustomLanguageSeeds()
{
    // English values of these keys hold "%s" and "%d %d": only the matching
    // rewrites are taken.
    const QStringList placeholders = {
        QStringLiteral("LANGUAGE_TITLE=Probe"),
        QStringLiteral("CONNECTING_MESSAGE=Verbinde mit % s ..."),
        QStringLiteral("ITEM_NUMBER_TEMPLATE=Frage % d von % s"),
        QStringLiteral("COUNT_SELECT_COMMENT=100 % d"),
        QStringLiteral("UNKNOWN_KEY=% s"),
    };
    // The rows below take these seeds by position: [0] is "ansi", [1] "utf8", [3] "utf16le" and
    // back() "empty_key". Reordering LanguageFileSeeds changes what they hold.
    const TSeeds files = LanguageFileSeeds();
    // A lone "\2" or "\3" is a null or integer row with nothing after its kind byte. Two copies of
    // the ansi file in "same_titles" give two rows with the same LANGUAGE_TITLE.
    return {
        { "placeholders", Rows({ EncodeTextLines(placeholders, TTextEncoding::Utf8) }) },
        { "every_row_kind", Rows({ files[1].second, QByteArray("\2"), QByteArray("\1LANGUAGE_TITLE=Text"),
                                   QByteArray("\3"), files[3].second, files.back().second }) },
        { "same_titles", Rows({ files[0].second, files[0].second, EncodeTextLines(placeholders, TTextEncoding::Utf16BE) }) },
    };
}

// What a second start puts on the wire, taken from the socket.
QByteArray SentMessage(const QStringList& arguments)
{
    QTemporaryDir folder;
    const TSingleInstanceChannel sender(QStringLiteral("Seeds"), folder.path());
    QLocalServer server;
    // If the socket path cannot be listened on, the seed is empty and no sender is started.
    if (!server.listen(sender.SocketPath()))
        return {};
    // Send runs on another thread because this thread has to accept and answer the connection at
    // the same time. Every wait is bounded at 5000 ms.
    std::future<bool> sent = std::async(std::launch::async, [&] { return sender.Send(arguments, 5000); });
    QByteArray message;
    if (server.waitForNewConnection(5000)) {
        QLocalSocket* socket = server.nextPendingConnection();
        // The loop reads until it has the 8-byte head, then until it has the length in bytes 4 to
        // 7 (little-endian) beyond it. For example, a length of 20 stops the loop at 28 bytes or
        // more. A 5 s read timeout ends it early.
        while (message.size() < 8 || message.size() < 8 + qFromLittleEndian<quint32>(message.constData() + 4)) {
            if (!socket->waitForReadyRead(5000))
                break;
            message += socket->readAll();
        }
        // One byte of 1 is written back and flushed before sent.get() waits for Send's result.
        socket->write("\1", 1);
        socket->waitForBytesWritten(5000);
    }
    // Only a send that returned true yields the bytes read; otherwise the seed is empty.
    return sent.get() ? message : QByteArray();
}

TSeeds SingleInstanceSeeds()
{
    return {
        { "no_arguments", SentMessage({}) },
        { "exam_file", SentMessage({ QStringLiteral("/opt/qor/qor-client"), QStringLiteral("/home/\u00E5sa/exam 1.qor") }) },
        { "empty_arguments", SentMessage({ QString(), QString(), QStringLiteral("\u0442\u0435\u0441\u0442") }) },
    };
}

// Four bytes of style length, the style data, the RVF.
QByteArray StyledDocument(const QByteArray& styles, const QByteArray& rvf)
{
    QByteArray bytes(4, '\0');
    // The length is little-endian, so 40 bytes of styles give 28 00 00 00 ahead of the style data.
    qToLittleEndian<quint32>(quint32(styles.size()), bytes.data());
    return bytes + styles + rvf;
}

TSeeds RVFTextDocumentSeeds()
{
    TFontInfo normal;
    TFontInfo bold;
    bold.Bold = true;
    bold.Size = 14;
    TFontInfo link;
    link.Jump = true;
    link.Underline = true;
    TParaInfo centered;
    centered.Alignment = TRVAlignment::rvaCenter;
    centered.SpaceBefore = 6;
    TParaInfo indented;
    indented.LeftIndent = 30;
    // A first-line indent of -10 against a left indent of 30 puts a negative value in the
    // paragraph data.
    indented.FirstIndent = -10;
    const QByteArray styles = StyleBlock({ normal, bold, link }, { centered, indented });
    return {
        { "sample_text", StyledDocument({}, SampleRVF(TRVFMode::Text)) },
        { "sample_binary_styled", StyledDocument(styles, SampleRVF(TRVFMode::Binary)) },
        // Loaded styles follow the sheet's one: text 2 is bold, 3 a link; paragraph 1 centred, 2 indented.
        { "paragraphs_styled",
          StyledDocument(styles, TextRVF({ "-8 1 3", "2 1 1 0 0 0", "Heading", "1 1 2 0 0 0", "Indented text",
                                           "2 1 -1 1 0 0", " bold", "3 1 -1 1 0 \"http://x\"", "link" })) },
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Each folder name is paired with its seeds, and the seeds are made only when this lambda is
    // called.
    return WriteSeedCorporaMain(argc, argv, [] {
        return TSeedCorpora {
            { QStringLiteral("registry"), RegistrySeeds() },
            { QStringLiteral("language_file"), LanguageFileSeeds() },
            { QStringLiteral("custom_languages"), CustomLanguageSeeds() },
            { QStringLiteral("single_instance"), SingleInstanceSeeds() },
            { QStringLiteral("rvf_text_document"), RVFTextDocumentSeeds() },
        };
    });
}
