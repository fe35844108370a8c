/*
 * Reads and writes the properties of text and paragraph styles by name, with one table of property
 * definitions for each style type. Each definition pairs an assigner with a getter. The assigner
 * checks a TPropertyValue and converts it into a field; the getter turns the field back into the
 * value a writer stores. Names are resolved case-insensitively, and dotted paths are resolved
 * through the table's nested-object list. Read walks a reader's name/value entries until a zero
 * byte, while Stored keeps only the properties that its storage rule selects. Every fault within
 * an entry comes out as an EReadError that carries the entry's path.
 */
#include "RVStyleProperties.h"

#include "platform/Exceptions.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>

namespace {

// Faults inside one entry are raised with their inner message; the entry's
// path is added when they leave it, as the component reader reports them.
[[noreturn]] void InvalidValue()
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

[[noreturn]] void InvalidPath()
{
    throw EReadError(QStringLiteral("Invalid property path"));
}

// Gets only the segment that failed, not the whole path; InPropertyEntry adds the path around it.
[[noreturn]] void DoesNotExist(const QString& name)
{
    throw EReadError(QStringLiteral("Property %1 does not exist").arg(name));
}

// Catches any Exception that the body raises and rethrows it as an EReadError with the path in
// front. A bad width therefore reads "Error reading Border.Width: Invalid property value". Because
// this wraps every entry, the inner helpers raise bare messages.
template <typename Body>
void InPropertyEntry(const QString& path, Body&& body)
{
    try {
        body();
    } catch (const Exception& error) {
        // "Error reading %s%s%s: %s" is filled with the object's name, a dot
        // after it and the path; style items have no name, so neither precedes.
        throw EReadError(QStringLiteral("Error reading %1: %2").arg(path, error.Message()));
    }
}

// Property names, identifiers, enumeration names and set elements are all compared
// case-insensitively through this function.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Symbolic constants that integer properties may be written with.
enum class TIdents { None, Color, Charset, Cursor };

struct TIdentValue
{
    const char* Name;
    int Value;
};

// Where two names share a value, the first is the one written.
const TIdentValue kCharsets[] = {
    { "ANSI_CHARSET", 0 }, { "DEFAULT_CHARSET", 1 }, { "SYMBOL_CHARSET", 2 }, { "MAC_CHARSET", 77 },
    { "SHIFTJIS_CHARSET", 128 }, { "HANGEUL_CHARSET", 129 }, { "HANGUL_CHARSET", 129 }, { "JOHAB_CHARSET", 130 },
    { "GB2312_CHARSET", 134 }, { "CHINESEBIG5_CHARSET", 136 }, { "GREEK_CHARSET", 161 },
    { "TURKISH_CHARSET", 162 }, { "VIETNAMESE_CHARSET", 163 }, { "HEBREW_CHARSET", 177 },
    { "ARABIC_CHARSET", 178 }, { "BALTIC_CHARSET", 186 }, { "RUSSIAN_CHARSET", 204 }, { "THAI_CHARSET", 222 },
    { "EASTEUROPE_CHARSET", 238 }, { "OEM_CHARSET", 255 },
};

// crSizeAll and crSize share -22, so -22 is written as "crSizeAll", while both names read back as
// -22.
const TIdentValue kCursors[] = {
    { "crDefault", 0 }, { "crNone", -1 }, { "crArrow", -2 }, { "crCross", -3 }, { "crIBeam", -4 },
    { "crSizeAll", -22 }, { "crSize", -22 }, { "crSizeNESW", -6 }, { "crSizeNS", -7 }, { "crSizeNWSE", -8 },
    { "crSizeWE", -9 }, { "crUpArrow", -10 }, { "crHourGlass", -11 }, { "crDrag", -12 }, { "crNoDrop", -13 },
    { "crHSplit", -14 }, { "crVSplit", -15 }, { "crMultiDrag", -16 }, { "crSQLWait", -17 }, { "crNo", -18 },
    { "crAppStart", -19 }, { "crHelp", -20 }, { "crHandPoint", -21 },
};

// None and Color give an empty table; callers handle Color separately through the colour-name
// functions.
std::span<const TIdentValue> IdentTable(TIdents idents)
{
    switch (idents) {
    case TIdents::Charset: return kCharsets;
    case TIdents::Cursor: return kCursors;
    default: return {};
    }
}

// Colour names widen from TColor to int64_t, so the range check in IntegerValue sees them as
// signed 32-bit numbers.
std::optional<int64_t> IdentToInteger(TIdents idents, const QString& identifier)
{
    if (idents == TIdents::Color)
        return IdentToColor(identifier);
    for (const TIdentValue& entry : IdentTable(idents))
        if (SameName(identifier, QLatin1String(entry.Name)))
            return entry.Value;
    return std::nullopt;
}

// An empty result tells the getter in Integer to store the plain number instead.
QString IntegerToIdent(TIdents idents, int value)
{
    if (idents == TIdents::Color)
        return ColorToIdent(value);
    for (const TIdentValue& entry : IdentTable(idents))
        if (entry.Value == value)
            return QLatin1String(entry.Name);
    return {};
}

// Min and Max are inclusive bounds on the integer or on the value that an identifier resolves to.
struct TIntegerKind
{
    TIdents Idents = TIdents::None;
    int64_t Min = INT32_MIN;
    int64_t Max = INT32_MAX;
};

constexpr TIntegerKind kPlainInteger { TIdents::None, INT32_MIN, INT32_MAX };
// Takes the full signed 32-bit range because system colours such as 0xFF000005 are negative as
// int32_t.
constexpr TIntegerKind kColor { TIdents::Color, INT32_MIN, INT32_MAX };
// A byte and a 16-bit number: what the properties can hold.
constexpr TIntegerKind kCharset { TIdents::Charset, 0, 255 };
constexpr TIntegerKind kCursor { TIdents::Cursor, INT16_MIN, INT16_MAX };

// Works in int64_t, so an out-of-range integer fails the check before it is narrowed to int. With
// kCharset, the integer 300 raises "Invalid property value" and "RUSSIAN_CHARSET" gives 204. An
// unknown identifier, or a value that is neither an integer nor an identifier, raises the same
// error.
int IntegerValue(const TPropertyValue& value, const TIntegerKind& kind)
{
    std::optional<int64_t> integer;
    if (value.IsInteger())
        integer = value.Integer;
    else if (value.Type == TValueType::vaIdent)
        integer = IdentToInteger(kind.Idents, value.Text);
    if (!integer || *integer < kind.Min || *integer > kind.Max)
        InvalidValue();
    return int(*integer);
}

// Accepts the value types true and false, or the identifiers True and False in any case; anything
// else raises.
bool BooleanValue(const TPropertyValue& value)
{
    if (value.IsBoolean())
        return value.Type == TValueType::vaTrue;
    if (value.Type == TValueType::vaIdent) {
        if (SameName(value.Text, QStringLiteral("True")))
            return true;
        if (SameName(value.Text, QStringLiteral("False")))
            return false;
    }
    InvalidValue();
}

using TNames = std::span<const char* const>;

// The index is cast straight to an enumeration value, so each name list must keep its enumerators'
// order.
int NameIndex(const QString& name, TNames names)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (SameName(name, QLatin1String(names[i])))
            return int(i);
    InvalidValue();
}

