/*
 * Checks the reader and writer for a tagged binary property stream, in which each value starts
 * with a type byte and a component is written as a signature, class name, name, properties and
 * children. TComponentReader is given bytes and asked for values, property lists or whole
 * components. TComponentWriter builds the same structures into bytes that are compared with
 * goldens. The tests also hold the reader to its limits: malformed, truncated or too deeply nested
 * input must raise EReadError. The fixture pins the ANSI code page for each test and restores the
 * previous one afterwards.
 */
#include "platform/AnsiCodePage.h"
#include "platform/Exceptions.h"
#include "platform/richtext/ComponentStream.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 8-bit strings are read in the ANSI code page: the tests pin it.
class ComponentStream : public testing::Test
{
protected:
    // The current code page is saved before it is changed, so TearDown can restore it and no other
    // test sees CP1252.
    void SetUp() override
    {
        FSavedCodePage = AnsiCodePage();
        SetAnsiCodePage(QStringLiteral("CP1252"));
    }
    void TearDown() override { SetAnsiCodePage(FSavedCodePage); }

private:
    QString FSavedCodePage;
};

// Raw bytes with no length prefix, used for signatures and trailing data.
QByteArray Text(const char* text)
{
    return QByteArray(text);
}

// A short string: one length byte, then the text. The length is cast to char, so only texts up to
// 255 bytes fit.
QByteArray Short(const char* text)
{
    return char(qstrlen(text)) + QByteArray(text);
}

// One expected reading per case. Fields that do not apply to the type stay at 0 or empty, so every
// field is checked for every case.
struct TScalarCase
{
    const char* Name;
    QByteArray Bytes;
    TValueType Type;
    int64_t Integer;
    double Float;
    QString Text;
};

