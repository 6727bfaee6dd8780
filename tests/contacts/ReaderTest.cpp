// Reading: every error message of the reader, and how well-formed input lands in the tree.
#include "contacts/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The message is compared in full, so changing any character of a reader message, even the double
// blank in one of them, needs the same change in the rows.
struct Malformed {
    const char* input;
    const char* message;
};

// Every message the reader has, each with the smallest input that provokes it.
const Malformed kMalformed[] = {
    {"x<a/>", "Invalid Document: Unexpected text in file prolog"},
    {"\xEF\xBB\xBF \r\n<!--c-->\tz<a/>", "Invalid Document: Unexpected text in file prolog"},
    {"<?xml version=\"1.0\"><a/>", "Invalid Header: expected \"?\" but found \">\""},
    {"<?xml version=\"1.0\"?x<a/>", "Invalid Header: expected \">\" but found \"x\""},
    {"<?xml-stylesheet href=\"a.css\"><a/>", "Invalid Stylesheet: expected \"?\" but found \">\""},
    {"<?xml-stylesheet href=\"a.css\"", "Invalid Stylesheet: Unexpected end of data"},
    {"<?xml-stylesheet href=\"a.c", "Invalid Stylesheet: Unexpected end of data"},
    {"<!-- a -- b --><a/>", "Invalid Comment: \"--\" not allowed inside comments"},
    {"<a><!-- a --- --></a>", "Invalid Comment: \"--\" not allowed inside comments"},
    {"<!-- a", "Invalid Comment: Unexpected end of data"},
    {"<a><!-- a -</a>", "Invalid Comment: Unexpected end of data"},
    {"<?xml version=\"1.0\"", "Invalid Comment: Unexpected end of data"},
    {"<?xml version=\"1.0\"?", "Invalid Comment: Unexpected end of data"},
    {"<!DOCTYPE a [ <!ENTITY x 'y'> ", "Invalid Comment: Unexpected end of data"},
    {"<a><![CDATA [x]]></a>", "Invalid CDATA: expected \"[\" but found \" \""},
    {"<a><![CDATA[x]]</a>", "Invalid CDATA: Unexpected end of data"},
    {"< a/>", "Invalid XML Element: malformed tag found (no valid name)"},
    {"<a>< b/></a>", "Invalid XML Element: malformed tag found (no valid name)"},
    {"<a/x>", "Invalid XML Element: Expected end of tag but \"x\" found"},
    {"<a><b / ></a>", "Invalid XML Element: Expected end of tag but \" \" found"},
    {"<name>x</nam>", "Invalid XML Element: Erroneous end of tag, expecting </name> but </nam> found"},
    {"<name>x</name >", "Invalid XML Element: Erroneous end of tag, expecting </name> but </name > found"},
    {"<p:name>x</q:name>", "Invalid XML Element: Erroneous end of tag, expecting </name> but </q:name> found"},
    {"<a><b>x</a>", "Invalid XML Element: Erroneous end of tag, expecting </b> but </a> found"},
    // Cut off anywhere inside an element's tags or content.
    {"<a><b>text", "Invalid XML Element: Erroneous end of tag, expecting </b> but </> found"},
    {"<a><b>", "Invalid XML Element: Erroneous end of tag, expecting </b> but </> found"},
    {"<a>   ", "Invalid XML Element: Erroneous end of tag, expecting </a> but </> found"},
    {"<a></a", "Invalid XML Element: Erroneous end of tag, expecting </a> but </> found"},
    {"<a x=\"1", "Invalid XML Element: Erroneous end of tag, expecting </a> but </> found"},
    {"<a/", "Invalid XML Element: Erroneous end of tag, expecting </a> but </> found"},
    {"<contacts", "Invalid XML Element: Erroneous end of tag, expecting </contacts> but </> found"},
    {"<a b>", "Invalid XML Element: Unexpected character in property declaration (\">\" found)"},
    {"<a b c=\"1\">", "Invalid XML Element: Unexpected character in property declaration (\"c\" found)"},
    {"<a b.c=\"1\">", "Invalid XML Element: Unexpected character in property declaration (\".\" found)"},
    {"<a ?>", "Invalid XML Element: Unexpected character in property declaration (\"?\" found)"},
    {"<a b=1>",
     "Invalid XML Element: Unexpected character in property declaration. Expecting \" or ' but \"1\"  found"},
    {"<?xml version=1.0?>", "Invalid XML Element: Unexpected character in property declaration. Expecting \" or ' but "
                            "\"1\"  found"},
    // Prolog constructs that match no known opening are refused rather than read as an
    // empty document that a later save would write over the user's file.
    {"<?php echo 1; ?><contacts/>", "Invalid Document: Unrecognised item in file prolog"},
    {"<?xml\tversion=\"1.0\"?><contacts/>", "Invalid Document: Unrecognised item in file prolog"},
    {"<?xml\r\nversion=\"1.0\"?><contacts/>", "Invalid Document: Unrecognised item in file prolog"},
    {"<!ELEMENT contacts ANY><contacts/>", "Invalid Document: Unrecognised item in file prolog"},
    {"<?xm", "Invalid Document: Unrecognised item in file prolog"},
};