// Enumerations must arrive as identifiers; an integer index is rejected even when it is in range.
int EnumIndex(const TPropertyValue& value, TNames names)
{
    if (value.Type != TValueType::vaIdent)
        InvalidValue();
    return NameIndex(value.Text, names);
}

// Sets are kept in the enumeration's order without repeats, so that equal
// sets compare equal however a writer ordered them.
QStringList SetValue(const TPropertyValue& value, TNames names)
{
    // An unknown element raises, and repeats collapse. With kFontStyles, [fsItalic, fsBold,
    // fsBold] becomes ["fsBold", "fsItalic"].
    if (value.Type != TValueType::vaSet)
        InvalidValue();
    std::vector<bool> included(names.size(), false);
    for (const QString& element : value.Set)
        included[size_t(NameIndex(element, names))] = true;
    QStringList elements;
    for (size_t i = 0; i < names.size(); ++i)
        if (included[i])
            elements << QLatin1String(names[i]);
    return elements;
}

// These lists are in the same order as TRVBiDiMode, TRVSubSuperScriptType, TRVAlignment,
// TRVBorderStyle and TRVLineSpacingType, which Enumeration relies on in both directions.
const char* const kBiDiModes[] = { "rvbdUnspecified", "rvbdLeftToRight", "rvbdRightToLeft" };
const char* const kSubSuperScriptTypes[] = { "rvsssNormal", "rvsssSubscript", "rvsssSuperScript" };
const char* const kAlignments[] = { "rvaLeft", "rvaRight", "rvaCenter", "rvaJustify" };
const char* const kBorderStyles[] = { "rvbNone", "rvbSingle", "rvbDouble", "rvbTriple", "rvbThickInside",
    "rvbThickOutside" };
