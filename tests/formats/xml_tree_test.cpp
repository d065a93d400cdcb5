/*
 * Tests xml_tree, which parses a text into nodes that know their name, attributes, text and byte
 * offset, and which throws xml_parse_error with an offset and a message when the text is not well
 * formed. One test walks a document by child, sibling and parent links, one checks a table of
 * faults, and one checks the limit on nesting that is passed to parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/formats/xml_tree.h"

namespace zarn::ink::host {
namespace {

TEST(xml_tree, readsElementsAttributesAndTextInDocumentOrder) {
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE ink [ <!ENTITY pen "a > b"> ]>
<!-- before -->
<inkml:ink xmlns:inkml="http://www.w3.org/2003/InkML">
  <trace id='t1' brushRef="#b">10 0, 9 14</trace>
  <empty/>
  <mixed>a<![CDATA[ <1 & 2> ]]>b<?skip me?><!-- c --></mixed>
  <refs title="&lt;&amp;&gt;&apos;&quot;&#65;&#x42;&#x1F600;&nbsp;&#xD800;&bogus"
        wide="a&#9;b	c
d">&lt;x&gt;</refs>
</inkml:ink>
<!-- after -->
)";
    const xml_tree tree = xml_tree::parse(text, 8);
    // The root is the element itself: the XML declaration, the DOCTYPE and the comments around it
    // give no nodes.
    const xml_node root = tree.root();
    EXPECT_EQ(root.name(), "inkml:ink");
    EXPECT_EQ(root.localName(), "ink");
    EXPECT_EQ(root.attribute("xmlns:inkml"), "http://www.w3.org/2003/InkML");
    // An offset counts bytes from the start of the text; that of an element is the place of its
    // opening '<'.
    EXPECT_EQ(text.substr(root.offset(), 10), "<inkml:ink");
    std::vector<std::string> names;
    for (xml_node child : root.children()) {
        EXPECT_TRUE(child.isElement());  // white space between elements is no text node
        EXPECT_EQ(child.parent(), root);
        names.emplace_back(child.name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"trace", "empty", "mixed", "refs"}));

    const xml_node trace = root.firstChild();
    EXPECT_EQ(trace.attribute("id"), "t1");
    EXPECT_EQ(trace.attribute("brushRef"), "#b");
    EXPECT_TRUE(trace.hasAttribute("id"));
    EXPECT_FALSE(trace.hasAttribute("ID"));
    // A missing attribute reads as empty text, so only hasAttribute tells it from one that is
    // present and empty.
    EXPECT_EQ(trace.attribute("missing"), "");
    EXPECT_EQ(trace.childText(), "10 0, 9 14");
    EXPECT_EQ(trace.firstChild().isText(), true);
    EXPECT_EQ(text.substr(trace.firstChild().offset(), 4), "10 0");

    const xml_node empty = trace.nextSibling();
    // Walking past the last node gives a node that tests as false, which is how loops over
    // children and siblings end.
    EXPECT_FALSE(empty.firstChild());
    EXPECT_EQ(empty.childText(), "");

    const xml_node mixed = empty.nextSibling();
    EXPECT_EQ(mixed.childText(), "a <1 & 2> b");  // CDATA as written, the rest decoded

    const xml_node refs = mixed.nextSibling();
    // The five predefined names and the valid character numbers are decoded, with &#x1F600;
    // becoming four bytes of UTF-8. An unknown name, a surrogate number and a reference without
    // its semicolon stay as written.
    EXPECT_EQ(refs.attribute("title"), "<&>'\"AB\xF0\x9F\x98\x80&nbsp;&#xD800;&bogus");
    EXPECT_EQ(refs.attribute("wide"), "a\tb c d");  // a reference keeps its tab
    EXPECT_EQ(refs.childText(), "<x>");
    EXPECT_FALSE(refs.nextSibling());
    EXPECT_FALSE(root.parent());
}

TEST(xml_tree, refusesWhatIsNotWellFormedAndSaysWhere) {
    struct fault {
        const char* text;
        std::size_t offset;
        const char* message;
    };
    // The offset is that of the unexpected character, or the start of whatever is left open. In
    // the fourth row, the innermost open element is named, <b> at byte 4, and not <a>; in the
    // fifth, 12 is the place of the opening quote.
    const fault faults[] = {
        {"", 0, "no element in the text"},
        {"  text", 2, "expected an element, found 't'"},
        {"<a><b></a>", 6, "</a> where </b> was expected"},
        {"<a>\n<b>", 4, "<b> is not closed"},
        {"<a x='1' x2=\"2>", 12, "an attribute's value is not closed"},
        {"<a x=1/>", 5, "expected a quoted value for the attribute x"},
        {"<a x/>", 4, "expected '=' after the attribute x"},
        {"<a x='<'/>", 6, "'<' inside an attribute's value"},
        {"<a x='1'y='2'/>", 8, "expected white space, '>' or '/>' in a tag, found 'y'"},
        {"<a/><b/>", 4, "expected the end of the text after the root element, found '<'"},
        {"<a/>text", 4, "expected the end of the text after the root element, found 't'"},
        {"<a><!-- open</a>", 3, "a comment is not closed"},
        {"<a><![CDATA[x</a>", 3, "a CDATA section is not closed"},
        {"<a><!DOCTYPE b></a>", 3, "a declaration inside an element"},
        {"<a></ a>", 5, "expected an element's name, found ' '"},
        {"<>", 1, "expected an element's name, found '>'"},
        {"<a", 0, "<a> is not closed"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.text);
        try {
            xml_tree::parse(f.text, 8);
            ADD_FAILURE() << "accepted";
        } catch (const xml_parse_error& error) {
            EXPECT_EQ(error.offset(), f.offset);
            EXPECT_EQ(std::string(error.what()), f.message);
        }
    }
}

TEST(xml_tree, nestingIsBoundedAndWalkedWithoutRecursion) {
    std::string deep;
    for (int i = 0; i < 8; ++i) {
        deep += "<g>";
    }
    std::string closed = deep;
    for (int i = 0; i < 8; ++i) {
        closed += "</g>";
    }
    // The limit is inclusive: eight levels pass at a limit of 8, and the ninth, added by the
    // wrapping below, is refused.
    EXPECT_NO_THROW(xml_tree::parse(closed, 8));
    EXPECT_THROW(xml_tree::parse("<g>" + closed + "</g>", 8), xml_parse_error);
    // Far deeper than any stack would take by recursion: refused at the limit, quickly.
    std::string abyss;
    for (int i = 0; i < 1000000; ++i) {
        abyss += "<g>";
    }
    EXPECT_THROW(xml_tree::parse(abyss, 1024), xml_parse_error);
}

}  // namespace
}  // namespace zarn::ink::host
