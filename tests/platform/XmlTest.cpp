/*
 * Checks the XML layer from single value texts up to whole documents. Two small record types list
 * their members through a Fields visitor, and WriteDocument and ReadDocument are run on them, so
 * the tests cover text, numbers, enums, bytes, nested records and lists together. The value tests
 * call the formatters and parsers directly, and the writer test fixes the exact layout. The reader
 * tests accept other layouts of the same data and refuse a document as a whole when some part of
 * it is wrong.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

#include "platform/serial/Xml.h"

using namespace platform::xml;

namespace {

enum class Shade { Light, Dark };
constexpr auto EnumMembers(Shade) {
    using M = platform::serial::EnumMember<Shade>;
    return std::array{M{Shade::Light, "Light"}, M{Shade::Dark, "Dark"}};
}

struct Inner {
    static constexpr std::string_view kXmlName = "Inner";
    int32_t n = 0;
    bool operator==(const Inner&) const = default;
    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("n", self.n);
    }
};

struct Sample {
    static constexpr std::string_view kXmlName = "Sample";
    // Null and empty differ: null is left out of the written document, while an empty text element
    // reads as an empty string.
    std::optional<std::string> text;
    // Not zero, so a missing element can be told from one read as 0.
    int32_t number = 5;
    float value = 0;
    Shade shade = Shade::Light;
    std::optional<Bytes> bytes;
    Inner one;
    std::vector<Inner> items;
    std::vector<std::string> words;
    bool operator==(const Sample&) const = default;
    // The order here is the order in which the writer puts out the elements; the reader takes them
    // in other orders too.
    template <typename Self, typename Visit>
    static void Fields(Self& self, Visit&& field) {
        field("text", self.text);
        field("number", self.number);
        field("value", self.value);
        field("shade", self.shade);
        field("bytes", self.bytes);
        field("one", self.one);
        field("items", self.items);
        field("words", self.words);
    }
};

std::string Doc(std::string_view body) { return "<?xml version=\"1.0\"?>\n<Sample>" + std::string(body) + "</Sample>"; }

TEST(XmlValueForms, FloatsUseTheShortestRoundTripText) {
    // The text holds the fewest digits that read back to the same float. The float nearest to
    // 123456789 is 123456792, but the digits 12345679 already find it, so a zero fills the last
    // place. The cases also fix where the exponent form starts: 0.0001 and 123456790 are plain,
    // 1E-05 and 1E+09 are not.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {1e-7f, "1E-07"},
        {3.4028235e38f, "3.4028235E+38"},
        {-3.4028235e38f, "-3.4028235E+38"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f / 3.0f, "0.33333334"},
        {16777216.0f, "16777216"},
        {123456789.0f, "123456790"},
        {1e9f, "1E+09"},
        {1e10f, "1E+10"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {-2.5f, "-2.5"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {123456.7f, "123456.7"},
        {std::numeric_limits<float>::infinity(), "INF"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.value), c.text);
        float back = ParseFloat(c.text, "f");
        // NaN equals nothing, so it is tested with isnan. The rest compare by bits, since == would
        // take -0 for 0.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(c.value)) << c.text;
    }
}

TEST(XmlValueForms, ShortDecimalsReadAsTheStandardLibraryReadsThem) {
    // Every short decimal, as beats hold them, against the library's correctly rounded reading.
    std::mt19937 random(11);
    for (int i = 0; i < 200000; ++i) {
        int digits = 1 + int(random() % 8);
        // A point of 0 or equal to digits gives no point in the text: the digits 1, 2, 3 with
        // point 1 give 1.23, with point 0 or 3 they give 123.
        int point = int(random() % (digits + 1));
        std::string text = random() % 3 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0) text += '.';
            text += char('0' + random() % 10);
        }
        float expected = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
        // Checks the reference reading first; a failed or partial from_chars would make the
        // comparison worthless.
        ASSERT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
        ASSERT_EQ(std::bit_cast<uint32_t>(ParseFloat(text, "f")), std::bit_cast<uint32_t>(expected)) << text;
    }
    for (int32_t n : {0, 7, -7, 123456789, -12345678, 99999999}) EXPECT_EQ(ParseInt32(std::to_string(n), "i"), n);
}

TEST(XmlValueForms, ReadersAcceptTheSerializersTextsAndNothingElse) {
    struct FloatCase {
        const char* text;
        float value;
    } floats[] = {
        {" 1.5\n", 1.5f}, {"+2", 2.0f},
        {".5", 0.5f},     {"5.", 5.0f},
        {"1e-07", 1e-7f}, {"3.40282347E+38", 3.4028235e38f},
        {"1e-50", 0.0f},  {"Infinity", std::numeric_limits<float>::infinity()},
    };
    // Too small is not an error but too large is: 1e-50 reads as 0, while 1e39 is refused below.
    // Infinity is taken beside INF, but inf is not.
    for (const auto& c : floats) EXPECT_EQ(ParseFloat(c.text, "f"), c.value) << c.text;
    for (const char* bad : {"", " ", "abc", "1,5", "inf", "nan", "1.5x", "0x10", "1e39", "--1", "+-1", "++1", "1 2"})
        EXPECT_THROW(ParseFloat(bad, "f"), XmlError) << bad;

    EXPECT_EQ(ParseInt32(" 42 ", "i"), 42);
    EXPECT_EQ(ParseInt32("+7", "i"), 7);
    // The magnitude 2147483648 does not fit a positive int32_t, so the sign has to count in the
    // range check; without the minus the same digits are refused.
    EXPECT_EQ(ParseInt32("-2147483648", "i"), std::numeric_limits<int32_t>::min());
    for (const char* bad : {"", "2147483648", "4.0", "0x1", "1e3", "- 1", "++1", "+-1"})
        EXPECT_THROW(ParseInt32(bad, "i"), XmlError) << bad;

    EXPECT_TRUE(ParseBool(" true ", "b"));
    EXPECT_TRUE(ParseBool("1", "b"));
    EXPECT_FALSE(ParseBool("false", "b"));
    EXPECT_FALSE(ParseBool("0", "b"));
    for (const char* bad : {"True", "yes", "", "2"}) EXPECT_THROW(ParseBool(bad, "b"), XmlError) << bad;
}

TEST(XmlValueForms, Base64RoundTripsAndRefusesBrokenText) {
    // Lengths 0 to 6 meet each remainder of a division by three, and so texts with no, one and two
    // equal signs at the end. The bytes start at 250 and reach 255, so their high bits are set.
    for (std::size_t n = 0; n < 7; ++n) {
        Bytes bytes;
        for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(250 + i));
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes), "b"), bytes);
    }
    for (std::size_t n : {15u, 16u, 47u, 48u, 100u, 1000u, 4099u}) {  // whole blocks and their tails
        Bytes bytes(n);
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 97 + n);
        std::string text = EncodeBase64(bytes);
        EXPECT_EQ(DecodeBase64(text, "b"), bytes) << n;
        // Breaks the text into lines of 76 characters. The step is 77 because each inserted
        // newline moves the rest along by one.
        for (std::size_t at = 76; at < text.size(); at += 77) text.insert(at, "\n");
        EXPECT_EQ(DecodeBase64(text, "b"), bytes) << n << " in lines";
        text[text.size() / 2] = '*';
        EXPECT_THROW(DecodeBase64(text, "b"), XmlError) << n;
    }
    EXPECT_EQ(EncodeBase64(Bytes{'M', 'a'}), "TWE=");
    EXPECT_EQ(DecodeBase64("TW\nFu\r\n IA==", "b"), (Bytes{'M', 'a', 'n', ' '}));
    for (const char* bad : {"TWE", "T=WE", "TWE==", "TW*=", "TWE=TWE="})
        EXPECT_THROW(DecodeBase64(bad, "b"), XmlError) << bad;
}

TEST(XmlWriter, WritesTheSerializersLayout) {
    Sample s;
    // The carriage return must come out as a character reference, because an XML reader turns a
    // raw CR LF into a single LF and would lose it.
    s.text = "a & <b> \r\n";
    s.bytes = Bytes{};
    s.items = {Inner{1}, Inner{2}};
    s.shade = Shade::Dark;
    EXPECT_EQ(WriteDocument(s),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<Sample xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
              "  <text>a &amp; &lt;b&gt; &#xD;\n</text>\n"
              "  <number>5</number>\n"
              "  <value>0</value>\n"
              "  <shade>Dark</shade>\n"
              "  <bytes />\n"
              "  <one>\n"
              "    <n>0</n>\n"
              "  </one>\n"
              "  <items>\n"
              "    <Inner>\n"
              "      <n>1</n>\n"
              "    </Inner>\n"
              "    <Inner>\n"
              "      <n>2</n>\n"
              "    </Inner>\n"
              "  </items>\n"
              "  <words />\n"
              "</Sample>");
    s.text.reset();
    s.bytes.reset();
    std::string text = WriteDocument(s);
    EXPECT_EQ(text.find("<text"), std::string::npos);  // null is left out
    EXPECT_EQ(text.find("<bytes"), std::string::npos);
    EXPECT_EQ(ReadDocument<Sample>(text), s);
}

TEST(XmlReader, AcceptsAnyOrderUnknownElementsAndAnyWellFormedLayout) {
    Sample expected;
    expected.text = "hi there";
    expected.number = -3;
    expected.shade = Shade::Dark;
    expected.items = {Inner{7}, Inner{8}};
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"reversed order, unknown elements",
         Doc("<items><Inner><n>7</n></Inner><Other/><Inner><n>8</n><extra><deep/></extra></Inner></items>"
             "<unknown><text>no</text></unknown><shade>Dark</shade><number>-3</number><text>hi there</text>")},
        {"comments, CDATA and one line",
         Doc("<!-- c --><text>hi<!-- c --><![CDATA[ there]]></text><number> -3 </number><shade>Dark</shade>"
             "<items><Inner><n>7</n></Inner></items><items><Inner><n>8</n></Inner></items>")},
        {"a BOM and CRLF",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Sample>\r\n<text>hi "
         "there</text>\r\n<number>-3</number>"
         "<shade>Dark</shade><items><Inner><n>7</n></Inner><Inner><n>8</n></Inner></items></Sample>\r\n"},
        {"the first of a repeated value, foreign namespace skipped",
         Doc("<text>hi there</text><text>second</text><number xmlns=\"urn:other\">9</number><number>-3</number>"
             "<shade>Dark</shade><items><Inner><n>7</n></Inner><Inner><n>8</n></Inner></items>")},
    };
    // Repeats are treated by kind: two items elements add up to one list, while the first text
    // wins over the second. The number in the foreign namespace does not count as a first one, so
    // -3 is taken.
    for (const auto& c : cases) EXPECT_EQ(ReadDocument<Sample>(c.text), expected) << c.what;

    // UTF-16 with a BOM, as .NET writes with Encoding.Unicode.
    std::string utf8 = Doc("<text>Ünï</text>");
    std::string utf16 = "\xFF\xFE";
    // ASCII needs just a zero byte after each character, as the BOM FF FE means low byte first.
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"utf-16\"?><Sample><text>")) utf16 += {c, '\0'};
    // The length is given because the literal holds zero bytes: DC 00, 6E 00 and EF 00 are the
    // three letters.
    utf16 += std::string("\xDC\0n\0\xEF\0", 6);
    for (char c : std::string("</text></Sample>")) utf16 += {c, '\0'};
    EXPECT_EQ(ReadDocument<Sample>(utf16).text, "Ünï");
}

TEST(XmlReader, DecodesReferencesLineEndsAndDeclarations) {
    // Raw line ends, CR LF as well as a lone CR, become one LF, but a CR given as a character
    // reference stays a CR. The second case has all three in one text. Inside CDATA references are
    // plain text, yet the line end after it is still converted.
    struct Case {
        std::string body;
        std::string text;
    } cases[] = {
        {"<text>&lt;&#x41;&#66;&quot;&apos;&amp;&gt;</text>", "<AB\"'&>"},
        {"<text>a\r\nb\rc&#xD;</text>", "a\nb\nc\r"},
        {"<text>&#x1F3B5;&#233;</text>", "\U0001F3B5\u00E9"},
        {"<text><![CDATA[<not> &amp;]]>\r\n</text>", "<not> &amp;\n"},
        {"<?pi data?><text a='1' b = \"2\" >x<?pi?>y</text>", "xy"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDocument<Sample>(Doc(c.body)).text, c.text) << c.body;
    EXPECT_EQ(ReadDocument<Sample>("<!DOCTYPE Sample [ <!ENTITY e \"x\"> ]><Sample><text>t</text></Sample>").text, "t");
}

TEST(XmlReader, MissingElementsKeepTheirConstructedValues) {
    Sample read = ReadDocument<Sample>(Doc("<text />"));
    EXPECT_EQ(read.text, "");                                                 // empty, not null
    EXPECT_EQ(ReadDocument<Sample>(Doc("<text> &#x20;\n</text>")).text, "");  // as .NET reads white space alone
    EXPECT_EQ(ReadDocument<Sample>(Doc("<text> a </text>")).text, " a ");
    EXPECT_EQ(read.number, 5);
    EXPECT_FALSE(read.bytes.has_value());
    EXPECT_TRUE(read.items.empty());
}

TEST(XmlReader, FailsAsAWholeOnBrokenDocumentsAndBadValues) {
    // Names count by case and namespace, and what follows the root is checked too. The zero byte
    // in the text case survives through the explicit length 16. The UTF-16 entry has no length, so
    // it stops at its zero byte: three bytes, with half a character at the end.
    const std::string bad[] = {
        "",
        "<Sample>",
        "<?xml version=\"1.0\"?><Sample><text>a</Sample>",
        "<Other/>",
        "<sample/>",
        "<Sample xmlns=\"urn:other\"/>",
        "<Sample/><Sample/>",
        Doc("<number>five</number>"),
        Doc("<value>1,5</value>"),
        Doc("<shade>dark</shade>"),
        Doc("<shade> Dark</shade>"),
        Doc("<text>a<b/></text>"),
        Doc("<bytes>@@@@</bytes>"),
        Doc("<items><Inner><n>x</n></Inner></items>"),
        Doc("<one><n>1.5</n></one>"),
        Doc("<text>a&#0;b</text>"),
        Doc(std::string("<text>a\0b</text>", 16)),
        Doc("<text>&unknown;</text>"),
        Doc("<text>&#xD800;</text>"),
        Doc("<text>&#x110000;</text>"),
        Doc("<text>a & b</text>"),
        Doc("<text>a</txt>"),
        Doc("<text a=b>x</text>"),
        Doc("<text a=\"<\">x</text>"),
        Doc("<!DOCTYPE x><text/>"),
        Doc("<![CDATA[x]]"),
        "\xFF\xFE<\0",
        "<Sample><!-- open",
        // What lies between and after the fields is checked as well as the fields themselves.
        Doc("<number>1</number>&bogus;<shade>Dark</shade>"),
        Doc("<one><n>1</n>a & b</one>"),
        Doc("<unknown><deep>x</deeper></unknown>"),
        Doc("<items><Inner><n>1</n></Inner><Other>&#0;</Other></items>"),
        Doc("<text>a</text>") + "<!-- after -->x",
        Doc("<text>a</text>") + "<?pi?><Sample/>",
    };
    for (const auto& text : bad) EXPECT_THROW(ReadDocument<Sample>(text), XmlError) << text;
}

TEST(XmlReader, UnknownElementsNestedDeeplyAreSkippedWithoutRecursion) {
    // Deep enough that one call frame per level would likely run out of stack. The fields on
    // either side show that the reader finds its place again after the skip.
    constexpr int kDepth = 200000;
    std::string body;
    for (int i = 0; i < kDepth; ++i) body += "<u>";
    for (int i = 0; i < kDepth; ++i) body += "</u>";
    Sample read = ReadDocument<Sample>(Doc("<number>7</number>" + body + "<text>after</text>"));
    EXPECT_EQ(read.number, 7);
    EXPECT_EQ(read.text, "after");
    // Drops the last closing tag, four characters, so one element is still open when the root's
    // end tag comes.
    body.resize(body.size() - 4);
    EXPECT_THROW(ReadDocument<Sample>(Doc(body)), XmlError);
}

}  // namespace
