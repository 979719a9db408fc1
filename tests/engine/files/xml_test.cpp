#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/files/xmlnode.h"
#include "tests/engine/files/filestest.h"

namespace {

// A compact picture of a tree: name[attr=value,attr:unquoted]{text}(children).
std::string Shape(TXmlNode* node)
{
    std::string out = node->GetName().CStr();
    node->ResetAttributeIterator();
    TString name, value;
    std::string attributes;
    while (node->NextAttribute(name, value)) {
        bool quoted = false;
        std::string sep = attributes.empty() ? "" : ",";
        node->GetAttribute(name.CStr(), &quoted);
        attributes += sep + name.CStr() + (quoted ? "=" : ":") + value.CStr();
    }
    if (!attributes.empty())
        out += "[" + attributes + "]";
    if (node->GetText().Length())
        out += std::string("{") + node->GetText().CStr() + "}";
    node->ResetChildIterator();
    TXmlNode* child;
    std::string children;
    while (node->NextChild(name, child))
        children += (children.empty() ? "" : " ") + Shape(child);
    if (!children.empty())
        out += "(" + children + ")";
    return out;
}

std::string ShapeOf(const std::string& text)
{
    TXmlNode document;
    document.ParseString(text.c_str());
    return Shape(&document);
}

std::string Zxml(const std::string& text, uint32_t* packedOverride = nullptr, uint32_t* inflatedOverride = nullptr)
{
    uLongf packedLength = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> packed(packedLength);
    compress(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
    std::string out = "ZXML";
    for (uint32_t value : {packedOverride ? *packedOverride : static_cast<uint32_t>(packedLength),
             inflatedOverride ? *inflatedOverride : static_cast<uint32_t>(text.size())})
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out + std::string(reinterpret_cast<const char*>(packed.data()), packedLength);
}

std::string ShapeOfZxml(const std::string& container)
{
    TXmlNode document;
    document.ParseZxml(container.data(), static_cast<int>(container.size()));
    return Shape(&document);
}

TEST(XmlReader, BuildsElementsAttributesAndText)
{
    const struct {
        const char* text;
        const char* shape;
    } cases[] = {
        {"<a x=\"1\"/><b/>", "(a[x=1] b)"},
        {"<a x=\"1\" />", "(a[x=1])"},
        {"<a x=1 y = \"two words\">t</a>", "(a[x:1,y=two words]{t})"},
        {"<a>  hello \n\n big\t\tworld  </a>", "(a{hello big world})"},
        {"<a>x=y</a>", "(a{x = y})"},
        {"<a><b></c></a><d/>", "(a(b) d)"},  // the mismatched end tag closes the inner element
        {"<?xml version=\"1.0\"?><settings/>", "(?xml[version=1.0] settings)"},
        {"<a>&lt;word&gt;</a>", "(a{<word>})"},
        {"<a>&#233;&unknown;&#x41;</a>", "(a{\xE9&unknown;&#x41;})"},
        {"<a k=\"1\" k=\"2\"/>", "(a[k=1,k=2])"},
        {"<a k=\"\"/>", "(a[k=])"},
        {"<!-- a comment > <b/>", "(!-- b)"},
        {"<!DOCTYPE x><r>&amp;lt;</r>", "(!DOCTYPE r{&lt;})"},
        {"</a><b/>", ""},  // an end tag at the top ends the document
        {"<a><b>", "(a(b))"},
        {"<a", "(a)"},
        // An empty quoted string is a token like any other: it ends neither the content nor a tag.
        {"<a>\"\"</a><b/>", "(a b)"},
        {"<a>x \"\" y</a><b/>", "(a{x  y} b)"},
        {"<a \"\" x=\"1\">t</a>", "(a[x=1]{t})"},
        {"<a><b></b = \"\"><c/></a>", "(a(b c))"},
        // A "/" or "?" decoded from an entity is not markup and closes nothing.
        {"<a x=1 &#47;><b/></a>", "(a[x:1](b))"},
        {"<a &#63;>t</a>", "(a{t})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShapeOf(c.text), c.shape) << c.text;
}

// Input that ends inside a tag or an open element builds the same tree as ever, and says so; a
// whole document, an empty one, loose text or a stray end tag at the top does not.
TEST(XmlReader, TellsWhenTheInputEndedInsideAnElement)
{
    const struct {
        const char* text;
        const char* shape;
        bool cut;
    } cases[] = {
        {"<a><b/></a>", "(a(b))", false},
        {"", "", false},
        {"  loose text ", "{loose text}", false},
        {"<?xml version=\"1.0\"?><a/><!-- done -->", "(?xml[version=1.0] a !--)", false},
        {"</a><b/>", "", false},
        {"<a><b/>", "(a(b))", true},
        {"<a><b></b", "(a(b))", true},
        {"<a x=\"1", "(a[x=1])", true},
        {"<a x=", "(a)", true},
        {"<a/><b", "(a b)", true},
        {"<a/><!-- cut", "(a !--)", true},
        {"<a>text", "(a{text})", true},
    };
    for (const auto& c : cases) {
        TXmlNode document;
        document.ParseString(c.text);
        EXPECT_EQ(Shape(&document), c.shape) << c.text;
        EXPECT_EQ(document.EndedInsideElement(), c.cut) << c.text;
    }
    TXmlNode again;
    again.ParseString("<a>");
    again.ParseString("<b/>");
    EXPECT_FALSE(again.EndedInsideElement());
}

TEST(XmlReader, LookupsFindTheFirstMatch)
{
    TXmlNode document;
    document.ParseString("<?xml version=\"1.0\"?>\n<settings a=\"1\" a=\"2\"><x/><x n=\"2\"/></settings>");
    TXmlNode* settings = document.FindChild("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(settings->GetAttribute("a").CStr(), "1");
    EXPECT_EQ(settings->GetAttribute("missing").Length(), 0);
    EXPECT_EQ(settings->FindChild("x")->GetAttribute("n").Length(), 0);
    EXPECT_EQ(document.FindChild("Settings"), nullptr);
}

TEST(XmlReader, MultiByteSequencesStayWhole)
{
    // A lead byte takes its following bytes whatever they are, so "=" inside a broken sequence is
    // not markup; a sequence cut off by the end is completed with 255.
    EXPECT_EQ(ShapeOf("<a>\xC3=b</a>"), "(a{\xC3=b})");
    EXPECT_EQ(ShapeOf("<a>caf\xC3\xA9</a>"), "(a{caf\xC3\xA9})");
    EXPECT_EQ(ShapeOf("\xE2\x82"), "{\xE2\x82\xFF}");
}

TEST(XmlReader, DeepNestingDoesNotExhaustTheStack)
{
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    TXmlNode document;
    document.ParseString(deep.c_str());
    TXmlNode* node = &document;
    int depth = 0;
    while ((node = node->FindChild("a")))
        ++depth;
    EXPECT_EQ(depth, 200000);
}

// A parse of outside input stops at the first element past its limits, however much input
// follows: the reader builds no more than the limits allow, so the work is bounded by them.
TEST(XmlReader, AParseStopsAtItsLimits)
{
    // Takes every element into itself, so each one the reader builds passes through here.
    struct TCounting : TXmlNode {
        int built = 0;
        TXmlNode* CreateChild(std::string_view) override
        {
            ++built;
            return this;
        }
    };
    std::string flat = "<r>", deep;
    for (int i = 0; i < 262000; ++i) {
        flat += "<x a=\"1\"/>";
        deep += "<x>";
    }
    const TXmlLimits limits{3, 2048};
    const struct {
        const char* what;
        std::string text;
        bool within;
        int built;
    } cases[] = {
        {"262,000 elements in one", flat, false, 2049},
        {"262,000 levels", deep, false, 4},
        {"within both", "<r><s><t/><t/></s></r>", true, 4},
    };
    for (const auto& c : cases) {
        TCounting document;
        EXPECT_EQ(document.ParseString(c.text.c_str(), static_cast<int>(c.text.size()), limits), c.within) << c.what;
        EXPECT_EQ(document.built, c.built) << c.what;
    }
}

TEST(XmlWriter, WritesTheSixLineForm)
{
    TXmlNode a("a");
    a.SetAttribute("x", "1");
    a.AddText("hi");
    a.AddChild("b");
    EXPECT_STREQ(a.ToString().CStr(), "<a\n    x=\"1\">\nhi\n    <b>\n    </b>\n</a>\n");
}

TEST(XmlWriter, RoundTripsEscapesUnquotedValuesAndUtf8)
{
    TXmlNode document;
    document.ParseString("<r v=plain w=\"caf\xC3\xA9 &amp; &lt;&quot;&apos;\">\xE2\x82\xAC</r>");
    TXmlNode* r = document.FindChild("r");
    ASSERT_NE(r, nullptr);
    TString written = r->ToString();
    EXPECT_NE(std::strstr(written.CStr(), "v=plain\n"), nullptr);
    EXPECT_NE(std::strstr(written.CStr(), "caf&#195;&#169; &amp; &lt;&quot;&apos;"), nullptr);
    EXPECT_NE(std::strstr(written.CStr(), "&#226;&#130;&#172;"), nullptr);
    TXmlNode again;
    again.ParseString(written.CStr());
    EXPECT_EQ(Shape(&again), Shape(&document));

    TString escaped;
    XmlEscape(escaped, "a<\x01");
    EXPECT_STREQ(escaped.CStr(), "a&lt;&#1;");
    XmlEscape(escaped, nullptr);
    EXPECT_EQ(escaped.Length(), 0);

    r->SetAttribute("v", "new");
    r->SetAttributeInt("n", -5);
    EXPECT_STREQ(r->GetAttribute("v").CStr(), "new");
    EXPECT_NE(std::strstr(r->ToString().CStr(), "\n    v=\"new\"\n"), nullptr);
    EXPECT_NE(std::strstr(r->ToString().CStr(), "\n    n=\"-5\">"), nullptr);
}

using XmlFilesTest = FilesTest;

TEST_F(XmlFilesTest, ZxmlContainerParsesLikeItsText)
{
    const std::string text = "<settings>\n  <setting name=\"gamename\" value=\"brasswick\"/>\n</settings>\n";
    EXPECT_EQ(ShapeOfZxml(Zxml(text)), ShapeOf(text));

    // Made by tools/zxml from the same text.
    std::filesystem::copy_file(ostrand::test::Fixture("files/settings.zxml"), mDir.Path() / "assets/settings.zxml");
    Write("assets/settings.xml", text);
    BuildAssetIndex();
    TXmlNode fromZxml, fromText;
    fromZxml.ParseFile("settings.zxml");
    fromText.ParseFile("settings.xml");
    EXPECT_EQ(Shape(&fromZxml), Shape(&fromText));
    EXPECT_EQ(Shape(&fromText), "(settings(setting[name=gamename,value=brasswick]))");

    TXmlNode missing;
    missing.ParseFile("nothing.xml");
    EXPECT_EQ(Shape(&missing), "");
}

TEST_F(XmlFilesTest, LyingZxmlContainersAreRefusedWithALogLine)
{
    const std::string text = "<a>text</a>";
    std::string good = Zxml(text);
    uint32_t tooLong = static_cast<uint32_t>(good.size());
    uint32_t huge = (64u << 20) + 1;
    uint32_t small = 3;
    std::string corrupt = good;
    corrupt[14] ^= 0x55;
    const struct {
        std::string container;
        const char* logged;
    } cases[] = {
        {Zxml(text, &tooLong), "compressed bytes but holds"},
        {Zxml(text, nullptr, &huge), "more than the"},
        {Zxml(text, nullptr, &small), "does not inflate"},
        {corrupt, "does not inflate"},
        {good.substr(0, 10), "shorter than its header"},
        {good.substr(0, good.size() - 2), "compressed bytes but holds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShapeOfZxml(c.container), "") << c.logged;
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.logged;
    }
    // The same checks hold for a container read from a file.
    Write("assets/bad.zxml", Zxml(text, &tooLong));
    BuildAssetIndex();
    TXmlNode fromFile;
    fromFile.ParseFile("bad.zxml");
    EXPECT_EQ(Shape(&fromFile), "");
}

}  // namespace
