#pragma once

#include "examdoc/PictureDecoder.h"
#include "examdoc/QorQuestion.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

// Exhibit data: the records of all exhibits one after the other, the count
// kept apart (the question's or testlet's ExhibitCount). A record is a
// string name, a kind byte and a sized block holding a whole picture file.

// One record at the stream's position. A record cut short, or a name or
// block longer than what remains, is a format error
// (EQorIncorrectFileFormat); nothing is allocated for it. A record of
// another kind is read past and comes back without its block.
TExhibitRecord ReadExhibitRecord(TStream& stream);
// count records from the stream's position; a negative count, or one that
// the remaining bytes cannot hold, is a format error.
std::vector<TExhibitRecord> ReadExhibitRecords(TStream& stream, int32_t count);

// Kinds 0 (GIF) and 1 (JPEG) carry a picture; the others are shown nowhere.
bool ExhibitHasPicture(const TExhibitRecord& record);

// The rectangles the exhibit windows size and centre themselves by: the
// work area and whole area of one screen, and the work area of the desktop
// that all screens make up together.
struct TScreenMetrics {
    QRect WorkArea;
    QRect Screen;
    QRect Desktop;
};

// Those of the screen the widget is on, else of the primary screen.
TScreenMetrics ScreenMetricsOf(const QWidget* widget);

// Where the tabbed window of the given frame size sits: centred on the
// desktop's work area.
QPoint MultipleExhibitFormPosition(const TScreenMetrics& screen, const QSize& frame);

// TExhibitForm.SetPicture: the client size for a picture on a work area,
// and whether the picture area needs a border because the picture does not
// fit it. The window grows from 40 % of the work area to at most 90 %; the
// picture area keeps 7 pixels around it and the Close button's row below.
struct TExhibitFormSize {
    QSize Client;
    bool Bordered = false;

    friend bool operator==(const TExhibitFormSize&, const TExhibitFormSize&) = default;
};
TExhibitFormSize ExhibitFormSize(const QSize& picture, const QSize& workArea, int closeButtonHeight);

// TMultipleExhibitForm.AdjustFormSize: the client size for the largest
// picture width and height, at least 40 % of the whole screen and at most
// 90 % of the work area (plus the page control's frame), and per picture
// whether its area needs a border. Nothing without pictures.
struct TMultipleExhibitFormSize {
    QSize Client;
    std::vector<bool> Bordered;

    friend bool operator==(const TMultipleExhibitFormSize&, const TMultipleExhibitFormSize&) = default;
};
std::optional<TMultipleExhibitFormSize> MultipleExhibitFormSize(
    const std::vector<QSize>& pictures, const QSize& workArea, const QSize& screen);
