#pragma once

#include "examdoc/QorQuestion.h"

#include <QRect>

#include <cstdint>
#include <vector>

class TBitmapLayer;
class TPositionedLayer;

// One object or target place of a picture question, with the layers that
// show it. The layers belong to the view's collection.
class TObjectPlace
{
public:
    bool IsObject() const { return PlaceType == TObjectPlaceRecord::kObject; }
    bool IsTarget() const { return PlaceType == TObjectPlaceRecord::kPlace; }

    // Position in the window's list, in question-data order; also the tag
    // of the place's layers.
    int32_t Index = 0;
    // What the place holds now; an object at home holds itself.
    TObjectPlace* HaveObject = nullptr;
    // In picture pixels, as the question counts.
    QRect SourceRect;
    // Where it shows: SourceRect in the shown picture's pixels, where its
    // layers lie.
    QRect ShownRect;
    TBitmapLayer* ImageLayer = nullptr;
    uint8_t PlaceType = TObjectPlaceRecord::kObject;
    // An object's home while the object is away: shows the slot empty.
    TPositionedLayer* SourceEmptyLayer = nullptr;
    // Where an object sits now: itself at home.
    TObjectPlace* ParentObject = nullptr;
    // Objects drop only on places of their group.
    int32_t GroupIndex = 0;
    // The objects drawn over a target (multiple instances), bottom first.
    std::vector<TObjectPlace*> DrawnObjects;
    // The object that belongs on a target; none when it should stay empty.
    TObjectPlace* RightHaveObject = nullptr;
    bool Checked = false;
    bool RightChecked = false;
};