const char* const kLineSpacingTypes[] = { "rvlsPercent", "rvlsSpaceBetween", "rvlsLineHeightAtLeast",
    "rvlsLineHeightExact" };
// UnderlineType has no C++ enumeration; the list only checks names and gives each one its
// canonical spelling.
const char* const kUnderlineTypes[] = { "rvutNormal", "rvutThick", "rvutDouble", "rvutDotted", "rvutThickDotted",
    "rvutDashed", "rvutThickDashed", "rvutLongDashed", "rvutThickLongDashed", "rvutDashDotted",
    "rvutThickDashDotted", "rvutDashDotDotted", "rvutThickDashDotDotted" };
const char* const kFontStyles[] = { "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" };
const char* const kHoverEffects[] = { "rvheUnderline" };
const char* const kFontStylesEx[] = { "rvfsOverline", "rvfsAllCaps" };
const char* const kProtection[] = { "rvprStyleProtect", "rvprStyleSplitProtect", "rvprModifyProtect",
    "rvprDeleteProtect", "rvprConcateProtect", "rvprRVFInsertProtect", "rvprDoNotAutoSwitch",
    "rvprParaStartProtect", "rvprSticking", "rvprSticking2", "rvprSticking3", "rvprStickToTop",
    "rvprStickToBottom" };
const char* const kTextOptions[] = { "rvteoHTMLCode", "rvteoRTFCode", "rvteoHidden" };
const char* const kParaOptions[] = { "rvpaoNoWrap", "rvpaoReadOnly", "rvpaoStyleProtect", "rvpaoDoNotWantReturns",
    "rvpaoKeepLinesTogether", "rvpaoKeepWithNext", "rvpaoWidowOrphanControl" };

// WhenChanged stores a value that differs from a default-constructed style's value. Always stores
// regardless. WhenNotEmpty stores when the value's text is not empty.
enum class TStored { WhenChanged, Always, WhenNotEmpty };

template <typename S>
struct TPropertyDef
{
    QString Name;
    std::function<void(S&, const TPropertyValue&)> Assign;
    // The value as a writer stores it.
    std::function<TPropertyValue(const S&)> Value;
    TStored Stored = TStored::WhenChanged;
};

// Fields are member pointers or lambdas taking the style by (const) reference.
template <typename S, typename Field>
using TFieldType = std::remove_cvref_t<std::invoke_result_t<Field, S&>>;

