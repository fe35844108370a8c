#pragma once

#include "platform/Stream.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// A picture of one of the logo's classes ("TGIFImage", "TJPEGImage",
// "TPngImage", "TBitmap"): its file bytes, kept for saving and copying, and
// the image they decode to.
struct TLogoGraphic
{
    QString ClassName;
    QByteArray Data;
    QImage Image;
};

// The picture decoded from data by the decoder of its class alone, within
// Qt's allocation limit; nullptr for another class name or bytes that do not
// decode.
std::unique_ptr<TLogoGraphic> LoadLogoGraphic(const QString& className, const QByteArray& data);

// A new picture of class AImageType holding a copy of AGraphic; nullptr
// without a graphic, for another class name or when AGraphic's bytes are
// not a picture of that class. The caller owns it.
std::unique_ptr<TLogoGraphic> CopyLogoGraphic(const QString& AImageType, const TLogoGraphic* AGraphic);

// The size a logo of pictureSize is shown in: its own, or 100 pixels high
// with the width scaled to match (halves to even) when it is higher.
QSize LogoDisplaySize(const QSize& pictureSize);

// The optional title and picture that the server sends with the exam list.
class TCustomLogo
{
public:
    // Logo block: Enabled; when it is True the title, the picture's path, its
    // class name and whether a picture follows, which then takes the rest of
    // the stream. A disabled block keeps the title and picture of an earlier
    // one, and so does a block without a picture; a block whose picture is of
    // an unknown class or does not decode leaves none. A block cut short
    // raises EReadError and changes nothing.
    void LoadFromStream(TStream& stream);

    bool Enabled() const { return FEnabled; }
    const QString& CustomTitle() const { return FCustomTitle; }
    // As the server names it; stored only.
    const QString& ImagePath() const { return FImagePath; }
    const QString& ImageType() const { return FImageType; }
    // The last block carried a picture that could be read.
    bool ImageLoaded() const { return FImageLoaded; }
    const TLogoGraphic* ImageData() const { return FImageData.get(); }

    // Saves the picture as "custom_logo" with its class's extension into
    // directory, replacing an earlier file, and returns a centred img tag
    // for it, scaled to 100 pixels high when it is higher; '' without a
    // picture. Raises EFCreateError when the file cannot be written.
    QString GetGustomLogoForHtml(const QString& directory) const;

private:
    bool FEnabled = false;
    QString FCustomTitle;
    QString FImagePath;
    QString FImageType;
    bool FImageLoaded = false;
    std::unique_ptr<TLogoGraphic> FImageData;
};
