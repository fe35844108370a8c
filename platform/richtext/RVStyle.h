#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Colours as documents and style blocks store them: 0x00BBGGRR for a plain
// colour, 0xFF0000nn for system colour nn, and two special values.
using TColor = int32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clScrollBar = TColor(0xFF000000);
constexpr TColor clBackground = TColor(0xFF000001);
constexpr TColor clWindow = TColor(0xFF000005);
constexpr TColor clWindowText = TColor(0xFF000008);
constexpr TColor clHighlight = TColor(0xFF00000D);
constexpr TColor clHighlightText = TColor(0xFF00000E);
constexpr TColor clBtnFace = TColor(0xFF00000F);
constexpr TColor clBtnShadow = TColor(0xFF000010);
constexpr TColor clGrayText = TColor(0xFF000011);
constexpr TColor clBtnText = TColor(0xFF000012);
constexpr TColor clBtnHighlight = TColor(0xFF000014);
constexpr TColor clInfoText = TColor(0xFF000017);
constexpr TColor clInfoBk = TColor(0xFF000018);

// The colour a TColor shows on screen; system colours come from palette.
// clNone and clDefault give an invalid QColor.
QColor ColorToQColor(TColor color, const QPalette& palette = QPalette());
TColor QColorToColor(const QColor& color);
// "clBlack", "clWindowText", ... and back; nullopt for an unknown name.
std::optional<TColor> IdentToColor(const QString& identifier);
QString ColorToIdent(TColor color);

enum class TRVBiDiMode { rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft };
enum class TRVSubSuperScriptType { rvsssNormal, rvsssSubscript, rvsssSuperScript };
enum class TRVAlignment { rvaLeft, rvaRight, rvaCenter, rvaJustify };
enum class TRVBorderStyle { rvbNone, rvbSingle, rvbDouble, rvbTriple, rvbThickInside, rvbThickOutside };
enum class TRVLineSpacingType { rvlsPercent, rvlsSpaceBetween, rvlsLineHeightAtLeast, rvlsLineHeightExact };

struct TRVRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TRVRect&, const TRVRect&) = default;
};

struct TRVBooleanRect
{
    bool Left = true;
    bool Top = true;
    bool Right = true;
    bool Bottom = true;
    friend bool operator==(const TRVBooleanRect&, const TRVBooleanRect&) = default;
};

// A text style. Sets and enumerations that only round-trip are kept as
// their element names.
struct TFontInfo
{
    int BaseStyleNo = -1;
    QString StyleName;
    bool Standard = true;
    int StyleTemplateId = -1;
    int Charset = 1;
    QString FontName = QStringLiteral("Arial");
    int Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int VShift = 0;
    TColor Color = clWindowText;
    TColor BackColor = clNone;
    TColor HoverBackColor = clNone;
    TColor HoverColor = clNone;
    TColor UnderlineColor = clNone;
    TColor HoverUnderlineColor = clNone;
    QStringList HoverEffects;
    QStringList StyleEx;
    int JumpCursor = 101;
    int CharScale = 100;
    int CharSpacing = 0;
    TRVBiDiMode BiDiMode = TRVBiDiMode::rvbdUnspecified;
    TRVSubSuperScriptType SubSuperScriptType = TRVSubSuperScriptType::rvsssNormal;
    QStringList Protection;
    QStringList Options;
    QString UnderlineType = QStringLiteral("rvutNormal");
    int ParaStyleTemplateId = -1;
    int NextStyleNo = -1;
    bool Unicode = true;
    // A hyperlink style: its items jump to their tags.
    bool Jump = false;

    friend bool operator==(const TFontInfo&, const TFontInfo&) = default;
};

struct TParaInfo
{
    int BaseStyleNo = -1;
    QString StyleName;
    bool Standard = true;
    int StyleTemplateId = -1;
    int FirstIndent = 0;
    int LeftIndent = 0;
    int RightIndent = 0;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    TRVAlignment Alignment = TRVAlignment::rvaLeft;
    int BorderWidth = 1;
    int BorderInternalWidth = 1;
    TColor BorderColor = clWindowText;
    TRVBorderStyle BorderStyle = TRVBorderStyle::rvbNone;
    TRVBooleanRect BorderVisibleBorders;
    TRVRect BorderOffsets;
    TColor BackgroundColor = clNone;
    TRVRect BackgroundBorderOffsets;
    int LineSpacing = 100;
    TRVLineSpacingType LineSpacingType = TRVLineSpacingType::rvlsPercent;
    QStringList Options;
    TRVBiDiMode BiDiMode = TRVBiDiMode::rvbdUnspecified;
    int OutlineLevel = 0;
    int NextParaNo = -1;
    int DefStyleNo = -1;

    friend bool operator==(const TParaInfo&, const TParaInfo&) = default;
};

enum class TRVListType {
    rvlstBullet,
    rvlstDecimal,
    rvlstLowerAlpha,
    rvlstUpperAlpha,
    rvlstLowerRoman,
    rvlstUpperRoman,
    rvlstImageList
};

struct TRVListLevel
{
    TRVListType ListType = TRVListType::rvlstBullet;
    // "%0:d." style format of numbered levels; the bullet character otherwise.
    QString FormatString = QStringLiteral("\u2022");
    int LeftIndent = 24;
    int MarkerIndent = 0;
    int StartFrom = 1;
    // The marker of an image-list level; without one it shows as a bullet.
    QImage Picture;
    friend bool operator==(const TRVListLevel&, const TRVListLevel&) = default;
};

struct TRVListInfo
{
    QString StyleName;
    std::vector<TRVListLevel> Levels { TRVListLevel {} };
    friend bool operator==(const TRVListInfo&, const TRVListInfo&) = default;
};

// Styles that look and behave alike: equal in every property but Standard,
// which only records whether the sheet's author defined the style, so that a
// style once added as a non-standard copy is found again.
bool SameTextStyle(const TFontInfo& a, const TFontInfo& b);
bool SameParaStyle(const TParaInfo& a, const TParaInfo& b);

// The style sheet that documents' style numbers index.
class TRVStyle
{
public:
    TRVStyle();

    // The number of the first text style the same as style, trying
    // baseStyleNo before the others in order; -1 when there is none.
    int FindTextStyle(const TFontInfo& style, int baseStyleNo) const;
    // The number of the first paragraph style the same as style; -1 for none.
    int FindParaStyle(const TParaInfo& style) const;

    std::vector<TFontInfo> TextStyles;
    std::vector<TParaInfo> ParaStyles;
    std::vector<TRVListInfo> ListStyles;
    TColor Color = clWindow;
};
