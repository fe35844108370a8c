/*
 * Converts stored TColor values to and from QColor and colour names, and finds existing styles in
 * a TRVStyle sheet. Plain colours unpack byte by byte, system colours resolve through the palette
 * passed in, and names come from one table that is searched in order in both directions. Style
 * lookup compares whole styles but ignores the Standard flag.
 */
#include "RVStyle.h"

#include <QHash>

namespace {

struct TNamedColor
{
    const char* Name;
    TColor Color;
};

// Order matters both ways, because IdentToColor and ColorToIdent each return the first match.
// ColorToIdent(0xC0C0C0) gives "clSilver", although "clLtGray" reads back as that same value;
// clGray likewise wins over clDkGray.
const TNamedColor kNamedColors[] = {
    { "clBlack", clBlack }, { "clMaroon", clMaroon }, { "clGreen", clGreen }, { "clOlive", clOlive },
    { "clNavy", clNavy }, { "clPurple", clPurple }, { "clTeal", clTeal }, { "clGray", clGray },
    { "clSilver", clSilver }, { "clRed", clRed }, { "clLime", clLime }, { "clYellow", clYellow },
    { "clBlue", clBlue }, { "clFuchsia", clFuchsia }, { "clAqua", clAqua }, { "clWhite", clWhite },
    { "clLtGray", clSilver }, { "clDkGray", clGray }, { "clMoneyGreen", 0xC0DCC0 }, { "clSkyBlue", 0xF0CAA6 },
    { "clCream", 0xF0FBFF }, { "clMedGray", 0xA4A0A0 }, { "clNone", clNone }, { "clDefault", clDefault },
    { "clScrollBar", clScrollBar }, { "clBackground", clBackground }, { "clActiveCaption", TColor(0xFF000002) },
    { "clInactiveCaption", TColor(0xFF000003) }, { "clMenu", TColor(0xFF000004) }, { "clWindow", clWindow },
    { "clWindowFrame", TColor(0xFF000006) }, { "clMenuText", TColor(0xFF000007) }, { "clWindowText", clWindowText },
    { "clCaptionText", TColor(0xFF000009) }, { "clActiveBorder", TColor(0xFF00000A) },
    { "clInactiveBorder", TColor(0xFF00000B) }, { "clAppWorkSpace", TColor(0xFF00000C) },
    { "clHighlight", clHighlight }, { "clHighlightText", clHighlightText }, { "clBtnFace", clBtnFace },
    { "clBtnShadow", clBtnShadow }, { "clGrayText", clGrayText }, { "clBtnText", clBtnText },
    { "clInactiveCaptionText", TColor(0xFF000013) }, { "clBtnHighlight", clBtnHighlight },
    { "cl3DDkShadow", TColor(0xFF000015) }, { "cl3DLight", TColor(0xFF000016) }, { "clInfoText", clInfoText },
    { "clInfoBk", clInfoBk }, { "clHotLight", TColor(0xFF00001A) },
    { "clGradientActiveCaption", TColor(0xFF00001B) }, { "clGradientInactiveCaption", TColor(0xFF00001C) },
    { "clMenuHighlight", TColor(0xFF00001D) }, { "clMenuBar", TColor(0xFF00001E) },
};

// Maps the low byte of a system colour to a palette role. Any index not listed, 0x00 and 0x01
// among them, falls back to the Window colour.
QColor SystemColor(int index, const QPalette& palette)
{
    switch (index) {
    case 0x05: return palette.color(QPalette::Base);
    case 0x08: return palette.color(QPalette::Text);
    case 0x0D: return palette.color(QPalette::Highlight);
    case 0x0E: return palette.color(QPalette::HighlightedText);
    case 0x0F: return palette.color(QPalette::Button);
    case 0x10: return palette.color(QPalette::Dark);
    case 0x11: return palette.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return palette.color(QPalette::ButtonText);
    case 0x14: return palette.color(QPalette::Light);
    case 0x15: return palette.color(QPalette::Shadow);
    case 0x16: return palette.color(QPalette::Midlight);
    case 0x17: return palette.color(QPalette::ToolTipText);
    case 0x18: return palette.color(QPalette::ToolTipBase);
    case 0x1A: return palette.color(QPalette::Link);
    case 0x07: return palette.color(QPalette::WindowText);
    default: return palette.color(QPalette::Window);
    }
}

} // namespace