// When the kind has a name for the value, the getter writes the name, and otherwise the number.
// For a Color field, clRed gives the identifier "clRed", while 0x123456 has no name and is written
// as an integer. kPlainInteger has no names at all, so its values are always written as numbers.
template <typename S, typename Field>
TPropertyDef<S> Integer(const char* name, Field field, TIntegerKind kind = kPlainInteger,
                        TStored stored = TStored::WhenChanged)
{
    return { QLatin1String(name),
        [=](S& style, const TPropertyValue& value) { std::invoke(field, style) = IntegerValue(value, kind); },
        [=](const S& style) {
            const int value = std::invoke(field, style);
            const QString ident = IntegerToIdent(kind.Idents, value);
            return ident.isEmpty() ? TPropertyValue::FromInteger(value) : TPropertyValue::FromIdent(ident);
        },
        stored };
}

template <typename S, typename Field>
TPropertyDef<S> Boolean(const char* name, Field field, TStored stored = TStored::WhenChanged)
{
    return { QLatin1String(name),
        [=](S& style, const TPropertyValue& value) { std::invoke(field, style) = BooleanValue(value); },
        [=](const S& style) { return TPropertyValue::FromBoolean(std::invoke(field, style)); }, stored };
}

template <typename S, typename Field>
TPropertyDef<S> String(const char* name, Field field, TStored stored = TStored::WhenChanged)
{
    // Only text values are accepted; an integer or an identifier given for StyleName or FontName
    // raises.
    return { QLatin1String(name),
        [=](S& style, const TPropertyValue& value) {
            if (!value.IsText())
                InvalidValue();
            std::invoke(field, style) = value.Text;
        },
        [=](const S& style) { return TPropertyValue::FromString(std::invoke(field, style)); }, stored };
}

template <typename S, typename Field>
TPropertyDef<S> Enumeration(const char* name, Field field, TNames names)
{
    using E = TFieldType<S, Field>;
    // The getter indexes names by the field's enumerator value, so a field must hold an enumerator
    // that lies within its list.
    return { QLatin1String(name),
        [=](S& style, const TPropertyValue& value) { std::invoke(field, style) = E(EnumIndex(value, names)); },
        [=](const S& style) {
            return TPropertyValue::FromIdent(QLatin1String(names[size_t(std::invoke(field, style))]));
        },
        TStored::WhenChanged };
}

// An enumeration kept as its element name.
template <typename S, typename Field>
TPropertyDef<S> EnumerationName(const char* name, Field field, TNames names)
{
    // Stores the table's spelling, not the one that was read, so "RVUTTHICK" is kept as
    // "rvutThick". The getter writes the stored string as it is.
    return { QLatin1String(name),
        [=](S& style, const TPropertyValue& value) {
            std::invoke(field, style) = QLatin1String(names[size_t(EnumIndex(value, names))]);
        },
        [=](const S& style) { return TPropertyValue::FromIdent(std::invoke(field, style)); }, TStored::WhenChanged };
}

template <typename S, typename Field>
TPropertyDef<S> Set(const char* name, Field field, TNames names)
{
    return { QLatin1String(name),
        [=](S& style, const TPropertyValue& value) { std::invoke(field, style) = SetValue(value, names); },
        [=](const S& style) { return TPropertyValue::FromSet(std::invoke(field, style)); }, TStored::WhenChanged };
}

// One set property, "Style", stands for four flags. Assigning it rewrites all four, so any flag
// missing from the set is cleared, and an empty set clears them all.
TPropertyDef<TFontInfo> FontStyle()
{
    return { QStringLiteral("Style"),
        [](TFontInfo& style, const TPropertyValue& value) {
            const QStringList elements = SetValue(value, kFontStyles);
            const auto has = [&](const char* element) { return elements.contains(QLatin1String(element)); };
            style.Bold = has("fsBold");
            style.Italic = has("fsItalic");
            style.Underline = has("fsUnderline");
            style.StrikeOut = has("fsStrikeOut");
        },
        [](const TFontInfo& style) {
            QStringList elements;
            // Must follow kFontStyles' order, since the index of each flag picks its element name.
            const bool flags[] = { style.Bold, style.Italic, style.Underline, style.StrikeOut };
            for (size_t i = 0; i < std::size(flags); ++i)
                if (flags[i])
                    elements << QLatin1String(kFontStyles[i]);
            return TPropertyValue::FromSet(elements);
        },
        TStored::WhenChanged };
}

