#pragma once

#include "platform/richtext/ComponentStream.h"
#include "platform/richtext/RVStyle.h"

#include <QByteArray>

#include <vector>

// Style data as the server's "STYLES" block and the exam file carry it:
// int32 n, n text-style property blocks, int32 m, m paragraph-style blocks.

// "TPF0", the properties in the order given, the end marker.
QByteArray PropertyBlock(const std::vector<TProperty>& properties);
// The block a writer stores for the style: the properties that differ from a new style's.
QByteArray PropertyBlock(const TFontInfo& style);
QByteArray PropertyBlock(const TParaInfo& style);

// Style data from ready blocks, which may be damaged on purpose.
QByteArray StyleData(const std::vector<QByteArray>& textBlocks, const std::vector<QByteArray>& paraBlocks);
QByteArray StyleBlock(const std::vector<TFontInfo>& textStyles, const std::vector<TParaInfo>& paraStyles);
