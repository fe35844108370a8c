#pragma once

#include "platform/richtext/ComponentStream.h"
#include "platform/richtext/RVStyle.h"

#include <vector>

// Style items as property streams carry them: by published property name,
// nested objects by dotted path ("Border.VisibleBorders.Left").

// Assigns one property; raises EReadError "Error reading %s%s%s: %s" with
// "Property %s does not exist" for a name the style lacks, or with "Invalid
// property value" for a value of the wrong kind.
void SetStyleProperty(TFontInfo& style, const TProperty& property);
void SetStyleProperty(TParaInfo& style, const TProperty& property);

// The properties a writer stores: those that differ from a new style's.
std::vector<TProperty> StyleProperties(const TFontInfo& style);
std::vector<TProperty> StyleProperties(const TParaInfo& style);