TEST_F(ComponentStream, ReadsScalarValues)
{
    // Integers are little endian: 34 12 reads as 0x1234, and the int64 bytes 01 00 … 80 are
    // 0x8000000000000001, INT64_MIN + 1. Booleans report 0 or 1 in Integer. The currency bytes
    // hold 15000 and read as 1.5, so currency is scaled by 10000. The ANSI case relies on the
    // fixture's CP1252, where E9 and 80 are é and the euro sign.
    const TScalarCase cases[] = {
        { "int8", HexBytes("02 FE"), TValueType::vaInt8, -2, 0, {} },
        { "int16", HexBytes("03 34 12"), TValueType::vaInt16, 0x1234, 0, {} },
        { "int32", HexBytes("04 FB FF FF FF"), TValueType::vaInt32, -5, 0, {} },
        { "int64", HexBytes("13 01 00 00 00 00 00 00 80"), TValueType::vaInt64, INT64_MIN + 1, 0, {} },
        { "false", HexBytes("08"), TValueType::vaFalse, 0, 0, {} },
        { "true", HexBytes("09"), TValueType::vaTrue, 1, 0, {} },
        { "nil", HexBytes("0D"), TValueType::vaNil, 0, 0, {} },
        { "extended", HexBytes("05 00 00 00 00 00 00 00 C0 FF 3F"), TValueType::vaExtended, 0, 1.5, {} },
        { "negative extended", HexBytes("05 00 00 00 00 00 00 00 A0 01 C0"), TValueType::vaExtended, 0, -5, {} },
        { "single", HexBytes("0F 00 00 C0 3F"), TValueType::vaSingle, 0, 1.5, {} },
        { "double", HexBytes("15 00 00 00 00 00 00 F8 3F"), TValueType::vaDouble, 0, 1.5, {} },
        { "currency", HexBytes("10 98 3A 00 00 00 00 00 00"), TValueType::vaCurrency, 0, 1.5, {} },
        { "date", HexBytes("11 00 00 00 00 00 00 F8 3F"), TValueType::vaDate, 0, 1.5, {} },
        { "string", HexBytes("06") + Short("abc"), TValueType::vaString, 0, 0, QStringLiteral("abc") },
        { "ANSI string", HexBytes("06 02 E9 80"), TValueType::vaString, 0, 0, QStringLiteral("\u00E9\u20AC") },
        { "identifier", HexBytes("07") + Short("clBlack"), TValueType::vaIdent, 0, 0, QStringLiteral("clBlack") },
        { "long string", HexBytes("0C 02 00 00 00 E9 41"), TValueType::vaLString, 0, 0, QStringLiteral("\u00E9A") },
        { "UTF-8 string", HexBytes("14 05 00 00 00 63 61 66 C3 A9"), TValueType::vaUTF8String, 0, 0,
          QStringLiteral("caf\u00E9") },
        { "wide string", HexBytes("12 02 00 00 00 3A 26 41 00"), TValueType::vaWString, 0, 0,
          QStringLiteral("\u263AA") },
        { "empty wide string", HexBytes("12 00 00 00 00"), TValueType::vaWString, 0, 0, QString() },
    };
    for (const TScalarCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TComponentReader reader(test.Bytes);
        const TPropertyValue value = reader.ReadValue();
        EXPECT_EQ(value.Type, test.Type);
        EXPECT_EQ(value.Integer, test.Integer);
        EXPECT_DOUBLE_EQ(value.Float, test.Float);
        EXPECT_EQ(value.Text, test.Text);
        // Each value must consume its whole input, so a reader that takes too few or too many
        // bytes fails here.
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST_F(ComponentStream, ReadsExtendedSpecialValues)
{
    // Extended values are 10 bytes. All zeros read as 0, an exponent with every bit set and only
    // the top mantissa bit gives infinity, and further mantissa bits make it NaN.
    EXPECT_EQ(TComponentReader(HexBytes("05 00 00 00 00 00 00 00 00 00 00")).ReadValue().Float, 0.0);
    EXPECT_TRUE(std::isinf(TComponentReader(HexBytes("05 00 00 00 00 00 00 00 80 FF 7F")).ReadValue().Float));
    EXPECT_TRUE(std::isnan(TComponentReader(HexBytes("05 01 00 00 00 00 00 00 C0 FF 7F")).ReadValue().Float));
}

TEST_F(ComponentStream, ReadsBinarySetsListsAndCollections)
{
    // Binary data has a 4-byte length before its bytes.
    TComponentReader binary(HexBytes("0A 03 00 00 00 01 02 03"));
    EXPECT_EQ(binary.ReadValue().Binary, HexBytes("01 02 03"));

    // A set is a run of short strings closed by an empty one, the final 00.
    TComponentReader set(HexBytes("0B") + Short("fsBold") + Short("fsItalic") + HexBytes("00"));
    EXPECT_EQ(set.ReadValue().Set, QStringList({ QStringLiteral("fsBold"), QStringLiteral("fsItalic") }));

    // A list opens with 01 and closes with 00; this one holds int8 1, the string x, and a nested
    // list holding true.
    TComponentReader list(HexBytes("01 02 01 06") + Short("x") + HexBytes("01 09 00 00"));
    const TPropertyValue listValue = list.ReadValue();
    ASSERT_EQ(listValue.List.size(), 3u);
    EXPECT_EQ(listValue.List[0].Integer, 1);
    EXPECT_EQ(listValue.List[1].Text, QStringLiteral("x"));
    ASSERT_EQ(listValue.List[2].List.size(), 1u);
    EXPECT_EQ(listValue.List[2].List[0].Type, TValueType::vaTrue);
    EXPECT_TRUE(list.AtEnd());

    // The second item carries its order before its properties.
    TComponentReader collection(HexBytes("0E 01") + Short("Size") + HexBytes("02 0A 00 02 07 01") + Short("Name")
                                + HexBytes("06") + Short("b") + HexBytes("00 01 00 00"));
    // Traced: item one is 01, Size as int8 10, then 00. Item two has its order 02 07 (int8 7)
    // before its 01, then Name as the string b, then 00. Item three is an empty 01 00, and the
    // last 00 closes the collection.
    const TPropertyValue items = collection.ReadValue();
    ASSERT_EQ(items.Collection.size(), 3u);
    ASSERT_EQ(items.Collection[0].size(), 1u);
    EXPECT_EQ(items.Collection[0][0].Name, QStringLiteral("Size"));
    EXPECT_EQ(items.Collection[0][0].Value.Integer, 10);
    EXPECT_EQ(items.Collection[1][0].Value.Text, QStringLiteral("b"));
    EXPECT_TRUE(items.Collection[2].empty());
    EXPECT_TRUE(collection.AtEnd());
}

TEST_F(ComponentStream, ReadsPropertyBlocksAndComponents)
{
    const QByteArray block = Text("TPF0") + Short("Size") + HexBytes("02 0C") + Short("Border.Color") + HexBytes("07")
        + Short("clNone") + HexBytes("00") + Text("next");
    TComponentReader reader(block);
    reader.ReadSignature();
    const std::vector<TProperty> properties = reader.ReadPropertyList();
    ASSERT_EQ(properties.size(), 2u);
    // Dotted names such as Border.Color are kept whole, and FindProperty gives nullptr for a name
    // that is absent.
    EXPECT_EQ(FindProperty(properties, QStringLiteral("Size"))->Integer, 12);
    EXPECT_EQ(FindProperty(properties, QStringLiteral("Border.Color"))->Text, QStringLiteral("clNone"));
    EXPECT_EQ(FindProperty(properties, QStringLiteral("Missing")), nullptr);
    // The property list stops at its 00, leaving the four bytes of next unread.
    EXPECT_EQ(reader.Position(), block.size() - 4);

    // A child with filer flags (0xF2: a child position follows as an integer).
    const QByteArray component = Text("TPF0") + Short("TPanel") + Short("Panel1") + Short("Tag") + HexBytes("02 07 00")
        + HexBytes("F2 02 03") + Short("TButton") + Short("OK") + HexBytes("00 00") + HexBytes("00");
    TComponentReader objects(component);
    objects.ReadSignature();
    // Traced: TPanel Panel1 has the property Tag as int8 7, and 00 ends its properties. The child
    // follows with its flags and position, then TButton OK with 00 for properties and 00 for
    // children. The final 00 ends the panel's children.
    const TComponentObject object = objects.ReadComponent();
    EXPECT_EQ(object.ClassName, QStringLiteral("TPanel"));
    EXPECT_EQ(object.Name, QStringLiteral("Panel1"));
    ASSERT_EQ(object.Properties.size(), 1u);
    ASSERT_EQ(object.Children.size(), 1u);
    EXPECT_EQ(object.Children[0].ClassName, QStringLiteral("TButton"));
    EXPECT_EQ(object.Children[0].Name, QStringLiteral("OK"));
    EXPECT_TRUE(objects.AtEnd());
}

TEST_F(ComponentStream, WritesGoldenBytes)
{
    struct TCase
    {
        const char* Name;
        TPropertyValue Value;
        QByteArray Bytes;
    };
    TPropertyValue list;
    list.Type = TValueType::vaList;
    list.List = { TPropertyValue::FromInteger(1), TPropertyValue::FromIdent(QStringLiteral("rvcTop")) };
    TPropertyValue collection;
    collection.Type = TValueType::vaCollection;
    collection.Collection = { { { QStringLiteral("A"), TPropertyValue::FromBoolean(true) } }, {} };
    TPropertyValue wide;
    wide.Type = TValueType::vaWString;
    wide.Text = QStringLiteral("\u263AA");
    TPropertyValue single;
    single.Type = TValueType::vaSingle;
    single.Float = 1.5;
    // The writer picks the smallest integer form that holds the value: -2 fits int8, 300 needs
    // int16, -16777200 needs int32 and 2^40 needs int64. A vaSingle value is written as a double.
    // ASCII text becomes a short string, and other text becomes UTF-8 with a 4-byte length, which
    // is 5 for café.
    const TCase cases[] = {
        { "int8", TPropertyValue::FromInteger(-2), HexBytes("02 FE") },
        { "int16", TPropertyValue::FromInteger(300), HexBytes("03 2C 01") },
        { "int32", TPropertyValue::FromInteger(-16777200), HexBytes("04 10 00 00 FF") },
        { "int64", TPropertyValue::FromInteger(int64_t(1) << 40), HexBytes("13 00 00 00 00 00 01 00 00") },
        { "Booleans", TPropertyValue::FromBoolean(false), HexBytes("08") },
        { "double", TPropertyValue::FromDouble(1.5), HexBytes("15 00 00 00 00 00 00 F8 3F") },
        { "single as double", single, HexBytes("15 00 00 00 00 00 00 F8 3F") },
        { "ASCII string", TPropertyValue::FromString(QStringLiteral("abc")), HexBytes("06 03 61 62 63") },
        { "other string", TPropertyValue::FromString(QStringLiteral("caf\u00E9")),
          HexBytes("14 05 00 00 00 63 61 66 C3 A9") },
        { "identifier", TPropertyValue::FromIdent(QStringLiteral("clRed")), HexBytes("07 05") + "clRed" },
        { "set", TPropertyValue::FromSet({ QStringLiteral("fsBold") }), HexBytes("0B 06") + "fsBold" + HexBytes("00") },
        { "binary", TPropertyValue::FromBinary(HexBytes("AA BB")), HexBytes("0A 02 00 00 00 AA BB") },
        { "wide string", wide, HexBytes("12 02 00 00 00 3A 26 41 00") },
        { "list", list, HexBytes("01 02 01 07 06") + "rvcTop" + HexBytes("00") },
        { "collection", collection, HexBytes("0E 01 01 41 09 00 01 00 00") },
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TComponentWriter writer;
        writer.WriteValue(test.Value);
        EXPECT_EQ(writer.Bytes(), test.Bytes);
    }

    TComponentWriter writer;
    writer.WriteSignature();
    // An empty name is written as a zero length byte. Then 21 is written as int8 hex 15, 00 ends
    // the properties and 00 ends the children.
    writer.WriteComponent({ QStringLiteral("TD"), QString(), { { QStringLiteral("C.BestWidth"),
                                                                  TPropertyValue::FromInteger(21) } },
                            {} });
    EXPECT_EQ(writer.Bytes(), Text("TPF0") + Short("TD") + HexBytes("00") + Short("C.BestWidth") + HexBytes("02 15 00 00"));
}

TEST_F(ComponentStream, HostileInputRaisesReadErrors)
{
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
    };
    // Each case is cut short, uses an unknown type byte, gives a length beyond the data or below
    // zero, lacks an end marker, or nests 40 levels deep. Every one must raise EReadError rather
    // than return a value.
    const TCase cases[] = {
        { "empty", QByteArray() },
        { "unknown value type", HexBytes("16") },
        { "int32 cut short", HexBytes("04 01 02") },
        { "string longer than the data", HexBytes("06 05 61 62") },
        { "huge binary", HexBytes("0A FF FF FF 7F 00") },
        { "negative binary length", HexBytes("0A FF FF FF FF 00") },
        { "huge long string", HexBytes("0C 00 00 00 40 41") },
        { "huge UTF-8 string", HexBytes("14 FF FF FF 7F 41") },
        { "huge wide string", HexBytes("12 00 00 00 40 41 00") },
        { "negative wide string", HexBytes("12 FE FF FF FF") },
        { "set without its end", HexBytes("0B 06") + "fsBold" },
        { "list without its end", HexBytes("01 02 01") },
        { "collection item that is no list", HexBytes("0E 06 01 61 00") },
        { "collection without its end", HexBytes("0E 01") + Short("A") + HexBytes("09 00") },
        { "lists nested too deep", QByteArray(40, '\x01') + QByteArray(40, '\0') },
        { "collections nested too deep", [] {
              // Each level is a collection whose single item has a property named C, and that
              // property's value is the next level.
              QByteArray bytes;
              for (int i = 0; i < 40; ++i)
                  bytes += HexBytes("0E 01 01") + "C";
              return bytes + QByteArray(1 + 40 * 3, '\0');
          }() },
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TComponentReader reader(test.Bytes);
        EXPECT_THROW(reader.ReadValue(), EReadError);
    }

    // The signature must match TPF0 exactly; a 3-byte input fails with the message Invalid stream
    // format.
    EXPECT_THROW(TComponentReader(Text("TPF1")).ReadSignature(), EReadError);
    try {
        TComponentReader(Text("TPF")).ReadSignature();
        ADD_FAILURE();
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid stream format"));
    }
    // ReadInteger refuses a value whose type byte marks a string.
    EXPECT_THROW(TComponentReader(HexBytes("06 01 61")).ReadInteger(), EReadError);

    // Forty nested components, each a TPanel with an empty name and no properties, exceed the
    // nesting limit.
    QByteArray deep;
    for (int i = 0; i < 40; ++i)
        deep += Short("TPanel") + Short("") + HexBytes("00");
    deep += QByteArray(41, '\0');
    EXPECT_THROW(TComponentReader(deep).ReadComponent(), EReadError);
}

TEST_F(ComponentStream, NestingUpToTheLimitReads)
{
    // Thirty nested lists stay within the limit; since 40 is rejected above, the limit lies
    // between the two.
    const QByteArray lists = QByteArray(30, '\x01') + QByteArray(30, '\0');
    TComponentReader reader(lists);
    EXPECT_EQ(reader.ReadValue().List.size(), 1u);
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(ComponentStream, EveryTruncationOfAValidStreamRaises)
{
    TComponentWriter writer;
    writer.WriteSignature();
    TPropertyValue list;
    list.Type = TValueType::vaList;
    list.List = { TPropertyValue::FromString(QStringLiteral("caf\u00E9")), TPropertyValue::FromBinary("xyz") };
    TPropertyValue collection;
    collection.Type = TValueType::vaCollection;
    collection.Collection = { { { QStringLiteral("L"), list } } };
    // The component mixes a negative int32, a collection holding a list of UTF-8 text and binary,
    // a set and one named child, so the cuts below fall inside many kinds of value.
    writer.WriteComponent({ QStringLiteral("TRVTableSW"), QString(),
                            { { QStringLiteral("T.Color"), TPropertyValue::FromInteger(-16777211) },
                              { QStringLiteral("Items"), collection },
                              { QStringLiteral("Set"), TPropertyValue::FromSet({ QStringLiteral("a") }) } },
                            { { QStringLiteral("TD"), QStringLiteral("x"), {}, {} } } });
    const QByteArray full = writer.Bytes();
    {
        // The full stream first reads completely, so any failure in the loop comes from the cut.
        TComponentReader reader(full);
        reader.ReadSignature();
        EXPECT_EQ(reader.ReadComponent().Children.size(), 1u);
        EXPECT_TRUE(reader.AtEnd());
    }
    // Every prefix shorter than the full stream, down to zero bytes, must raise EReadError, so
    // running out of data is never taken as an end marker.
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        TComponentReader reader(full.left(cut));
        EXPECT_THROW(
            {
                reader.ReadSignature();
                reader.ReadComponent();
            },
            EReadError);
    }
}

} // namespace