// clNone and clDefault must be tested first. Their top byte is not 0xFF, so otherwise 0x1FFFFFFF
// would unpack as white (255, 255, 255) and 0x20000000 as black. Only a top byte of exactly 0xFF
// marks a system colour; any other top byte is dropped.
QColor ColorToQColor(TColor color, const QPalette& palette)
{
    if (color == clNone || color == clDefault)
        return {};
    const auto bits = uint32_t(color);
    if ((bits & 0xFF000000) == 0xFF000000)
        return SystemColor(int(bits & 0xFF), palette);
    // The low byte is red: clRed, 0x0000FF, gives QColor(255, 0, 0), and clBlue, 0xFF0000, gives
    // (0, 0, 255).
    return QColor(int(bits & 0xFF), int(bits >> 8 & 0xFF), int(bits >> 16 & 0xFF));
}

TColor QColorToColor(const QColor& color)
{
    // An invalid colour becomes clNone. Alpha is dropped, and a palette colour comes back as its
    // plain RGB value, not as the system colour it was read from.
    if (!color.isValid())
        return clNone;
    return TColor(color.red() | color.green() << 8 | color.blue() << 16);
}

// Names match case-insensitively, so "CLRED" gives clRed.
std::optional<TColor> IdentToColor(const QString& identifier)
{
    for (const TNamedColor& named : kNamedColors)
        if (identifier.compare(QLatin1String(named.Name), Qt::CaseInsensitive) == 0)
            return named.Color;
    return std::nullopt;
}

// An empty result means the colour has no name, and callers write it as a number.
QString ColorToIdent(TColor color)
{
    for (const TNamedColor& named : kNamedColors)
        if (named.Color == color)
            return QLatin1String(named.Name);
    return {};
}

// Starts with one default text style and one default paragraph style, so style number 0 is valid
// in a new sheet.
TRVStyle::TRVStyle()
    : TextStyles(1)
    , ParaStyles(1)
{
}

bool SameTextStyle(const TFontInfo& a, const TFontInfo& b)
{
    // The copy takes a's Standard flag, so the defaulted operator== ends up comparing every other
    // field.
    TFontInfo comparable = b;
    comparable.Standard = a.Standard;
    return a == comparable;
}

bool SameParaStyle(const TParaInfo& a, const TParaInfo& b)
{
    TParaInfo comparable = b;
    comparable.Standard = a.Standard;
    return a == comparable;
}

int TRVStyle::FindTextStyle(const TFontInfo& style, int baseStyleNo) const
{
    const int count = int(TextStyles.size());
    // baseStyleNo is tried first only when it indexes an existing style; a negative or too-large
    // value just leads to the plain scan. If styles 1 and 3 both match and baseStyleNo is 3, the
    // result is 3. The loop skips baseStyleNo because it has already been compared.
    if (baseStyleNo >= 0 && baseStyleNo < count && SameTextStyle(TextStyles[size_t(baseStyleNo)], style))
        return baseStyleNo;
    for (int i = 0; i < count; ++i)
        if (i != baseStyleNo && SameTextStyle(TextStyles[size_t(i)], style))
            return i;
    return -1;
}

int TRVStyle::FindParaStyle(const TParaInfo& style) const
{
    // Has no preferred index: the lowest matching number wins.
    for (size_t i = 0; i < ParaStyles.size(); ++i)
        if (SameParaStyle(ParaStyles[i], style))
            return int(i);
    return -1;
}
