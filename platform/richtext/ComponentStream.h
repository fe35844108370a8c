#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The binary property stream ("TPF0") in which style blocks and table items
// travel: named properties with typed values. Reading is bounded: every
// length and count is checked against the bytes that remain, nesting is
// limited, and a fault raises EReadError.

enum class TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

struct TProperty;

struct TPropertyValue
{
    TValueType Type = TValueType::vaNull;
    // Integers and Booleans.
    int64_t Integer = 0;
    // Extended, single, double, date and currency (already divided by 10000).
    double Float = 0;
    // Strings of every kind and identifiers.
    QString Text;
    QByteArray Binary;
    // Element names of a set.
    QStringList Set;
    std::vector<TPropertyValue> List;
    // Each collection item is a list of properties.
    std::vector<std::vector<TProperty>> Collection;

    bool IsInteger() const;
    bool IsBoolean() const { return Type == TValueType::vaFalse || Type == TValueType::vaTrue; }
    bool IsFloat() const;
    bool IsText() const;

    static TPropertyValue FromInteger(int64_t value);
    static TPropertyValue FromBoolean(bool value);
    static TPropertyValue FromDouble(double value);
    static TPropertyValue FromString(const QString& text);
    static TPropertyValue FromIdent(const QString& identifier);
    static TPropertyValue FromSet(const QStringList& elements);
    static TPropertyValue FromBinary(const QByteArray& bytes);
};

struct TProperty
{
    QString Name;
    TPropertyValue Value;
};

// A stored object: class name, object name, properties and owned children.
struct TComponentObject
{
    QString ClassName;
    QString Name;
    std::vector<TProperty> Properties;
    std::vector<TComponentObject> Children;
};

class TComponentReader
{
public:
    // The data must outlive the reader.
    TComponentReader(const char* data, qsizetype size);
    // Shares the bytes, so a temporary array may be passed.
    explicit TComponentReader(const QByteArray& bytes);

    static constexpr int kMaxNesting = 32;

    qsizetype Position() const { return FPosition; }
    qsizetype Remaining() const { return FSize - FPosition; }
    bool AtEnd() const { return FPosition >= FSize; }

    // Raises EReadError "Invalid stream format" unless "TPF0" follows.
    void ReadSignature();
    uint8_t ReadByte();
    uint8_t PeekByte() const;
    QByteArray ReadBytes(qsizetype count);
    // A length byte and that many 8-bit characters.
    QString ReadShortString();
    TValueType ReadValueType();
    TPropertyValue ReadValue();
    // A typed value that must be an integer.
    int64_t ReadInteger();
    // Properties until the end marker, which is consumed.
    std::vector<TProperty> ReadPropertyList();
    // An object after its signature: class name, name, properties, children.
    TComponentObject ReadComponent();

private:
    TPropertyValue ReadValueOfType(TValueType type, int depth);
    std::vector<TProperty> ReadPropertyList(int depth);
    TComponentObject ReadComponent(int depth);
    const uint8_t* Take(qsizetype count);

    QByteArray FBytes;
    const uint8_t* FData;
    qsizetype FSize;
    qsizetype FPosition = 0;
};

class TComponentWriter
{
public:
    const QByteArray& Bytes() const { return FBytes; }

    void WriteSignature();
    void WriteByte(uint8_t value);
    void WriteShortString(const QString& text);
    void WriteValue(const TPropertyValue& value);
    void WriteProperty(const QString& name, const TPropertyValue& value);
    void WritePropertyList(const std::vector<TProperty>& properties);
    void WriteComponent(const TComponentObject& object);
    void WriteEnd() { WriteByte(0); }

private:
    void WriteRaw(const void* data, qsizetype size);
    QByteArray FBytes;
};

// The property of that name, or nullptr.
const TPropertyValue* FindProperty(const std::vector<TProperty>& properties, const QString& name);