// Each row gets a document of its own, so nothing a failed read leaves behind can affect the next
// one. ADD_FAILURE is reached only when the read returns normally, and an exception of another
// type ends the test as a failure.
TEST(Reader, MalformedInputRaisesItsExactMessage) {
    for (const Malformed& row : kMalformed) {
        SCOPED_TRACE(row.input);
        contacts::XmlDocument document;
        try {
            document.ReadDocument(row.input);
            ADD_FAILURE() << "no error";
        } catch (const contacts::XmlError& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

// Calls ReadNode directly on single nodes, which reaches checks of the opening characters that a
// whole document would not: "<!-x" as part of a document is not taken for a comment in the first
// place.
TEST(Reader, NodesReadOnTheirOwnCheckTheirOpening) {
    contacts::XmlDocument document;
    contacts::XmlComment comment(&document.Root());
    try {
        // The opening is compared character by character. "<!-" matches, and the fourth character
        // is the first wrong one, so the message names "-" and "x".
        comment.ReadNode("<!-x-->");
        ADD_FAILURE() << "no error";
    } catch (const contacts::XmlError& e) {
        EXPECT_STREQ(e.what(), "Invalid Comment: expected \"-\" but found \"x\"");
    }
    contacts::XmlDocType docType;
    try {
        // The literal matches up to "<!DOCTYP", so the message is about the last letter only.
        docType.ReadNode("<!DOCTYPO a>");
        ADD_FAILURE() << "no error";
    } catch (const contacts::XmlError& e) {
        EXPECT_STREQ(e.what(), "Invalid Header: expected \"E\" but found \"O\"");
    }
    contacts::XmlElement& element = document.Root().AddChild("x");
    try {
        // Without a start position reading begins at index 0, and an element does not skip blanks
        // in front of its "<".
        element.ReadNode("  <a/>");
        ADD_FAILURE() << "no error";
    } catch (const contacts::XmlError& e) {
        EXPECT_STREQ(e.what(), "Invalid XML Element: Expected beginning of tag but \" \" found");
    }
    // The result is an index into the whole input, not a length: the tag starts at 2, takes eight
    // characters and ends before "tail" at 10. The element is the one whose read has just failed,
    // and it takes its new name and value all the same.
    EXPECT_EQ(element.ReadNode("  <a>v</a>tail", 2), 10u);
    EXPECT_EQ(element.Name(), "a");
    EXPECT_EQ(element.Value(), "v");
}

// Input, and the bytes that reading it and writing it again gives (four-blank indentation).
struct Rewrite {
    const char* input;
    // The default declaration is left out here and put in front by the test, so a row shows a
    // declaration only when its input had one.
    const char* output;
};

// What the writer puts first when the input had no declaration of its own. Its line end is part of
// the comparison.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";

// The entity row is the densest one. "&#x41;" and "&#66;" become "A" and "B", and "&Amp;" is
// accepted as "&". The references "&#0;", "&#xZZ;" and "&nbsp;" are not resolved but kept as text,
// so their "&" is escaped on writing. The raw byte E9 and "&#xE9;" come out alike, as a reference.
const Rewrite kRewrites[] = {
    // Empty elements in all three spellings come out as "<name/>".
    {"<c><name/><name /><name></name></c>", "<c>\r\n    <name/>\r\n    <name/>\r\n    <name/>\r\n</c>\r\n"},
    // Text is kept with its blanks; blanks alone are a value too.
    {"<c><name>  Ann  </name><n>   </n><t>\r\n</t></c>",
     "<c>\r\n    <name>  Ann  </name>\r\n    <n>   </n>\r\n    <t>\r\n</t>\r\n</c>\r\n"},
    // Entities and references in text and attributes.
    {"<c a='x&amp;y' b=\"it's\">AT&amp;T &#x41;&#66;&#0;&#xZZ;&Amp;&nbsp;&#xE9;\xE9</c>",
     "<c a=\"x&amp;y\" b=\"it&apos;s\">AT&amp;T AB&amp;#0;&amp;#xZZ;&amp;&amp;nbsp;&#xE9;&#xE9;</c>\r\n"},
    // End tags in another letter case, namespace prefixes on elements and attributes.
    {"<Name>x</NAME>", "<Name>x</Name>\r\n"},
    {"<v:card x:id=\"1\"><v:n>a</V:N></v:card>", "<v:card x:id=\"1\">\r\n    <v:n>a</v:n>\r\n</v:card>\r\n"},
    // A byte-order mark and blanks before the first item are skipped and not written back.
    {"\xEF\xBB\xBF\r\n <contacts/>", "<contacts/>\r\n"},
    // Prolog items keep their order; the default declaration goes first when there was none.
    {"<!-- saved by hand --><!DOCTYPE  contacts [ <!ELEMENT x ANY> ] ><contacts/>",
     "<!-- saved by hand -->\r\n<!DOCTYPE contacts [ <!ELEMENT x ANY> ]>\r\n<contacts/>\r\n"},
    {"<?xml-stylesheet type='text/xsl' href=\"a&amp;.xsl\"?><contacts/>",
     "<?xml-stylesheet type=\"text/xsl\" href=\"a&amp;.xsl\"?>\r\n<contacts/>\r\n"},
    // The declaration comes back from its three fields only.
    {"<?xml version='1.0' encoding='UTF-8' standalone='no'?><contacts/>",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<contacts/>\r\n"},
    {"<?xml VERSION='1.1' other='z' Standalone=\"yes\"?><contacts/>",
     "<?xml version=\"1.1\" standalone=\"yes\"?>\r\n<contacts/>\r\n"},
    {"<?xml encoding=\"ascii\" ?><contacts/>", "<?xml version=\"\" encoding=\"ascii\"?>\r\n<contacts/>\r\n"},
    // Whatever follows the root element is not read.
    {"<contacts/>trailing <junk> & </more>", "<contacts/>\r\n"},
    // Mixed content keeps its runs as children; comments and CDATA stay children.
    {"<c>one<b/>two</c>", "<c>\r\n    one\r\n    <b/>\r\n    two\r\n</c>\r\n"},
    {"<c><!--n--><![CDATA[<raw> & ]]]></c>", "<c>\r\n    <!--n-->\r\n    <![CDATA[<raw> & ]]]>\r\n</c>\r\n"},
    // Attributes may follow each other without a blank and sit around "=" with blanks.
    {"<c a=\"1\"b = '2'\r\n/>", "<c a=\"1\" b=\"2\"/>\r\n"},
};

// Compares the complete output byte for byte, so indentation, quotes and line ends are covered
// along with the content.
TEST(Reader, WellFormedInputReadsAndWritesBack) {
    for (const Rewrite& row : kRewrites) {
        SCOPED_TRACE(row.input);
        contacts::XmlDocument document;
        document.SetIndentString("    ");
        document.ReadDocument(row.input);
        std::string expected = row.output;
        // Searching backwards from position 0 is a test for a prefix. The blank after "xml"
        // matters: without it "<?xml-stylesheet" would pass for a declaration, and the default one
        // would be missing from the expected text.
        if (expected.rfind("<?xml ", 0) != 0)
            expected = kDecl + expected;
        if (expected.rfind("<!--", 0) == 0 || expected.rfind("<?xml-", 0) == 0)
            expected = kDecl + std::string(row.output);
        EXPECT_EQ(document.WriteDocumentToString(), expected);
    }
}

// Shows the two forms an element's content takes. Text alone becomes the value and leaves no
// child, while text beside other markup becomes a text child and the value stays empty.
TEST(Reader, ElementsHoldEitherAValueOrChildren) {
    contacts::XmlDocument document;
    document.ReadDocument("<c>\r\n  <name>Ann</name>\r\n  <e n=\"1\"/>\r\n  <x>a<!--k--></x>\r\n</c>");
    contacts::XmlNode& root = document.Root();
    EXPECT_EQ(root.Value(), "");
    // The line breaks and blanks between the three elements leave no text nodes, otherwise the
    // count would be higher.
    ASSERT_EQ(root.ChildCount(), 3);
    EXPECT_EQ(root.ChildAt(0)->Value(), "Ann");
    EXPECT_EQ(root.ChildAt(0)->ChildCount(), 0);
    EXPECT_EQ(root.ChildAt(0)->Parent(), &root);
    // The comment after "a" is what turns the text into a child here: with "<x>a</x>" the element
    // would have the value "a" and no children.
    ASSERT_EQ(root.ChildAt(2)->ChildCount(), 2);
    EXPECT_EQ(root.ChildAt(2)->ChildAt(0)->Kind(), contacts::XmlNodeKind::Text);
    EXPECT_EQ(root.ChildAt(2)->ChildAt(0)->Value(), "a");
    EXPECT_EQ(root.ChildAt(2)->Value(), "");
}

// Trimming cuts only the blanks in front of a run. Those behind it stay in both modes, as the line
// break after "two" shows.
TEST(Reader, TextRunsStartAfterTheMarkupUnlessTrimmingIsOn) {
    const std::string input = "<c>\r\n  one<b/>  two\r\n</c>";
    contacts::XmlDocument plain;
    plain.ReadDocument(input);
    // The runs are children 0 and 2 because "<b/>" stands between them as child 1.
    EXPECT_EQ(plain.Root().ChildAt(0)->Value(), "\r\n  one");
    EXPECT_EQ(plain.Root().ChildAt(2)->Value(), "  two\r\n");

    contacts::XmlDocument trimming;
    contacts::XmlOptions options = contacts::XmlOptions::Default();
    options.Include(contacts::XmlOption::TrimPrecedingTextWhitespace);
    // The options have to be set before the read, as the blanks are dropped while the text is
    // taken in.
    trimming.SetOptions(options);
    trimming.ReadDocument(input);
    EXPECT_EQ(trimming.Root().ChildAt(0)->Value(), "one");
    EXPECT_EQ(trimming.Root().ChildAt(2)->Value(), "two\r\n");
}

// The tree in one line: an element as name=value or name[children], a text run in quotes,
// a comment after "!", a CDATA section after "#".
std::string Describe(const contacts::XmlNode& node) {
    switch (node.Kind()) {
    case contacts::XmlNodeKind::Text:
        return "'" + node.Value() + "'";
    case contacts::XmlNodeKind::Comment:
        return "!" + node.Value();
    case contacts::XmlNodeKind::CData:
        return "#" + node.Value();
    default:
        break;
    }
    std::string out = node.Name();
    // An empty value prints nothing, so an element without content appears as its bare name, like
    // "i" in the rows below. Prefixes and attributes are not printed either.
    if (!node.Value().empty())
        out += "=" + node.Value();
    if (node.ChildCount() > 0) {
        out += "[";
        for (int i = 0; i < node.ChildCount(); ++i)
            out += (i > 0 ? "," : "") + Describe(*node.ChildAt(i));
        out += "]";
    }
    return out;
}

// Whether a text run is the value depends on what follows it: an end tag makes it the value, any
// other markup makes it the first child. The rows go through each kind of follower, with and
// without trimming.
TEST(Reader, TextRightAfterAStartTagIsTheValueOnlyWhenItIsTheWholeContent) {
    struct Row {
        const char* input;
        bool trim;
        const char* tree;
    };
    // In "<n>a<i/>b</n>" the "a" is followed by an element, so both runs become children and the
    // line reads n['a',i,'b']. In "<n>a&amp;b&#x41;&lt;</n>" the run goes straight up to the end
    // tag and is decoded as a whole to "a&bA<".
    const Row rows[] = {
        {"<c><n>a</n><m>b</m></c>", false, "c[n=a,m=b]"},
        {"<c><n>a&amp;b&#x41;&lt;</n></c>", false, "c[n=a&bA<]"},
        {"<c><n>a<i/>b</n></c>", false, "c[n['a',i,'b']]"},
        {"<c><n>a<!--k-->b</n></c>", false, "c[n['a',!k,'b']]"},
        {"<c><n>a<![CDATA[x]]></n></c>", false, "c[n['a',#x]]"},
        {"<c><n>a<i>b</i></n>tail</c>", false, "c[n['a',i=b],'tail']"},
        {"<c><n>\r\n b</n><m> </m></c>", false, "c[n=\r\n b,m= ]"},
        {"<c><n>\r\n b</n><m>b </m></c>", true, "c[n=b,m=b ]"},
        {"<c><n>x\r\n<i/></n></c>", true, "c[n['x\r\n',i]]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        contacts::XmlDocument document;
        // The last rows need trimming. They show that the blanks before "b" go, while the one
        // after it and the line break after "x" stay.
        if (row.trim) {
            contacts::XmlOptions options = contacts::XmlOptions::Default();
            options.Include(contacts::XmlOption::TrimPrecedingTextWhitespace);
            document.SetOptions(options);
        }
        document.ReadDocument(row.input);
        EXPECT_EQ(Describe(document.Root()), row.tree);
    }
    // A run that is cut off, or closed by the wrong end tag, fails as any other.
    for (const char* input : {"<c><n>a", "<c><n>a<", "<c><n>a</m></c>"}) {
        SCOPED_TRACE(input);
        contacts::XmlDocument document;
        // Only the type of the exception is checked here, since the exact messages for cut-off and
        // wrongly closed elements are compared in kMalformed.
        EXPECT_THROW(document.ReadDocument(input), contacts::XmlError);
    }
}

// A reference to E9 yields that single byte, not a two-byte UTF-8 sequence, so names compare equal
// however the file spelled them.
TEST(Reader, RawHighBytesAndReferencesGiveTheSameText) {
    contacts::XmlDocument raw;
    // The hex escape ends at "<" because that is no hex digit. A letter from a to f directly
    // behind it would be taken into the escape and change the byte.
    raw.ReadDocument("<n>Zo\xE9</n>");
    contacts::XmlDocument referenced;
    referenced.ReadDocument("<n>Zo&#xE9;</n>");
    EXPECT_EQ(raw.Root().Value(), "Zo\xE9");
    EXPECT_EQ(referenced.Root().Value(), "Zo\xE9");
}

// Input without any element is not an error. Reading it must still replace what the document held,
// which is why a child is added beforehand and has to be gone afterwards.
TEST(Reader, AFileWithoutRootElementGivesANamedEmptyRoot) {
    for (const char* input : {"", "\r\n", "<?xml version=\"1.0\"?>\r\n<!-- nothing -->\r\n"}) {
        SCOPED_TRACE(input);
        contacts::XmlDocument document;
        document.Root().AddChild("stale");
        document.ReadDocument(input);
        EXPECT_EQ(document.Root().Name(), "contacts");
        EXPECT_EQ(document.Root().ChildCount(), 0);
        // A later save must never put contacts at the top level.
        document.Root().AddChild("contact");
        // The opening tag, not "<contacts/>", is looked for: it appears only when the root has
        // content, which is the child just added.
        EXPECT_NE(document.WriteDocumentToString().find("<contacts>"), std::string::npos);
    }
}

// Reads twice into the same document. The second root tag has no name, so "book" from the first
// read stays, while the prefix "p" is replaced by an empty one.
TEST(Reader, RootTakesTheFileNameAndKeepsItsOwnForANamelessOne) {
    contacts::XmlDocument document;
    document.Root().SetElementName("contacts");
    document.ReadDocument("<p:book x=\"1\">v</p:book>");
    EXPECT_EQ(document.Root().Name(), "book");
    EXPECT_EQ(document.Root().NameSpace(), "p");
    EXPECT_EQ(document.Root().Value(), "v");
    document.ReadDocument("<>\r\n<contact/></>");
    EXPECT_EQ(document.Root().Name(), "book");
    EXPECT_EQ(document.Root().NameSpace(), "");
    EXPECT_EQ(document.Root().ChildCount(), 1);
}

} // namespace
