#pragma once

#include "platform/StringHash.h"
#include "platform/TextLines.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <variant>

// Adds the "key=value" entries of a language table to map; the last entry
// of a key wins. A value ending with a backslash goes on over the following
// lines, joined by CR LF. Raises EHashError for an empty key.
void ParseLanguageTable(const QStringList& lines, TCstStringHash& map);

// Reads a language table file for import. A file without a byte-order mark
// is UTF-8 when it is valid UTF-8, else ANSI; raises EFOpenError.
TTextLines LoadLanguageFile(const QString& fileName);

// Whether the text, right-trimmed, ends with a backslash.
bool EndsWithBackslash(const QString& text);
// The right-trimmed text without its final backslash.
QString StripTrailingBackslash(const QString& text);
// The text without any U+0020 blank.
QString RemoveBlanks(const QString& text);
// The letters of the placeholders Format fills in text, in order: "sd" for
// "%s of %d"; "%%" and a "%" before any other character are no placeholders.
QString PlaceholderLetters(const QString& text);
// A translator's "% s" and "% d" as "%s" and "%d", but only when that gives
// exactly the placeholders of the English value of the same key; otherwise
// the text as written. A blank after a percent sign is as often ordinary
// text ("100% sure", "50 % des points") as a misplaced placeholder, and only
// the English value tells them apart.
QString RewritePlaceholders(const QString& text, const QString& englishText);

// Trimming as the tables do it: characters U+0000 to U+0020.
QString TrimBlanks(const QString& text);
QString TrimRightBlanks(const QString& text);
QString TrimLeftBlanks(const QString& text);

// A caption as it reads without its accelerator: each "&" marker removed
// and "&&" as one "&".
QString RemoveAcceleratorMarkers(const QString& text);

// An action's hint: its caption trimmed, without "&" and ".".
QString MakeActionHint(const QString& text);
// Pieces of a text split at "|"; empty pieces are kept.
QStringList SplitPieces(const QString& text);

// One argument of Format: an integer or a text.
using TFormatArgument = std::variant<int64_t, QString>;

// Fills "%s" and "%d" from arguments in order and turns "%%" into "%".
// Texts come from language tables that users can write, so nothing here
// trusts the pattern: a placeholder without an argument stays as written,
// any other "%" sequence is kept literally, and a text argument in a "%d"
// place is shown as text.
QString Format(const QString& pattern, std::initializer_list<TFormatArgument> arguments);
