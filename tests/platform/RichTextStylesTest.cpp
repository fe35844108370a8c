/*
 * Tests how text and paragraph styles are read from and written to property blocks. Hand-written
 * and generated byte blocks are read through TComponentReader and ReadStyleProperties and compared
 * with styles set field by field. The output of PropertyBlock and StyleProperties is checked byte
 * for byte or by property name. Table-driven cases apply single properties with SetStyleProperty.
 * Error rows check the EReadError message, and for single properties also that the style stays at
 * its defaults. Damaged blocks, reader position and style sheet lookup are covered as well.
 */
#include "platform/Exceptions.h"
#include "platform/richtext/ComponentStream.h"
#include "platform/richtext/RVStyle.h"
#include "platform/richtext/RVStyleProperties.h"
#include "tests/support/Bytes.h"
#include "tests/support/StyleBlockBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// "TPF0", Size 12, Color clRed, Style [fsBold], end marker.
const char* const kSizeColorBoldBlock = "54 50 46 30"
                                        " 04 53 69 7A 65 02 0C"
                                        " 05 43 6F 6C 6F 72 07 05 63 6C 52 65 64"
                                        " 05 53 74 79 6C 65 0B 06 66 73 42 6F 6C 64 00"
                                        " 00";

// Builds a value that carries only a type tag and an integer payload; the boolean rows also use
// it, passing the tag with any payload.
TPropertyValue Typed(TValueType type, int64_t integer)
{
    TPropertyValue value;
    value.Type = type;
    value.Integer = integer;
    return value;
}

// Same as Typed for text payloads, used for the four string kinds and for wrong-kind cases.
TPropertyValue TypedText(TValueType type, const QString& text)
{
    TPropertyValue value;
    value.Type = type;
    value.Text = text;
    return value;
}

// Identifier value built through FromIdent, used for names of colours, charsets, cursors,
// enumerations and booleans.
TPropertyValue Ident(const char* identifier)
{
    return TPropertyValue::FromIdent(QLatin1String(identifier));
}

