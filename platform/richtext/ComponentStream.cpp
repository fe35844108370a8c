/*
 * Reads and writes the TPF0 property stream: typed values, property lists ended by a zero byte,
 * and components with nested children. TComponentReader walks a byte buffer through Take, which
 * checks each length against the bytes that remain before moving on. A short or corrupt stream
 * therefore raises EReadError rather than reading past the end. ReadValueOfType, ReadPropertyList
 * and ReadComponent recurse into one another with a depth count capped by kMaxNesting.
 * TComponentWriter appends the same layout to a growing QByteArray, writing every float except
 * dates under the double tag, and the From factories pick the narrowest tag for a value.
 */
#include "ComponentStream.h"

#include "platform/AnsiCodePage.h"
#include "platform/Exceptions.h"

#include <cmath>
#include <cstring>

namespace {

// Raised for a wrong signature, an unknown type tag or an unexpected marker; overruns caught in
// Take raise EReadError with no message.
[[noreturn]] void InvalidFormat()
{
    throw EReadError(QStringLiteral("Invalid stream format"));
}

// Assembles from the last byte down, so the first byte ends lowest: bytes 34 12 give 0x1234 for
// int16_t. The shifts work on the unsigned type, and the final cast gives two's-complement
// results, so FF FF reads as -1.
template <typename T>
T LittleEndian(const uint8_t* bytes)
{
    std::make_unsigned_t<T> value = 0;
    for (int i = int(sizeof(T)) - 1; i >= 0; --i)
        value = static_cast<std::make_unsigned_t<T>>(value << 8 | bytes[i]);
    return static_cast<T>(value);
}

// Decodes a 10-byte x87 extended value: a 64-bit mantissa with its integer bit stored explicitly,
// then a 15-bit exponent biased by 16383 whose top bit is the sign. Mantissa 0x8000000000000000
// with exponent 16383 gives 2^63 · 2^(16383-16383-63) = 1.0. The mantissa passes through double,
// so it is rounded to 53 bits.
double ExtendedToDouble(const uint8_t* bytes)
{
    const uint64_t mantissa = LittleEndian<uint64_t>(bytes);
    const int exponentField = int(LittleEndian<uint16_t>(bytes + 8) & 0x7FFF);
    const bool negative = (bytes[9] & 0x80) != 0;
    double value;
    // An all-ones exponent means infinity when the mantissa is only the integer bit (shifting it
    // out leaves zero) and NaN otherwise; other values go through ldexp, which may underflow to
    // zero or overflow to infinity beyond double's range.
    if (exponentField == 0 && mantissa == 0)
        value = 0;
    else if (exponentField == 0x7FFF)
        value = mantissa << 1 ? std::nan("") : INFINITY;
    else
        value = std::ldexp(double(mantissa), exponentField - 16383 - 63);
    return negative ? -value : value;
}

// Decides whether FromString may use the short 8-bit form; any character from U+0080 up forces
// UTF-8.
bool IsAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

bool TPropertyValue::IsInteger() const
{
    return Type == TValueType::vaInt8 || Type == TValueType::vaInt16 || Type == TValueType::vaInt32
        || Type == TValueType::vaInt64;
}

bool TPropertyValue::IsFloat() const
{
    return Type == TValueType::vaExtended || Type == TValueType::vaSingle || Type == TValueType::vaDouble
        || Type == TValueType::vaDate || Type == TValueType::vaCurrency;
}

bool TPropertyValue::IsText() const
{
    return Type == TValueType::vaString || Type == TValueType::vaLString || Type == TValueType::vaWString
        || Type == TValueType::vaUTF8String;
}

// Picks the narrowest integer tag that holds the value, so the writer emits the fewest bytes: 100
// becomes vaInt8, 200 vaInt16, 70000 vaInt32 and 2^31 vaInt64.
TPropertyValue TPropertyValue::FromInteger(int64_t value)
{
    TPropertyValue result;
    result.Integer = value;
    if (value >= INT8_MIN && value <= INT8_MAX)
        result.Type = TValueType::vaInt8;
    else if (value >= INT16_MIN && value <= INT16_MAX)
        result.Type = TValueType::vaInt16;
    else if (value >= INT32_MIN && value <= INT32_MAX)
        result.Type = TValueType::vaInt32;
    else
        result.Type = TValueType::vaInt64;
    return result;
}

// Integer mirrors the flag as 0 or 1, just as the reader sets it for vaFalse and vaTrue.
TPropertyValue TPropertyValue::FromBoolean(bool value)
{
    TPropertyValue result;
    result.Type = value ? TValueType::vaTrue : TValueType::vaFalse;
    result.Integer = value;
    return result;
}

TPropertyValue TPropertyValue::FromDouble(double value)
{
    TPropertyValue result;
    result.Type = TValueType::vaDouble;
    result.Float = value;
    return result;
}

// Only ASCII text under 256 characters uses vaString, whose single length byte caps it at 255;
// "abc" stays short, while "é" or a 300-character string goes out as vaUTF8String with a 4-byte
// length.
TPropertyValue TPropertyValue::FromString(const QString& text)
{
    TPropertyValue result;
    result.Type = IsAscii(text) && text.size() < 256 ? TValueType::vaString : TValueType::vaUTF8String;
    result.Text = text;
    return result;
}

TPropertyValue TPropertyValue::FromIdent(const QString& identifier)
{
    TPropertyValue result;
    result.Type = TValueType::vaIdent;
    result.Text = identifier;
    return result;
}

TPropertyValue TPropertyValue::FromSet(const QStringList& elements)
{
    TPropertyValue result;
    result.Type = TValueType::vaSet;
    result.Set = elements;
    return result;
}

TPropertyValue TPropertyValue::FromBinary(const QByteArray& bytes)
{
    TPropertyValue result;
    result.Type = TValueType::vaBinary;
    result.Binary = bytes;
    return result;
}

// Reads the caller's buffer in place; FBytes stays empty.
TComponentReader::TComponentReader(const char* data, qsizetype size)
    : FData(reinterpret_cast<const uint8_t*>(data))
    , FSize(size)
{
}

// FBytes is declared before FData, so it is initialized first and FData points into the reader's
// own copy, which lives as long as the reader.
TComponentReader::TComponentReader(const QByteArray& bytes)
    : FBytes(bytes)
    , FData(reinterpret_cast<const uint8_t*>(FBytes.constData()))
    , FSize(FBytes.size())
{
}

// Returns a pointer to the next count bytes and moves past them. A negative count, which a corrupt
// signed length can yield, or one beyond the remaining bytes raises EReadError and leaves the
// position unchanged.
const uint8_t* TComponentReader::Take(qsizetype count)
{
    if (count < 0 || count > Remaining())
        throw EReadError();
    const uint8_t* start = FData + FPosition;
    FPosition += count;
    return start;
}

void TComponentReader::ReadSignature()
{
    // The length is checked before memcmp, so a stream shorter than four bytes fails with the
    // format error; the position moves only on a match.
    if (Remaining() < 4 || std::memcmp(FData + FPosition, "TPF0", 4) != 0)
        InvalidFormat();
    FPosition += 4;
}

uint8_t TComponentReader::ReadByte()
{
    return *Take(1);
}

uint8_t TComponentReader::PeekByte() const
{
    // Throws at the end so the loops that stop on a zero byte cannot run past a truncated stream.
    if (AtEnd())
        throw EReadError();
    return FData[FPosition];
}

QByteArray TComponentReader::ReadBytes(qsizetype count)
{
    const uint8_t* bytes = Take(count);
    return QByteArray(reinterpret_cast<const char*>(bytes), count);
}

// The length byte allows 0 to 255 bytes, decoded through the ANSI code page.
QString TComponentReader::ReadShortString()
{
    return AnsiToUnicode(ReadBytes(ReadByte()));
}

TValueType TComponentReader::ReadValueType()
{
    const uint8_t type = ReadByte();
    // Tags run from vaNull (0) to vaDouble (21); any higher byte is not a known value type.
    if (type > uint8_t(TValueType::vaDouble))
        InvalidFormat();
    return TValueType(type);
}

TPropertyValue TComponentReader::ReadValue()
{
    return ReadValueOfType(ReadValueType(), 0);
}

// Booleans and floats are refused, so a stored True does not pass as 1.
int64_t TComponentReader::ReadInteger()
{
    const TPropertyValue value = ReadValue();
    if (!value.IsInteger())
        InvalidFormat();
    return value.Integer;
}

TPropertyValue TComponentReader::ReadValueOfType(TValueType type, int depth)
{
    // Lists, collections and components each add one level; a stream nested deeper than
    // kMaxNesting fails here before the recursion can exhaust the stack.
    if (depth > kMaxNesting)
        InvalidFormat();
    TPropertyValue value;
    value.Type = type;
    switch (type) {
    case TValueType::vaNull:
    case TValueType::vaNil:
        break;
    case TValueType::vaFalse:
    case TValueType::vaTrue:
        value.Integer = type == TValueType::vaTrue;
        break;
    case TValueType::vaInt8: value.Integer = int8_t(*Take(1)); break;
    case TValueType::vaInt16: value.Integer = LittleEndian<int16_t>(Take(2)); break;
    case TValueType::vaInt32: value.Integer = LittleEndian<int32_t>(Take(4)); break;
    case TValueType::vaInt64: value.Integer = LittleEndian<int64_t>(Take(8)); break;
    case TValueType::vaExtended: value.Float = ExtendedToDouble(Take(10)); break;
    case TValueType::vaSingle: {
        // Reassembled as little-endian bits and copied into a float, so the IEEE bit pattern is
        // kept whatever the host's byte order.
        const uint32_t bits = LittleEndian<uint32_t>(Take(4));
        float single;
        std::memcpy(&single, &bits, 4);
        value.Float = single;
        break;
    }
    case TValueType::vaDouble:
    case TValueType::vaDate: {
        const uint64_t bits = LittleEndian<uint64_t>(Take(8));
        std::memcpy(&value.Float, &bits, 8);
        break;
    }
    // Currency is a scaled 64-bit integer: 12345 read here becomes 1.2345.
    case TValueType::vaCurrency: value.Float = double(LittleEndian<int64_t>(Take(8))) / 10000.0; break;
    case TValueType::vaString:
    case TValueType::vaIdent: value.Text = ReadShortString(); break;
    // A negative or oversized 4-byte length fails inside Take.
    case TValueType::vaLString: value.Text = AnsiToUnicode(ReadBytes(LittleEndian<int32_t>(Take(4)))); break;
    case TValueType::vaUTF8String: value.Text = QString::fromUtf8(ReadBytes(LittleEndian<int32_t>(Take(4)))); break;
    case TValueType::vaWString: {
        // A count of UTF-16 code units, each two little-endian bytes.
        const int32_t count = LittleEndian<int32_t>(Take(4));
        // Checked against half the remaining bytes before doubling, so count * 2 cannot overflow
        // and the string is never sized beyond what the stream holds.
        if (count < 0 || count > Remaining() / 2)
            throw EReadError();
        const uint8_t* units = Take(qsizetype(count) * 2);
        value.Text.resize(count);
        // Surrogate pairs arrive as two separate units and are stored as they are.
        for (int32_t i = 0; i < count; ++i)
            value.Text[i] = QChar(char16_t(units[2 * i] | units[2 * i + 1] << 8));
        break;
    }
    case TValueType::vaBinary: value.Binary = ReadBytes(LittleEndian<int32_t>(Take(4))); break;
    case TValueType::vaSet:
        // Names follow until an empty one, which ends the set and is not stored, so a set cannot
        // contain an empty name.
        for (QString element = ReadShortString(); !element.isEmpty(); element = ReadShortString())
            value.Set << element;
        break;
    // Items are typed values until a vaNull tag, each read one level deeper.
    case TValueType::vaList:
        for (TValueType item = ReadValueType(); item != TValueType::vaNull; item = ReadValueType())
            value.List.push_back(ReadValueOfType(item, depth + 1));
        break;
    case TValueType::vaCollection:
        // Stops on the zero byte without consuming it; the ReadByte after the loop takes it.
        while (PeekByte() != uint8_t(TValueType::vaNull)) {
            // An item may carry its order as an integer before its properties.
            TValueType marker = ReadValueType();
            // The order value is read only to move past it and is then discarded; Int8, Int16 and
            // Int32 are the accepted order markers, and what follows must be vaList.
            if (marker == TValueType::vaInt8 || marker == TValueType::vaInt16 || marker == TValueType::vaInt32) {
                ReadValueOfType(marker, depth + 1);
                marker = ReadValueType();
            }
            if (marker != TValueType::vaList)
                InvalidFormat();
            value.Collection.push_back(ReadPropertyList(depth + 1));
        }
        ReadByte();
        break;
    }
    return value;
}

std::vector<TProperty> TComponentReader::ReadPropertyList()
{
    return ReadPropertyList(0);
}

std::vector<TProperty> TComponentReader::ReadPropertyList(int depth)
{
    std::vector<TProperty> properties;
    // A zero length byte is the end marker, so the loop stops before reading it as an empty name.
    // Values are read at the caller's depth; only values that themselves nest add a level.
    while (PeekByte() != 0) {
        TProperty property;
        property.Name = ReadShortString();
        property.Value = ReadValueOfType(ReadValueType(), depth);
        properties.push_back(std::move(property));
    }
    // Consumes the end marker so the caller continues after the list.
    ReadByte();
    return properties;
}

TComponentObject TComponentReader::ReadComponent()
{
    return ReadComponent(0);
}

TComponentObject TComponentReader::ReadComponent(int depth)
{
    if (depth > kMaxNesting)
        InvalidFormat();
    // Filer flags (inherited, child position) precede the class name.
    if ((PeekByte() & 0xF0) == 0xF0) {
        // A flag byte is recognized by its all-ones high nibble; bit 0x02 means an integer
        // follows, which is read and discarded, and the other bits carry no extra data.
        const uint8_t flags = ReadByte();
        if (flags & 0x02)
            ReadInteger();
    }
    TComponentObject object;
    object.ClassName = ReadShortString();
    object.Name = ReadShortString();
    object.Properties = ReadPropertyList(depth);
    // Children follow the property list until a zero byte, each one level deeper; the final
    // ReadByte consumes that marker.
    while (PeekByte() != 0)
        object.Children.push_back(ReadComponent(depth + 1));
    ReadByte();
    return object;
}

void TComponentWriter::WriteRaw(const void* data, qsizetype size)
{
    FBytes.append(static_cast<const char*>(data), size);
}

void TComponentWriter::WriteSignature()
{
    // Appends the four signature characters without a terminating zero.
    FBytes.append("TPF0");
}

void TComponentWriter::WriteByte(uint8_t value)
{
    FBytes.append(char(value));
}

void TComponentWriter::WriteShortString(const QString& text)
{
    // Converted to the ANSI code page first, then cut to 255 bytes so the length fits the single
    // length byte.
    const QByteArray bytes = UnicodeToAnsi(text).left(255);
    WriteByte(uint8_t(bytes.size()));
    FBytes.append(bytes);
}

void TComponentWriter::WriteValue(const TPropertyValue& value)
{
    // Emits the low size bytes of bits, lowest first, matching LittleEndian on the reader side;
    // higher bits are dropped, so vaInt8 holding 100 writes the single byte 0x64.
    const auto writeLittleEndian = [this](uint64_t bits, int size) {
        for (int i = 0; i < size; ++i)
            WriteByte(uint8_t(bits >> (8 * i)));
    };
    // Floats of every kind are written as doubles (dates keep their type).
    const TValueType written = value.IsFloat() && value.Type != TValueType::vaDate ? TValueType::vaDouble : value.Type;
    WriteByte(uint8_t(written));
    switch (written) {
    case TValueType::vaNull:
    case TValueType::vaNil:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
        break;
    // Each integer tag writes as many bytes as its width; values made by FromInteger fit their
    // tag.
    case TValueType::vaInt8: writeLittleEndian(uint64_t(value.Integer), 1); break;
    case TValueType::vaInt16: writeLittleEndian(uint64_t(value.Integer), 2); break;
    case TValueType::vaInt32: writeLittleEndian(uint64_t(value.Integer), 4); break;
    case TValueType::vaInt64: writeLittleEndian(uint64_t(value.Integer), 8); break;
    case TValueType::vaExtended:
    case TValueType::vaSingle:
    case TValueType::vaCurrency:
    case TValueType::vaDate:
    case TValueType::vaDouble: {
        uint64_t bits;
        std::memcpy(&bits, &value.Float, 8);
        writeLittleEndian(bits, 8);
        break;
    }
    case TValueType::vaString:
    case TValueType::vaIdent: WriteShortString(value.Text); break;
    case TValueType::vaLString: {
        const QByteArray bytes = UnicodeToAnsi(value.Text);
        // The length counts ANSI bytes, not characters.
        writeLittleEndian(uint64_t(bytes.size()), 4);
        FBytes.append(bytes);
        break;
    }
    case TValueType::vaUTF8String: {
        // The length counts encoded bytes, so "é" writes length 2.
        const QByteArray bytes = value.Text.toUtf8();
        writeLittleEndian(uint64_t(bytes.size()), 4);
        FBytes.append(bytes);
        break;
    }
    case TValueType::vaWString:
        // Counts UTF-16 code units, as the reader expects.
        writeLittleEndian(uint64_t(value.Text.size()), 4);
        for (QChar c : value.Text)
            writeLittleEndian(c.unicode(), 2);
        break;
    case TValueType::vaBinary:
        writeLittleEndian(uint64_t(value.Binary.size()), 4);
        FBytes.append(value.Binary);
        break;
    case TValueType::vaSet:
        for (const QString& element : value.Set)
            WriteShortString(element);
        // The empty short string that ends the set.
        WriteByte(0);
        break;
    case TValueType::vaList:
        for (const TPropertyValue& item : value.List)
            WriteValue(item);
        // This zero byte is the vaNull tag that ends the list.
        WriteByte(0);
        break;
    case TValueType::vaCollection:
        for (const std::vector<TProperty>& item : value.Collection) {
            // Items carry no order value; the reader accepts them without one.
            WriteByte(uint8_t(TValueType::vaList));
            WritePropertyList(item);
        }
        WriteByte(0);
        break;
    }
}

void TComponentWriter::WriteProperty(const QString& name, const TPropertyValue& value)
{
    WriteShortString(name);
    WriteValue(value);
}

// Ends with WriteEnd's zero byte, where ReadPropertyList stops.
void TComponentWriter::WritePropertyList(const std::vector<TProperty>& properties)
{
    for (const TProperty& property : properties)
        WriteProperty(property.Name, property.Value);
    WriteEnd();
}

// Writes no filer flags or signature; children follow the properties recursively and a zero byte
// closes the object, the layout ReadComponent expects after the signature.
void TComponentWriter::WriteComponent(const TComponentObject& object)
{
    WriteShortString(object.ClassName);
    WriteShortString(object.Name);
    WritePropertyList(object.Properties);
    for (const TComponentObject& child : object.Children)
        WriteComponent(child);
    WriteEnd();
}

// A linear search returning the first property whose name is exactly equal, case included; the
// pointer refers into properties and stays valid only while that vector is unchanged.
const TPropertyValue* FindProperty(const std::vector<TProperty>& properties, const QString& name)
{
    for (const TProperty& property : properties)
        if (property.Name == name)
            return &property.Value;
    return nullptr;
}