// Objects lists the path prefixes that group nested properties, such as "Border". A path in that
// list resolves, but it has no value of its own.
template <typename S>
struct TPropertyTable
{
    std::vector<TPropertyDef<S>> Properties;
    // Paths of nested objects: they hold properties but take no value themselves.
    QStringList Objects;

    // Linear and case-insensitive; the first definition with that name wins.
    const TPropertyDef<S>* Find(const QString& path) const
    {
        for (const TPropertyDef<S>& property : Properties)
            if (SameName(property.Name, path))
                return &property;
        return nullptr;
    }

    bool IsObject(const QString& path) const
    {
        return Objects.contains(path, Qt::CaseInsensitive);
    }

    // The property at the path, nullptr for a nested object; raises the inner
    // error for a path that leads nowhere.
    const TPropertyDef<S>* Resolve(const QString& path) const
    {
        // Grows the path one segment at a time. For "Border.Width", "Border" is an object and is
        // passed over, then "Border.Width" is found at the last segment. For "Border.Foo", the
        // error is "Property Foo does not exist". For "Size.X", "Size" is a property and not the
        // last segment, so the error is "Invalid property path".
        const QStringList segments = path.split(QLatin1Char('.'));
        QString walked;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            walked = i == 0 ? segments[i] : walked + QLatin1Char('.') + segments[i];
            const bool last = i + 1 == segments.size();
            if (IsObject(walked)) {
                if (last)
                    return nullptr;
                continue;
            }
            if (const TPropertyDef<S>* property = Find(walked)) {
                if (last)
                    return property;
                InvalidPath();
            }
            DoesNotExist(segments[i]);
        }
        DoesNotExist(path);
    }

    void Assign(S& style, const TPropertyDef<S>* property, const TPropertyValue& value) const
    {
        // A nullptr comes from a path naming a nested object, so a value given for "Border" itself
        // raises "Invalid property value".
        if (!property)
            InvalidValue();
        property->Assign(style, value);
    }

    void Set(S& style, const TProperty& property) const
    {
        // Sets a single property that arrives already parsed, using the same resolution and error
        // wrapping as Read.
        InPropertyEntry(property.Name, [&] { Assign(style, Resolve(property.Name), property.Value); });
    }

    void Read(S& style, TComponentReader& reader) const
    {
        // Fewer than four remaining bytes raise before the signature is read. The first faulty
        // entry ends the read with an exception, leaving the properties before it already assigned
        // to the style.
        if (reader.Remaining() < 4)
            throw EReadError();
        reader.ReadSignature();
        // A zero byte where the next name's length would be ends the list; the byte is then
        // consumed at the end.
        while (reader.PeekByte() != 0) {
            const QString path = reader.ReadShortString();
            // The name is looked up before its value is read, so an unknown
            // name is reported as such even when its value is damaged.
            InPropertyEntry(path, [&] {
                const TPropertyDef<S>* property = Resolve(path);
                Assign(style, property, reader.ReadValue());
            });
        }
        reader.ReadByte();
    }

    std::vector<TProperty> Stored(const S& style) const
    {
        // Built once and shared by every call. Each WhenChanged property compares its getter's
        // result against this default style.
        static const S fresh {};
        std::vector<TProperty> result;
        for (const TPropertyDef<S>& property : Properties) {
            TPropertyValue value = property.Value(style);
            bool store = false;
            switch (property.Stored) {
            case TStored::Always: store = true; break;
            case TStored::WhenNotEmpty: store = !value.Text.isEmpty(); break;
            case TStored::WhenChanged: {
                const TPropertyValue initial = property.Value(fresh);
                // Compares every part of the value, so a Size of 10 matches the default and is
                // skipped, while 12 is stored. An identifier and an integer with the same meaning
                // count as different.
                store = value.Type != initial.Type || value.Integer != initial.Integer || value.Text != initial.Text
                    || value.Set != initial.Set;
                break;
            }
            }
            if (store)
                result.push_back({ property.Name, std::move(value) });
        }
        return result;
    }
};

