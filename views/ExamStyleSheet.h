#pragma once

#include "platform/richtext/RVStyle.h"

// The exam window's own style sheet: 17 text and 17 paragraph styles and
// the five list styles, numbered as every exam document refers to them.
// Arial and Courier New stand as the fonts that replace them here.
TRVStyle ExamStyleSheet();
// The picture of the window's bullet image list: a dot on 9 x 6 pixels.
QImage BulletPicture();
