#pragma once

#include "platform/richtext/ComponentStream.h"
#include "platform/richtext/RVStyle.h"

#include <vector>

// Style items as property streams carry them: by published property name,
// nested objects by dotted path ("Border.VisibleBorders.Left").

// Assigns one property; raises EReadError "Error reading %s%s%s: %s" (style
// items have no object name, so this reads "Error reading <path>: <reason>")
// with "Property %s does not exist" for a name the style lacks (the first
// missing part of a dotted path), "Invalid property path" for a path through
// a property that is not an object, or "Invalid property value" for a value
// of the wrong kind or out of the property's range. Names match in any case;
// integers take any integer type, colours, charsets and cursors also their
// names; sets are kept in their enumeration's order.
void SetStyleProperty(TFontInfo& style, const TProperty& property);
void SetStyleProperty(TParaInfo& style, const TProperty& property);

// The properties a writer stores: those that differ from a new style's.
std::vector<TProperty> StyleProperties(const TFontInfo& style);
std::vector<TProperty> StyleProperties(const TParaInfo& style);

// One property block from the reader's position: "TPF0", entries assigned
// one by one as they are read, the end marker, after which the reader stays.
// Properties assigned before a fault keep their values. A block cut short
// raises "Stream read error", a wrong signature "Invalid stream format", and
// a fault inside an entry the "Error reading" message of SetStyleProperty.
void ReadStyleProperties(TFontInfo& style, TComponentReader& reader);
void ReadStyleProperties(TParaInfo& style, TComponentReader& reader);