const TPropertyTable<TFontInfo>& TextStyleTable()
{
    using S = TFontInfo;
    // Built once on first use; the entries' order is the order in which Stored writes them. The
    // text table has no nested objects, so any dotted path fails. FontName is stored when it is
    // not empty, so the default "Arial" is written too.
    static const TPropertyTable<S> table { {
        Integer<S>("BaseStyleNo", &S::BaseStyleNo),
        String<S>("StyleName", &S::StyleName),
        Boolean<S>("Standard", &S::Standard),
        Integer<S>("StyleTemplateId", &S::StyleTemplateId, kPlainInteger, TStored::Always),
        Integer<S>("Charset", &S::Charset, kCharset),
        String<S>("FontName", &S::FontName, TStored::WhenNotEmpty),
        Integer<S>("Size", &S::Size),
        FontStyle(),
        Integer<S>("VShift", &S::VShift),
        Integer<S>("Color", &S::Color, kColor),
        Integer<S>("BackColor", &S::BackColor, kColor),
        Integer<S>("HoverBackColor", &S::HoverBackColor, kColor),
        Integer<S>("HoverColor", &S::HoverColor, kColor),
        Integer<S>("UnderlineColor", &S::UnderlineColor, kColor),
        Integer<S>("HoverUnderlineColor", &S::HoverUnderlineColor, kColor),
        Set<S>("HoverEffects", &S::HoverEffects, kHoverEffects),
        Set<S>("StyleEx", &S::StyleEx, kFontStylesEx),
        Integer<S>("JumpCursor", &S::JumpCursor, kCursor),
        Integer<S>("CharScale", &S::CharScale),
        Integer<S>("CharSpacing", &S::CharSpacing),
        Enumeration<S>("BiDiMode", &S::BiDiMode, kBiDiModes),
        Enumeration<S>("SubSuperScriptType", &S::SubSuperScriptType, kSubSuperScriptTypes),
        Set<S>("Protection", &S::Protection, kProtection),
        Set<S>("Options", &S::Options, kTextOptions),
        EnumerationName<S>("UnderlineType", &S::UnderlineType, kUnderlineTypes),
        Integer<S>("ParaStyleTemplateId", &S::ParaStyleTemplateId),
        Integer<S>("NextStyleNo", &S::NextStyleNo),
        Boolean<S>("Unicode", &S::Unicode, TStored::Always),
        Boolean<S>("Jump", &S::Jump),
    },
        {} };
    return table;
}

