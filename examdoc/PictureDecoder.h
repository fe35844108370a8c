#pragma once

#include "examdoc/QorQuestion.h"
#include "platform/Exceptions.h"
#include "platform/PictureSize.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

// The one way pictures from exam data become images: exhibits and the
// pictures of the image questions alike. Exam data is untrusted, so a
// picture is decoded only at a size whose pixels fit a fixed budget.

// Exhibit record kinds that carry a picture.
constexpr uint8_t kExhibitGif = 0;
constexpr uint8_t kExhibitJpeg = 1;

// A picture block that the decoder refuses.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The largest side of a picture as it is shown, and what its decoded pixels
// may take at 4 bytes each.
constexpr int kMaxExhibitPictureSide = 16384;
constexpr int64_t kExhibitDecodeBudget = int64_t(256) << 20;

// The size a picture announced in fileBytes bytes is decoded at: its own
// when it fits the budget and the largest side; else for a JPEG the largest
// eighth of it that does (its decoder scales by eighths while decoding), for
// a GIF within the budget the largest size of its proportions within the
// side (its decoder cannot scale: the whole picture is decoded first).
// Nothing when it is too large to show: more pixels than so many bytes can
// describe, or a GIF beyond the budget.
std::optional<QSize> ExhibitDecodeSize(const QSize& picture, uint8_t kind, int64_t fileBytes);
// The record's picture, decoded as its kind says at ExhibitDecodeSize;
// raises EInvalidGraphic when the block does not decode or its picture is
// too large to show.
QImage DecodeExhibitPicture(const TExhibitRecord& record);

// The picture of a select-and-place, point-and-shoot or hot-area question
// as it shows, and how the shown pixels map to the picture's own, in which
// the question's places, areas and answers count.
struct TQuestionPicture
{
    // Null when there is no picture to show.
    QImage Image;
    TPictureScale Scale;
    // Why a picture block gives no picture; empty for a picture, or for no
    // block at all.
    QString Problem;
};

// TImageQuestion's BackgroundImage (1 GIF, 2 JPEG), decoded as an exhibit
// is. Another image type, an empty block, a picture too large to show or a
// block that does not decode gives no picture; nothing raises.
TQuestionPicture DecodeQuestionPicture(const QByteArray& bytes, uint8_t imageType);