// Returns the message of an EReadError thrown by body, or the "(no error)" marker when nothing is
// thrown, so an unexpected success shows up as a string mismatch; other exception types are not
// caught.
template <typename Body>
QString ReadErrorOf(Body&& body)
{
    try {
        body();
    } catch (const EReadError& error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

TEST(TextStyleProperties, HandWrittenBlockSetsItsPropertiesAndLeavesTheRestAsNew)
{
    // One extra byte follows the block; the reader must stop before it, so its position ends at
    // size - 1.
    const QByteArray bytes = HexBytes(kSizeColorBoldBlock) + HexBytes("AA");
    TComponentReader reader(bytes);
    TFontInfo style;
    ReadStyleProperties(style, reader);

    // Only three fields differ from a new TFontInfo, so equality also shows that no other field
    // was touched.
    TFontInfo expected;
    expected.Size = 12;
    expected.Color = clRed;
    expected.Bold = true;
    EXPECT_EQ(style, expected);
    EXPECT_EQ(reader.Position(), bytes.size() - 1);
}

TEST(TextStyleProperties, WriterStoresChangedPropertiesInTableOrderWithIdentifiers)
{
    // The fields are assigned in another order than the one expected in the block, and
    // StyleTemplateId, FontName and Unicode appear without being set, so the writer's order and
    // its always-written properties do not depend on what the test changed.
    TFontInfo style;
    style.Color = clRed;
    style.Bold = true;
    style.Size = 12;
    // StyleTemplateId -1, FontName "Arial", Size 12, Style [fsBold], Color clRed, Unicode true.
    EXPECT_EQ(PropertyBlock(style),
              HexBytes("54 50 46 30"
                       " 0F 53 74 79 6C 65 54 65 6D 70 6C 61 74 65 49 64 02 FF"
                       " 08 46 6F 6E 74 4E 61 6D 65 06 05 41 72 69 61 6C"
                       " 04 53 69 7A 65 02 0C"
                       " 05 53 74 79 6C 65 0B 06 66 73 42 6F 6C 64 00"
                       " 05 43 6F 6C 6F 72 07 05 63 6C 52 65 64"
                       " 07 55 6E 69 63 6F 64 65 09"
                       " 00"));
}

TEST(ParaStyleProperties, WriterStoresNestedPropertiesByDottedPath)
{
    // Nested border fields are written under dotted names, and only the changed ones appear.
    TParaInfo style;
    style.Alignment = TRVAlignment::rvaCenter;
    style.BorderWidth = 2;
    style.BorderVisibleBorders.Top = false;
    // StyleTemplateId -1, Alignment rvaCenter, Border.Width 2, Border.VisibleBorders.Top false.
    EXPECT_EQ(PropertyBlock(style),
              HexBytes("54 50 46 30"
                       " 0F 53 74 79 6C 65 54 65 6D 70 6C 61 74 65 49 64 02 FF"
                       " 09 41 6C 69 67 6E 6D 65 6E 74 07 09 72 76 61 43 65 6E 74 65 72"
                       " 0C 42 6F 72 64 65 72 2E 57 69 64 74 68 02 02"
                       " 19 42 6F 72 64 65 72 2E 56 69 73 69 62 6C 65 42 6F 72 64 65 72 73 2E 54 6F 70 08"
                       " 00"));
}

QStringList Names(const std::vector<TProperty>& properties)
{
    // Property names in write order, so whole lists can be compared.
    QStringList names;
    for (const TProperty& property : properties)
        names << property.Name;
    return names;
}

TEST(StyleProperties, NewStylesStoreOnlyWhatIsAlwaysWritten)
{
    // A new text style writes exactly three properties. Clearing FontName drops it, but Unicode
    // false is still written, as vaFalse.
    EXPECT_EQ(Names(StyleProperties(TFontInfo {})),
              QStringList({ "StyleTemplateId", "FontName", "Unicode" }));
    TFontInfo noFont;
    noFont.FontName.clear();
    noFont.Unicode = false;
    const std::vector<TProperty> written = StyleProperties(noFont);
    EXPECT_EQ(Names(written), QStringList({ "StyleTemplateId", "Unicode" }));
    EXPECT_EQ(written[1].Value.Type, TValueType::vaFalse);
    // A new paragraph style writes only StyleTemplateId.
    EXPECT_EQ(Names(StyleProperties(TParaInfo {})), QStringList({ "StyleTemplateId" }));
}

TEST(StyleProperties, IntegersWithoutANameAreWrittenAsNumbers)
{
    TFontInfo style;
    // Charset 204, JumpCursor -21 and clWindowText are written as the names the checks below
    // expect, while a colour with no name is written as a vaInt32 number.
    style.Color = 0x123456;
    style.Charset = 204;
    style.JumpCursor = -21;
    style.HoverColor = clWindowText;
    const std::vector<TProperty> written = StyleProperties(style);
    // Looks up a written property by name and dereferences the result.
    const auto value = [&](const char* name) { return *FindProperty(written, QLatin1String(name)); };
    EXPECT_EQ(value("Color").Type, TValueType::vaInt32);
    EXPECT_EQ(value("Color").Integer, 0x123456);
    EXPECT_EQ(value("Charset").Text, "RUSSIAN_CHARSET");
    EXPECT_EQ(value("JumpCursor").Text, "crHandPoint");
    EXPECT_EQ(value("HoverColor").Text, "clWindowText");
}

// Every property away from its default, so that each one must travel.
TFontInfo ChangedTextStyle()
{
    TFontInfo style;
    style.BaseStyleNo = 3;
    style.StyleName = QStringLiteral("Fett \u00FCber");
    style.Standard = false;
    style.StyleTemplateId = 7;
    style.Charset = 238;
    style.FontName = QStringLiteral("Courier New");
    // Size 300 lies beyond a signed byte, and 0x7FFFFFFF below is the largest signed 32-bit value,
    // so wider integer kinds must round-trip too.
    style.Size = 300;
    style.Bold = style.Italic = style.Underline = style.StrikeOut = true;
    style.VShift = -5;
    style.Color = 0x00AB12CD;
    style.BackColor = clYellow;
    style.HoverBackColor = clBtnFace;
    style.HoverColor = clBlue;
    style.UnderlineColor = clGreen;
    style.HoverUnderlineColor = 0x7FFFFFFF;
    style.HoverEffects = QStringList { "rvheUnderline" };
    style.StyleEx = QStringList { "rvfsOverline", "rvfsAllCaps" };
    style.JumpCursor = 1000;
    style.CharScale = 150;
    style.CharSpacing = 2;
    style.BiDiMode = TRVBiDiMode::rvbdRightToLeft;
    style.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
    style.Protection = QStringList { "rvprStyleProtect", "rvprStickToBottom" };
    style.Options = QStringList { "rvteoRTFCode", "rvteoHidden" };
    style.UnderlineType = QStringLiteral("rvutThickDashDotDotted");
    style.ParaStyleTemplateId = 4;
    style.NextStyleNo = 0;
    style.Unicode = false;
    style.Jump = true;
    return style;
}

TParaInfo ChangedParaStyle()
{
    TParaInfo style;
    style.BaseStyleNo = 1;
    style.StyleName = QStringLiteral("Indented");
    style.Standard = false;
    // 70000 lies beyond 16 bits.
    style.StyleTemplateId = 70000;
    style.FirstIndent = -10;
    style.LeftIndent = 30;
    style.RightIndent = 5;
    style.SpaceBefore = 12;
    style.SpaceAfter = 8;
    style.Alignment = TRVAlignment::rvaJustify;
    style.BorderWidth = 3;
    style.BorderInternalWidth = 4;
    style.BorderColor = clRed;
    style.BorderStyle = TRVBorderStyle::rvbThickOutside;
    // All four sides are turned off, and the offsets differ on each side, so a swapped side would
    // fail the comparison.
    style.BorderVisibleBorders = { false, false, false, false };
    style.BorderOffsets = { 1, 2, 3, 4 };
    style.BackgroundColor = clInfoBk;
    style.BackgroundBorderOffsets = { -1, -2, -3, -4 };
    style.LineSpacing = 150;
    style.LineSpacingType = TRVLineSpacingType::rvlsLineHeightExact;
    style.Options = QStringList { "rvpaoNoWrap", "rvpaoReadOnly", "rvpaoWidowOrphanControl" };
    style.BiDiMode = TRVBiDiMode::rvbdLeftToRight;
    style.OutlineLevel = 2;
    style.NextParaNo = 0;
    style.DefStyleNo = 5;
    return style;
}

TEST(StyleProperties, EveryPropertyTravelsThroughABlock)
{
    const TFontInfo text = ChangedTextStyle();
    TFontInfo textRead;
    const QByteArray textBlock = PropertyBlock(text);
    TComponentReader textReader(textBlock);
    ReadStyleProperties(textRead, textReader);
    EXPECT_EQ(textRead, text);
    EXPECT_EQ(StyleProperties(text).size(), 29u);

    const TParaInfo para = ChangedParaStyle();
    TParaInfo paraRead;
    const QByteArray paraBlock = PropertyBlock(para);
    TComponentReader paraReader(paraBlock);
    ReadStyleProperties(paraRead, paraReader);
    EXPECT_EQ(paraRead, para);
    EXPECT_EQ(StyleProperties(para).size(), 34u);
}

// One assignment row: a test name, the property name as given, the value, and a function that
// applies the expected change to a default style.
struct TextCase
{
    const char* name;
    const char* property;
    TPropertyValue value;
    std::function<void(TFontInfo&)> expect;
};

class TextStyleAssignment : public testing::TestWithParam<TextCase> {};

// The style and the expectation both start from defaults, so equality shows that only the intended
// field changed.
TEST_P(TextStyleAssignment, SetsTheField)
{
    const TextCase& row = GetParam();
    TFontInfo style;
    SetStyleProperty(style, { QLatin1String(row.property), row.value });
    TFontInfo expected;
    row.expect(expected);
    EXPECT_EQ(style, expected);
}

// Rows cover each integer width, colours, charsets and cursors by name or number, booleans by tag
// or by name, all four string kinds, enumerations, sets and property names in any case. Names
// given in another case come back in their canonical spelling, and set elements come back without
// repeats in a fixed order that does not follow the input.
INSTANTIATE_TEST_SUITE_P(Kinds, TextStyleAssignment, testing::Values(
    TextCase { "Int8", "Size", Typed(TValueType::vaInt8, -3), [](TFontInfo& s) { s.Size = -3; } },
    TextCase { "Int16", "VShift", Typed(TValueType::vaInt16, 1000), [](TFontInfo& s) { s.VShift = 1000; } },
    TextCase { "Int32", "CharScale", Typed(TValueType::vaInt32, 100000), [](TFontInfo& s) { s.CharScale = 100000; } },
    TextCase { "Int64InRange", "CharSpacing", Typed(TValueType::vaInt64, -7), [](TFontInfo& s) { s.CharSpacing = -7; } },
    TextCase { "ColorName", "BackColor", Ident("clBtnShadow"), [](TFontInfo& s) { s.BackColor = clBtnShadow; } },
    TextCase { "ColorNameAnyCase", "HoverColor", Ident("CLRED"), [](TFontInfo& s) { s.HoverColor = clRed; } },
    TextCase { "ColorNumber", "Color", Typed(TValueType::vaInt32, 0x0080FF), [](TFontInfo& s) { s.Color = 0x0080FF; } },
    TextCase { "CharsetName", "Charset", Ident("GREEK_CHARSET"), [](TFontInfo& s) { s.Charset = 161; } },
    TextCase { "CharsetNumber", "Charset", Typed(TValueType::vaInt16, 255), [](TFontInfo& s) { s.Charset = 255; } },
    TextCase { "CursorName", "JumpCursor", Ident("crHandPoint"), [](TFontInfo& s) { s.JumpCursor = -21; } },
    TextCase { "CursorDefault", "JumpCursor", Ident("crDefault"), [](TFontInfo& s) { s.JumpCursor = 0; } },
    TextCase { "True", "Jump", Typed(TValueType::vaTrue, 0), [](TFontInfo& s) { s.Jump = true; } },
    TextCase { "False", "Standard", Typed(TValueType::vaFalse, 0), [](TFontInfo& s) { s.Standard = false; } },
    TextCase { "BooleanByName", "Unicode", Ident("false"), [](TFontInfo& s) { s.Unicode = false; } },
    TextCase { "ShortString", "FontName", TypedText(TValueType::vaString, "Tahoma"),
        [](TFontInfo& s) { s.FontName = "Tahoma"; } },
    TextCase { "LongString", "StyleName", TypedText(TValueType::vaLString, "Heading"),
        [](TFontInfo& s) { s.StyleName = "Heading"; } },
    TextCase { "WideString", "StyleName", TypedText(TValueType::vaWString, QStringLiteral("\u0417\u0430\u0433")),
        [](TFontInfo& s) { s.StyleName = QStringLiteral("\u0417\u0430\u0433"); } },
    TextCase { "Utf8String", "FontName", TypedText(TValueType::vaUTF8String, QStringLiteral("\u5B8B\u4F53")),
        [](TFontInfo& s) { s.FontName = QStringLiteral("\u5B8B\u4F53"); } },
    TextCase { "Enumeration", "SubSuperScriptType", Ident("rvsssSubscript"),
        [](TFontInfo& s) { s.SubSuperScriptType = TRVSubSuperScriptType::rvsssSubscript; } },
    TextCase { "EnumerationKeptByName", "UnderlineType", Ident("RVUTDOUBLE"),
        [](TFontInfo& s) { s.UnderlineType = "rvutDouble"; } },
    TextCase { "FontStyleSetReplacesAllFlags", "Style", TPropertyValue::FromSet({ "fsStrikeOut", "fsItalic" }),
        [](TFontInfo& s) { s.StrikeOut = s.Italic = true; } },
    TextCase { "EmptySet", "Style", TPropertyValue::FromSet({}), [](TFontInfo&) {} },
    TextCase { "SetInEnumerationOrderWithoutRepeats", "Protection",
        TPropertyValue::FromSet({ "rvprStickToTop", "rvprstyleprotect", "rvprStickToTop" }),
        [](TFontInfo& s) { s.Protection = QStringList { "rvprStyleProtect", "rvprStickToTop" }; } },
    TextCase { "OptionsSet", "Options", TPropertyValue::FromSet({ "rvteoHTMLCode" }),
        [](TFontInfo& s) { s.Options = QStringList { "rvteoHTMLCode" }; } },
    TextCase { "NameInAnyCase", "size", Typed(TValueType::vaInt8, 14), [](TFontInfo& s) { s.Size = 14; } }
), [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Like TextCase, but for paragraph styles.
struct ParaCase
{
    const char* name;
    const char* property;
    TPropertyValue value;
    std::function<void(TParaInfo&)> expect;
};

class ParaStyleAssignment : public testing::TestWithParam<ParaCase> {};

TEST_P(ParaStyleAssignment, SetsTheField)
{
    const ParaCase& row = GetParam();
    TParaInfo style;
    SetStyleProperty(style, { QLatin1String(row.property), row.value });
    TParaInfo expected;
    row.expect(expected);
    EXPECT_EQ(style, expected);
}

// Dotted names, in any case, reach the nested Border and Background fields. The Options set comes
// back in a fixed order, with rvpaoNoWrap before rvpaoKeepWithNext, whatever order the input uses.
INSTANTIATE_TEST_SUITE_P(DottedNames, ParaStyleAssignment, testing::Values(
    ParaCase { "Alignment", "Alignment", Ident("rvaRight"),
        [](TParaInfo& s) { s.Alignment = TRVAlignment::rvaRight; } },
    ParaCase { "BorderStyle", "Border.Style", Ident("rvbDouble"),
        [](TParaInfo& s) { s.BorderStyle = TRVBorderStyle::rvbDouble; } },
    ParaCase { "BorderColor", "Border.Color", Ident("clGray"), [](TParaInfo& s) { s.BorderColor = clGray; } },
    ParaCase { "BorderInternalWidth", "Border.InternalWidth", Typed(TValueType::vaInt8, 0),
        [](TParaInfo& s) { s.BorderInternalWidth = 0; } },
    ParaCase { "VisibleBorderLeft", "Border.VisibleBorders.Left", Typed(TValueType::vaFalse, 0),
        [](TParaInfo& s) { s.BorderVisibleBorders.Left = false; } },
    ParaCase { "VisibleBorderBottom", "Border.VisibleBorders.Bottom", Typed(TValueType::vaFalse, 0),
        [](TParaInfo& s) { s.BorderVisibleBorders.Bottom = false; } },
    ParaCase { "BorderOffsetRight", "Border.BorderOffsets.Right", Typed(TValueType::vaInt8, 6),
        [](TParaInfo& s) { s.BorderOffsets.Right = 6; } },
    ParaCase { "BackgroundColor", "Background.Color", Ident("clInfoBk"),
        [](TParaInfo& s) { s.BackgroundColor = clInfoBk; } },
    ParaCase { "BackgroundOffsetTop", "Background.BorderOffsets.Top", Typed(TValueType::vaInt16, -300),
        [](TParaInfo& s) { s.BackgroundBorderOffsets.Top = -300; } },
    ParaCase { "DottedNameInAnyCase", "border.visibleborders.top", Typed(TValueType::vaFalse, 0),
        [](TParaInfo& s) { s.BorderVisibleBorders.Top = false; } },
    ParaCase { "LineSpacingType", "LineSpacingType", Ident("rvlsSpaceBetween"),
        [](TParaInfo& s) { s.LineSpacingType = TRVLineSpacingType::rvlsSpaceBetween; } },
    ParaCase { "Options", "Options", TPropertyValue::FromSet({ "rvpaoKeepWithNext", "rvpaoNoWrap" }),
        [](TParaInfo& s) { s.Options = QStringList { "rvpaoNoWrap", "rvpaoKeepWithNext" }; } }
), [](const testing::TestParamInfo<ParaCase>& info) { return info.param.name; });

// paragraph selects TParaInfo over TFontInfo; message is the exact EReadError text expected.
struct ErrorCase
{
    const char* name;
    bool paragraph;
    const char* property;
    TPropertyValue value;
    const char* message;
};

class StylePropertyErrors : public testing::TestWithParam<ErrorCase> {};

// Each row checks both the message and that the style still equals a new one.
TEST_P(StylePropertyErrors, RaiseTheReadersMessageAndChangeNothing)
{
    const ErrorCase& row = GetParam();
    const TProperty property { QLatin1String(row.property), row.value };
    if (row.paragraph) {
        TParaInfo style;
        EXPECT_EQ(ReadErrorOf([&] { SetStyleProperty(style, property); }), QLatin1String(row.message));
        EXPECT_EQ(style, TParaInfo {});
    } else {
        TFontInfo style;
        EXPECT_EQ(ReadErrorOf([&] { SetStyleProperty(style, property); }), QLatin1String(row.message));
        EXPECT_EQ(style, TFontInfo {});
    }
}

// Unknown names report the first path segment that does not exist, such as Border or Middle. A
// path through a plain property gives "Invalid property path". A wrong value kind, or an integer
// out of range such as 2^32 for Size or 256 for Charset, gives "Invalid property value". Names are
// accepted only for their own property, so a cursor name is rejected for Charset and an alignment
// value from another enumeration is rejected too.
INSTANTIATE_TEST_SUITE_P(Messages, StylePropertyErrors, testing::Values(
    ErrorCase { "UnknownName", false, "Shadow", Typed(TValueType::vaTrue, 1),
        "Error reading Shadow: Property Shadow does not exist" },
    ErrorCase { "ParagraphNameOnTextStyle", false, "Border.Width", Typed(TValueType::vaInt8, 2),
        "Error reading Border.Width: Property Border does not exist" },
    ErrorCase { "TextNameOnParagraphStyle", true, "Jump", Typed(TValueType::vaTrue, 1),
        "Error reading Jump: Property Jump does not exist" },
    ErrorCase { "UnknownNestedName", true, "Border.VisibleBorders.Middle", Typed(TValueType::vaTrue, 1),
        "Error reading Border.VisibleBorders.Middle: Property Middle does not exist" },
    ErrorCase { "PathThroughAPlainProperty", false, "Size.Points", Typed(TValueType::vaInt8, 2),
        "Error reading Size.Points: Invalid property path" },
    ErrorCase { "ValueForANestedObject", true, "Border", Typed(TValueType::vaInt8, 2),
        "Error reading Border: Invalid property value" },
    ErrorCase { "IdentifierForPlainInteger", false, "Size", Ident("clRed"),
        "Error reading Size: Invalid property value" },
    ErrorCase { "StringForInteger", false, "Size", TypedText(TValueType::vaString, "12"),
        "Error reading Size: Invalid property value" },
    ErrorCase { "IntegerBeyond32Bits", false, "Size", Typed(TValueType::vaInt64, int64_t(1) << 32),
        "Error reading Size: Invalid property value" },
    ErrorCase { "FloatForInteger", false, "Size", TPropertyValue::FromDouble(12),
        "Error reading Size: Invalid property value" },
    ErrorCase { "UnknownColorName", false, "Color", Ident("clSunset"),
        "Error reading Color: Invalid property value" },
    ErrorCase { "CharsetBeyondAByte", false, "Charset", Typed(TValueType::vaInt16, 256),
        "Error reading Charset: Invalid property value" },
    ErrorCase { "CursorName", false, "Charset", Ident("crHandPoint"),
        "Error reading Charset: Invalid property value" },
    ErrorCase { "IntegerForBoolean", false, "Standard", Typed(TValueType::vaInt8, 1),
        "Error reading Standard: Invalid property value" },
    ErrorCase { "IdentifierForString", false, "FontName", Ident("Arial"),
        "Error reading FontName: Invalid property value" },
    ErrorCase { "OtherEnumerationsValue", true, "Alignment", Ident("rvbdLeftToRight"),
        "Error reading Alignment: Invalid property value" },
    ErrorCase { "IntegerForEnumeration", true, "BiDiMode", Typed(TValueType::vaInt8, 1),
        "Error reading BiDiMode: Invalid property value" },
    ErrorCase { "UnknownSetElement", false, "Style", TPropertyValue::FromSet({ "fsBold", "fsBlink" }),
        "Error reading Style: Invalid property value" },
    ErrorCase { "IdentifierForSet", false, "Style", Ident("fsBold"),
        "Error reading Style: Invalid property value" },
    ErrorCase { "ParagraphOptionOnTextStyle", false, "Options", TPropertyValue::FromSet({ "rvpaoNoWrap" }),
        "Error reading Options: Invalid property value" }
), [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(ReadStyleProperties, LeavesTheReaderRightAfterTheEndMarker)
{
    const QByteArray first = PropertyBlock({ { "Size", TPropertyValue::FromInteger(20) } });
    // A second block follows the first; reading it must leave b at its defaults.
    const QByteArray bytes = first + HexBytes("54 50 46 30 00");
    TComponentReader reader(bytes);
    TFontInfo a;
    TFontInfo b;
    ReadStyleProperties(a, reader);
    // The first read consumed its whole block, end marker included, and nothing of the next one.
    EXPECT_EQ(reader.Position(), first.size());
    ReadStyleProperties(b, reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(a.Size, 20);
    EXPECT_EQ(b, TFontInfo {});
}

// A raw block given as hex and the exact message its read must raise.
struct BlockErrorCase
{
    const char* name;
    const char* bytes;
    const char* message;
};

class DamagedBlocks : public testing::TestWithParam<BlockErrorCase> {};

TEST_P(DamagedBlocks, RaiseEReadError)
{
    const QByteArray bytes = HexBytes(GetParam().bytes);
    TComponentReader reader(bytes);
    TFontInfo style;
    // Only the message is checked here, not what was assigned to style before the fault.
    EXPECT_EQ(ReadErrorOf([&] { ReadStyleProperties(style, reader); }), QLatin1String(GetParam().message));
}

// Faults in the signature or between properties give a bare message; faults inside a value are
// prefixed with the property name.
INSTANTIATE_TEST_SUITE_P(Blocks, DamagedBlocks, testing::Values(
    BlockErrorCase { "WrongSignature", "54 50 46 31 00", "Invalid stream format" },
    BlockErrorCase { "ShortSignature", "54 50 46", "Stream read error" },
    BlockErrorCase { "Nothing", "", "Stream read error" },
    BlockErrorCase { "NoEndMarker", "54 50 46 30 04 53 69 7A 65 02 0C", "Stream read error" },
    BlockErrorCase { "NameCutShort", "54 50 46 30 04 53 69", "Stream read error" },
    BlockErrorCase { "ValueCutShort", "54 50 46 30 04 53 69 7A 65 03 0C", "Error reading Size: Stream read error" },
    BlockErrorCase { "UnknownValueType", "54 50 46 30 04 53 69 7A 65 16 00",
        "Error reading Size: Invalid stream format" },
    // The name is looked up before its damaged value is read.
    BlockErrorCase { "UnknownNameWithDamagedValue", "54 50 46 30 04 53 69 7A 66 16",
        "Error reading Sizf: Property Sizf does not exist" }
), [](const testing::TestParamInfo<BlockErrorCase>& info) { return info.param.name; });

TEST(ReadStyleProperties, KeepsWhatWasAssignedBeforeAFault)
{
    // PropertyBlock accepts any name, so the unknown Weight reaches the reader.
    const QByteArray bytes = PropertyBlock({ { "Size", TPropertyValue::FromInteger(20) },
        { "Weight", TPropertyValue::FromInteger(700) }, { "VShift", TPropertyValue::FromInteger(3) } });
    TComponentReader reader(bytes);
    TFontInfo style;
    EXPECT_EQ(ReadErrorOf([&] { ReadStyleProperties(style, reader); }),
              "Error reading Weight: Property Weight does not exist");
    // Size, read before the fault, is kept, and VShift after it is never applied: the read stops
    // at the first fault.
    EXPECT_EQ(style.Size, 20);
    EXPECT_EQ(style.VShift, 0);
}

TEST(StyleSheetSearch, TriesTheBaseNumberFirstThenTheOthersInOrder)
{
    TRVStyle sheet;
    sheet.TextStyles.resize(5);
    TFontInfo red;
    red.Color = clRed;
    sheet.TextStyles[1] = red;
    sheet.TextStyles[3] = red;
    // The base index is tried first, then every index in ascending order. With red at 1 and 3,
    // base 3 gives 3 and base 0 gives 1. The out-of-range bases 99 and -1 also fall back to 1.
    EXPECT_EQ(sheet.FindTextStyle(red, 3), 3);
    EXPECT_EQ(sheet.FindTextStyle(red, 0), 1);
    EXPECT_EQ(sheet.FindTextStyle(red, 99), 1);
    EXPECT_EQ(sheet.FindTextStyle(red, -1), 1);
    red.Size = 11;
    // With the size changed no entry matches, and the result is -1.
    EXPECT_EQ(sheet.FindTextStyle(red, 3), -1);
}

TEST(StyleSheetSearch, StandardFlagDoesNotSetStylesApartButEveryOtherPropertyDoes)
{
    TFontInfo a;
    TFontInfo b;
    b.Standard = false;
    // The Standard flag is ignored when comparing, but StyleName and Unicode are not.
    EXPECT_TRUE(SameTextStyle(a, b));
    b.StyleName = QStringLiteral("Other");
    EXPECT_FALSE(SameTextStyle(a, b));
    b = a;
    b.Unicode = false;
    EXPECT_FALSE(SameTextStyle(a, b));

    TRVStyle sheet;
    sheet.ParaStyles.resize(3);
    TParaInfo centred;
    centred.Alignment = TRVAlignment::rvaCenter;
    centred.Standard = false;
    sheet.ParaStyles[2] = centred;
    centred.Standard = true;
    // The stored entry has Standard false and the search has true, yet it is found; changing
    // SpaceAfter then finds nothing.
    EXPECT_EQ(sheet.FindParaStyle(centred), 2);
    centred.SpaceAfter = 1;
    EXPECT_EQ(sheet.FindParaStyle(centred), -1);
}

} // namespace