const TPropertyTable<TParaInfo>& ParaStyleTable()
{
    using S = TParaInfo;
    // The nested fields of borders and backgrounds are reached through lambdas returning
    // references, which std::invoke assigns through like member pointers. The second list makes
    // "Border", "Background" and their sub-prefixes valid steps for Resolve.
    static const TPropertyTable<S> table {
        {
            Integer<S>("BaseStyleNo", &S::BaseStyleNo),
            String<S>("StyleName", &S::StyleName),
            Boolean<S>("Standard", &S::Standard),
            Integer<S>("StyleTemplateId", &S::StyleTemplateId, kPlainInteger, TStored::Always),
            Integer<S>("FirstIndent", &S::FirstIndent),
            Integer<S>("LeftIndent", &S::LeftIndent),
            Integer<S>("RightIndent", &S::RightIndent),
            Integer<S>("SpaceBefore", &S::SpaceBefore),
            Integer<S>("SpaceAfter", &S::SpaceAfter),
            Enumeration<S>("Alignment", &S::Alignment, kAlignments),
            Integer<S>("Border.Width", &S::BorderWidth),
            Integer<S>("Border.InternalWidth", &S::BorderInternalWidth),
            Integer<S>("Border.Color", &S::BorderColor, kColor),
            Enumeration<S>("Border.Style", &S::BorderStyle, kBorderStyles),
            Boolean<S>("Border.VisibleBorders.Left", [](auto& s) -> auto& { return s.BorderVisibleBorders.Left; }),
            Boolean<S>("Border.VisibleBorders.Right", [](auto& s) -> auto& { return s.BorderVisibleBorders.Right; }),
            Boolean<S>("Border.VisibleBorders.Top", [](auto& s) -> auto& { return s.BorderVisibleBorders.Top; }),
            Boolean<S>("Border.VisibleBorders.Bottom",
                       [](auto& s) -> auto& { return s.BorderVisibleBorders.Bottom; }),
            Integer<S>("Border.BorderOffsets.Left", [](auto& s) -> auto& { return s.BorderOffsets.Left; }),
            Integer<S>("Border.BorderOffsets.Right", [](auto& s) -> auto& { return s.BorderOffsets.Right; }),
            Integer<S>("Border.BorderOffsets.Top", [](auto& s) -> auto& { return s.BorderOffsets.Top; }),
            Integer<S>("Border.BorderOffsets.Bottom", [](auto& s) -> auto& { return s.BorderOffsets.Bottom; }),
            Integer<S>("Background.Color", &S::BackgroundColor, kColor),
            Integer<S>("Background.BorderOffsets.Left",
                       [](auto& s) -> auto& { return s.BackgroundBorderOffsets.Left; }),
            Integer<S>("Background.BorderOffsets.Right",
                       [](auto& s) -> auto& { return s.BackgroundBorderOffsets.Right; }),
            Integer<S>("Background.BorderOffsets.Top",
                       [](auto& s) -> auto& { return s.BackgroundBorderOffsets.Top; }),
            Integer<S>("Background.BorderOffsets.Bottom",
                       [](auto& s) -> auto& { return s.BackgroundBorderOffsets.Bottom; }),
            Integer<S>("LineSpacing", &S::LineSpacing),
            Enumeration<S>("LineSpacingType", &S::LineSpacingType, kLineSpacingTypes),
            Set<S>("Options", &S::Options, kParaOptions),
            Enumeration<S>("BiDiMode", &S::BiDiMode, kBiDiModes),
            Integer<S>("OutlineLevel", &S::OutlineLevel),
            Integer<S>("NextParaNo", &S::NextParaNo),
            Integer<S>("DefStyleNo", &S::DefStyleNo),
        },
        { QStringLiteral("Border"), QStringLiteral("Border.VisibleBorders"), QStringLiteral("Border.BorderOffsets"),
            QStringLiteral("Background"), QStringLiteral("Background.BorderOffsets") },
    };
    return table;
}

} // namespace

// Raises an EReadError carrying the property's name when the name or the value is rejected.
// Properties assigned earlier keep their values.
void SetStyleProperty(TFontInfo& style, const TProperty& property)
{
    TextStyleTable().Set(style, property);
}

void SetStyleProperty(TParaInfo& style, const TProperty& property)
{
    ParaStyleTable().Set(style, property);
}

std::vector<TProperty> StyleProperties(const TFontInfo& style)
{
    return TextStyleTable().Stored(style);
}

std::vector<TProperty> StyleProperties(const TParaInfo& style)
{
    return ParaStyleTable().Stored(style);
}

// Reads one style's property list from the reader's current position and leaves the reader just
// past the list's terminating zero.
void ReadStyleProperties(TFontInfo& style, TComponentReader& reader)
{
    TextStyleTable().Read(style, reader);
}

void ReadStyleProperties(TParaInfo& style, TComponentReader& reader)
{
    ParaStyleTable().Read(style, reader);
}
