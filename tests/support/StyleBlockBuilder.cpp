/*
 * Builds the byte form of style data. AppendInt32 writes little-endian integers, and AppendBlocks
 * frames a list of blocks with its int32 count. StyleBlock turns each font and paragraph style
 * into a property block. StyleData then writes the text list and the paragraph list one after the
 * other.
 */
#include "StyleBlockBuilder.h"

#include "platform/richtext/RVStyleProperties.h"

namespace {

void AppendInt32(QByteArray& bytes, int32_t value)
{
    // Writes the lowest byte first: 0x01020304 becomes 04 03 02 01. The cast to uint32_t makes the
    // shifts well defined for negative values.
    for (int i = 0; i < 4; ++i)
        bytes.append(char(uint32_t(value) >> (8 * i)));
}

void AppendBlocks(QByteArray& bytes, const std::vector<QByteArray>& blocks)
{
    // The blocks are appended as they are, with no size of their own, so a reader relies on each
    // block's end marker.
    AppendInt32(bytes, int32_t(blocks.size()));
    for (const QByteArray& block : blocks)
        bytes.append(block);
}

template <typename Style>
std::vector<QByteArray> Blocks(const std::vector<Style>& styles)
{
    std::vector<QByteArray> blocks;
    for (const Style& style : styles)
        blocks.push_back(PropertyBlock(style));
    return blocks;
}

} // namespace

// The signature must come before the property list, or a reader would not accept the block.
QByteArray PropertyBlock(const std::vector<TProperty>& properties)
{
    TComponentWriter writer;
    writer.WriteSignature();
    writer.WritePropertyList(properties);
    return writer.Bytes();
}

QByteArray PropertyBlock(const TFontInfo& style)
{
    return PropertyBlock(StyleProperties(style));
}

QByteArray PropertyBlock(const TParaInfo& style)
{
    return PropertyBlock(StyleProperties(style));
}

// Blocks are not checked, so a damaged block reaches the output unchanged.
QByteArray StyleData(const std::vector<QByteArray>& textBlocks, const std::vector<QByteArray>& paraBlocks)
{
    QByteArray bytes;
    AppendBlocks(bytes, textBlocks);
    AppendBlocks(bytes, paraBlocks);
    return bytes;
}

QByteArray StyleBlock(const std::vector<TFontInfo>& textStyles, const std::vector<TParaInfo>& paraStyles)
{
    return StyleData(Blocks(textStyles), Blocks(paraStyles));
}
