// The operations of the tree that the import and the wizard rely on.
#include "contacts/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected outputs are built on this line. It ends in CR LF, as do the lines that the writer puts
// after it.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";

TEST(Document, AFreshDocumentWritesOnlyTheDeclaration) {
    contacts::XmlDocument document;
    EXPECT_EQ(document.Root().Name(), "");
    EXPECT_EQ(document.Prolog().Count(), 0);
    // Writing changes the document here: the prolog was empty, and the missing declaration is
    // inserted into it.
    EXPECT_EQ(document.WriteDocumentToString(), kDecl);
    // The declaration that the first writing inserted stays, and the bytes do not change.
    ASSERT_EQ(document.Prolog().Count(), 1);
    EXPECT_EQ(document.Prolog().Item(0)->Kind(), contacts::XmlNodeKind::Declaration);
    EXPECT_EQ(document.WriteDocumentToString(), kDecl);
    // The second writing found the declaration of the first one. A count of 2 would mean that each
    // save adds another.
    EXPECT_EQ(document.Prolog().Count(), 1);
}

TEST(Document, ANamelessRootWritesItsChildrenOneLevelIn) {
    contacts::XmlDocument document;
    document.SetIndentString("    ");
    document.Root().AddChild("contact").AddChildWithValue("name", "A");
    // A root without a name gets no tag lines of its own but still counts as a level: contact
    // stands at four blanks and name at eight, with nothing at column zero after the declaration.
    EXPECT_EQ(document.WriteDocumentToString(),
              kDecl + "    <contact>\r\n        <name>A</name>\r\n    </contact>\r\n");
}

TEST(Document, FindChildIgnoresCaseAndTakesTheLastMatch) {
    contacts::XmlDocument document;
    contacts::XmlNode& contact = document.Root().AddChild("contact");
    contacts::XmlNode& first = contact.AddChildWithValue("name", "1");
    // Differs from the first child in letter case alone, so both match a lookup of "name" and the
    // later one must win.
    contacts::XmlNode& second = contact.AddChildWithValue("Name", "2");
    contact.AddChildWithValue("email", "3");
    contacts::XmlNode& accented = contact.AddChild("\xE9t\xE9"); // lower-case e acute
    EXPECT_EQ(contact.FindChild("name"), &second);
    EXPECT_EQ(contact.FindChild("NAME"), &second);
    // The bytes C9 and E9 are the capital and small e acute of the code page. Folding ASCII
    // letters alone would miss this child.
    EXPECT_EQ(contact.FindChild("\xC9T\xC9"), &accented); // the code page's capitals
    // The whole name has to match: neither a shorter name nor a longer one that starts the same
    // way finds the child.
    EXPECT_EQ(contact.FindChild("nam"), nullptr);
    EXPECT_EQ(contact.FindChild("name_olfieldname"), nullptr);
    // With the default options a lookup that fails adds nothing, so the four children made above
    // are still all there are.
    EXPECT_EQ(contact.ChildCount(), 4);

    // A rename counts for later lookups.
    second.SetElementName("alias");
    // With the second child renamed, the first is the last match left. A lookup that remembered
    // its earlier answer would fail here.
    EXPECT_EQ(contact.FindChild("name"), &first);
    EXPECT_EQ(contact.FindChild("ALIAS"), &second);
}

TEST(Document, AutoCreateAddsWhatALookupMisses) {
    contacts::XmlDocument document;
    contacts::XmlOptions options = contacts::XmlOptions::Default();
    // The option is not among the defaults. It turns a failed lookup on a node that is not const
    // into an insertion.
    options.Include(contacts::XmlOption::AutoCreate);
    document.SetOptions(options);
    contacts::XmlNode& contact = document.Root().AddChild("contact");
    contacts::XmlNode* created = contact.FindChild("name");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Name(), "name");
    EXPECT_EQ(contact.ChildCount(), 1);
    // The lookup that follows finds the created child, though asked in capitals, and does not add
    // a second one.
    EXPECT_EQ(contact.FindChild("NAME"), created);
    // Attributes follow the same rule: the missing one is made with an empty value, and the
    // pointer is usable at once.
    contacts::XmlAttribute* prop = contact.Properties().ItemNamed("id");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->Value(), "");
    EXPECT_EQ(contact.Properties().Count(), 1);
}

TEST(Document, ALookUpThroughAConstNodeNeverCreates) {
    // The duplicate search holds the contacts const: with contacts::XmlOption::AutoCreate in force it must
    // still not give every contact empty "name" children that the next save would write.
    contacts::XmlDocument document;
    document.SetIndentString("    ");
    contacts::XmlOptions options = contacts::XmlOptions::Default();
    options.Include(contacts::XmlOption::AutoCreate);
    document.SetOptions(options);
    // One contact has a child and the other has none, so lookups are tried on a filled list and on
    // an empty one.
    document.ReadDocument("<contacts><contact><email name=\"a\">a@b</email></contact><contact/></contacts>");
    // Taken before the lookups, so that the comparison at the end shows any node or attribute they
    // might have added.
    const std::string before = document.WriteDocumentToString();

    // The const reference is what the test turns on: it selects the const forms of ChildAt,
    // FindChild and Properties. Through document.Root() directly the same calls could create
    // nodes.
    const contacts::XmlNode& root = document.Root();
    for (int i = 0; i < root.ChildCount(); ++i) {
        const contacts::XmlNode& contact = *root.ChildAt(i);
        EXPECT_EQ(contact.FindChild("name_olfieldname"), nullptr);
        EXPECT_EQ(contact.FindChild("name"), nullptr);
        EXPECT_EQ(contact.Properties().ItemNamed("id"), nullptr);
    }
    const contacts::XmlNode& email = *root.ChildAt(0)->ChildAt(0);
    // Lookups that succeed must work as usual through a const node, with letter case ignored for
    // attributes and for children.
    ASSERT_NE(email.Properties().ItemNamed("NAME"), nullptr);
    EXPECT_EQ(email.Properties().ItemNamed("NAME")->Value(), "a");
    EXPECT_EQ(root.ChildAt(0)->FindChild("EMAIL"), &email);
    EXPECT_EQ(root.ChildAt(0)->ChildCount(), 1);
    EXPECT_EQ(root.ChildAt(1)->ChildCount(), 0);
    EXPECT_EQ(document.WriteDocumentToString(), before);
}

TEST(Document, SetElementNameChangesOnlyForANewNonEmptyName) {
    contacts::XmlDocument document;
    contacts::XmlNode& e = document.Root().AddChild("contact");
    // An empty name is ignored without an error, so an element cannot lose its name this way.
    e.SetElementName("");
    EXPECT_EQ(e.Name(), "contact");
    // A change of letter case alone counts as a new name, although FindChild treats the two as
    // equal.
    e.SetElementName("Contact");
    EXPECT_EQ(e.Name(), "Contact");
}

TEST(Document, ClearElementKeepsNameValuePrefixAndPlace) {
    contacts::XmlDocument document;
    document.SetIndentString("    ");
    contacts::XmlNode& root = document.Root();
    root.SetElementName("contacts");
    root.AddChild("contact").AddChildWithValue("name", "A");
    // Placed between two siblings, so that a clear which removed the node and added it anew would
    // show as a change of order.
    contacts::XmlNode& middle = root.AddChild("contact");
    middle.AddChildWithValue("name", "B");
    middle.AddAttribute("id", "2");
    middle.SetValue("kept");
    middle.SetNameSpace("v");
    root.AddChild("contact").AddChildWithValue("name", "C");

    middle.ClearElement();
    // The node is emptied in place: it keeps its address and its index, and references held by a
    // caller stay usable.
    EXPECT_EQ(root.ChildAt(1), &middle);
    EXPECT_EQ(middle.Name(), "contact");
    EXPECT_EQ(middle.NameSpace(), "v");
    EXPECT_EQ(middle.Value(), "kept");
    EXPECT_EQ(middle.ChildCount(), 0);
    EXPECT_FALSE(middle.HasProperties());
    middle.AddChildWithValue("name", "B2");
    // The kept value does not appear, because the element has a child again and children take
    // precedence over a value. The prefix stands in both the opening and the closing tag, and the
    // cleared id is gone.
    EXPECT_EQ(document.WriteDocumentToString(), kDecl +
                                                    "<contacts>\r\n"
                                                    "    <contact>\r\n        <name>A</name>\r\n    </contact>\r\n"
                                                    "    <v:contact>\r\n        <name>B2</name>\r\n    </v:contact>\r\n"
                                                    "    <contact>\r\n        <name>C</name>\r\n    </contact>\r\n"
                                                    "</contacts>\r\n");
}

TEST(Document, ChildAtAnswersNoneOutsideTheList) {
    contacts::XmlDocument document;
    contacts::XmlNode& root = document.Root();
    // On an empty list even index 0 lies outside. The answer is a null pointer and not an
    // exception, so callers have to test it.
    EXPECT_EQ(root.ChildAt(0), nullptr);
    root.AddChild("a");
    EXPECT_NE(root.ChildAt(0), nullptr);
    // The count is the first index past the end: with one child, 0 is valid and 1 is not.
    EXPECT_EQ(root.ChildAt(root.ChildCount()), nullptr);
    EXPECT_EQ(root.ChildAt(-1), nullptr);
}

TEST(Document, AttributesOfTheSameNameAreAllKeptAndWritten) {
    contacts::XmlDocument document;
    contacts::XmlNode& email = document.Root().AddChildWithValue("email", "x");
    email.AddAttribute("name", "one");
    // The name is already there, yet a second attribute is added and the first keeps its value.
    // The returned reference is the new one, so SetValue turns "two" into "three" and leaves "one"
    // alone.
    email.AddAttribute("name", "two").SetValue("three");
    EXPECT_EQ(email.Properties().Count(), 2);
    // As with children, the last match is taken, here with letter case ignored.
    EXPECT_EQ(email.Properties().ItemNamed("NAME")->Value(), "three");
    EXPECT_EQ(document.WriteDocumentToString(), kDecl + "  <email name=\"one\" name=\"three\">x</email>\r\n");
}

TEST(Document, AnElementWithValueAndChildrenIsWrittenWithoutTheValue) {
    contacts::XmlDocument document;
    document.Root().SetElementName("c");
    document.Root().SetValue("lost");
    document.Root().AddChild("k");
    // As soon as there is a child the text "lost" is dropped from the output. The child has
    // neither value nor children and becomes a self-closed tag.
    EXPECT_EQ(document.WriteDocumentToString(), kDecl + "<c>\r\n  <k/>\r\n</c>\r\n");
}

TEST(Document, IndentStringTakesBlanksAndTabsOnly) {
    contacts::XmlDocument document;
    EXPECT_EQ(document.IndentString(), "  ");
    document.SetIndentString("\t ");
    EXPECT_EQ(document.IndentString(), "\t ");
    // One character that is neither blank nor tab makes the whole string refused; the blanks
    // before it are not taken over either, and the previous setting stays.
    document.SetIndentString("  x");
    EXPECT_EQ(document.IndentString(), "\t ");
    // The empty string is accepted, unlike the one above: it means no indentation.
    document.SetIndentString("");
    EXPECT_EQ(document.IndentString(), "");
    document.SetIndentString("    ");

    document.Root().SetElementName("c");
    document.Root().AddChild("k").AddChild("l");
    EXPECT_EQ(document.WriteDocumentToString(), kDecl + "<c>\r\n    <k>\r\n        <l/>\r\n    </k>\r\n</c>\r\n");
    contacts::XmlOptions options = contacts::XmlOptions::Default();
    // Switching the option off drops the blanks but not the line breaks, even though an indent
    // string of four blanks is still set.
    options.Exclude(contacts::XmlOption::AutoIndent);
    document.SetOptions(options);
    EXPECT_EQ(document.WriteDocumentToString(), kDecl + "<c>\r\n<k>\r\n<l/>\r\n</k>\r\n</c>\r\n");
}

TEST(Document, DoNotSaveProlog) {
    contacts::XmlDocument document;
    document.Prolog().Add(std::make_unique<contacts::XmlComment>(nullptr)).SetValue("c");
    document.Root().SetElementName("c");
    contacts::XmlOptions options = contacts::XmlOptions::Default();
    options.Include(contacts::XmlOption::DoNotSaveProlog);
    document.SetOptions(options);
    EXPECT_EQ(document.WriteDocumentToString(), "<c/>\r\n");
    // The comment is held back from the output but stays in the tree. The count also shows that
    // this writing did not insert a declaration.
    EXPECT_EQ(document.Prolog().Count(), 1);
}

TEST(Document, EnsureHeaderFindsOrPutsTheDeclarationFirst) {
    contacts::XmlDocument document;
    // The comment takes the first place, so a declaration that was merely appended would come
    // second, where XML does not allow it.
    document.Prolog().Add(std::make_unique<contacts::XmlComment>(nullptr)).SetValue("c");
    contacts::XmlDeclaration& header = document.EnsureHeader();
    EXPECT_EQ(document.Prolog().Item(0), &header);
    EXPECT_EQ(header.Version(), "1.0");
    EXPECT_EQ(header.Encoding(), "iso-8859-1");
    EXPECT_FALSE(header.StandAlone());
    // A second call gives back the same object, so settings made through the first reference are
    // not lost.
    EXPECT_EQ(&document.EnsureHeader(), &header);
    EXPECT_EQ(document.Prolog().Count(), 2);
    header.SetStandAlone(true);
    // An empty encoding leaves the attribute out of the declaration altogether; it is not written
    // as an empty pair of quotes.
    header.SetEncoding("");
    document.Root().SetElementName("c");
    EXPECT_EQ(document.WriteDocumentToString(), "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<!--c-->\r\n<c/>\r\n");
}

TEST(Document, ARunKeepsTheRootPrefixFromAnEarlierAppendModeFile) {
    contacts::XmlDocument document;
    document.ReadDocument("<v:contacts><contact/></v:contacts>");
    // The steps a new run takes on a document already read: empty the root, drop the prolog, name
    // the root. None of them touches the prefix, so it is carried into the new file.
    document.Root().ClearElement();
    document.ClearProlog();
    document.Root().SetElementName("contacts");
    EXPECT_EQ(document.Root().NameSpace(), "v");
    EXPECT_EQ(document.WriteDocumentToString(), kDecl + "<v:contacts/>\r\n");
}

TEST(Document, EveryLineTakesTheIndentationOfItsOwnDepth) {
    // The same names at several depths, and a node written alone behind a prefix of its own.
    contacts::XmlDocument document;
    // The name a occurs at three depths and b at two, so indentation that was tied to a name and
    // not to a depth would come out wrong.
    document.ReadDocument("<a><a x=\"1\"><a>v</a><b/></a><b><a/></b></a>");
    EXPECT_EQ(document.WriteDocumentToString(), kDecl + "<a>\r\n  <a x=\"1\">\r\n    <a>v</a>\r\n    <b/>\r\n"
                                                        "  </a>\r\n  <b>\r\n    <a/>\r\n  </b>\r\n</a>\r\n");
    std::string out;
    contacts::StringSink sink(out);
    // A node written alone starts at the given prefix, whatever its depth in the tree. Its
    // children add the document's indent string to that: a tab and two blanks here.
    document.Root().ChildAt(0)->WriteNode(sink, "\t");
    EXPECT_EQ(out, "\t<a x=\"1\">\r\n\t  <a>v</a>\r\n\t  <b/>\r\n\t</a>\r\n");
}

// Texts read from a file point into storage that the document owns and renews on every
// reading; a text becomes a string of its own when changed or asked for as a string.
TEST(DocumentTexts, ReadTextsSurviveAccessChangeAndTheNextReading) {
    // Brings together the kinds of text a reader meets: an attribute and a value with references
    // to resolve, a plain value, and loose text next to a comment and a CDATA section.
    const std::string file = "<c a=\"x&amp;y\"><n>Margaret.Johansson@example.com</n><n>x&lt;y</n>"
                             "t<!--note--><![CDATA[raw]]></c>";
    contacts::XmlDocument document;
    document.ReadDocument(file);
    const std::string written = document.WriteDocumentToString();
    contacts::XmlNode& root = document.Root();
    contacts::XmlNode& first = *root.ChildAt(0);

    // Asking for the string twice gives the same object, and writing after that is unchanged.
    const std::string& value = first.Value();
    EXPECT_EQ(value, "Margaret.Johansson@example.com");
    // The addresses are compared, not the contents: the second request must not build another
    // string, or the reference taken before could go stale.
    EXPECT_EQ(&first.Value(), &value);
    EXPECT_EQ(root.Properties().Item(0)->Value(), "x&y");
    EXPECT_EQ(root.ChildAt(1)->Value(), "x<y");
    EXPECT_EQ(document.WriteDocumentToString(), written);

    // A change replaces only that text; an empty one writes a self-closed tag.
    root.ChildAt(1)->SetValue("changed & longer than any small string");
    root.Properties().Item(0)->SetValue("");
    first.SetValue("");
    // The expected bytes are the earlier output with three places edited, so a change that spilled
    // over to any other text would show.
    std::string changed = written;
    changed.replace(changed.find(" a=\"x&amp;y\""), 12, " a=\"\"");
    changed.replace(changed.find("<n>Margaret.Johansson@example.com</n>"), 37, "<n/>");
    // The new value holds a bare ampersand in memory, which the writer has to escape as &amp;.
    changed.replace(changed.find("x&lt;y"), 6, "changed &amp; longer than any small string");
    EXPECT_EQ(document.WriteDocumentToString(), changed);

    // Nodes read on their own own their texts: the document's next reading, which renews
    // its storage, leaves them intact (the sanitizer build sees a stale pointer).
    contacts::XmlElement loose(&root);
    loose.ReadNode("<m b=\"long attribute value of forty bytes..\">a value longer than sixteen</m>");
    contacts::XmlComment comment(&root);
    comment.ReadNode("<!--a comment longer than sixteen bytes-->");
    // Fills the renewed storage with different bytes, so a text still pointing into it would be
    // likely to show them.
    document.ReadDocument("<d><e>other text that fills the storage anew</e></d>");
    EXPECT_EQ(loose.Value(), "a value longer than sixteen");
    EXPECT_EQ(loose.Properties().Item(0)->Value(), "long attribute value of forty bytes..");
    EXPECT_EQ(comment.Value(), "a comment longer than sixteen bytes");
    EXPECT_EQ(document.Root().ChildAt(0)->Value(), "other text that fills the storage anew");

    // A root value from the earlier reading does not outlive it when the next file has no root.
    document.ReadDocument("<r>root text of a length beyond sixteen</r>");
    // This file has a declaration and no element, so nothing in it would overwrite the root's old
    // value; the reading itself has to reset it.
    document.ReadDocument("<?xml version=\"1.0\"?>");
    EXPECT_EQ(document.Root().Value(), "");
}

TEST(DocumentTexts, LargeTextsAndManySmallOnesReadBackWhole) {
    // Values larger than the storage's chunks and enough small ones to fill several chunks.
    std::string file = "<c>";
    const std::string big(700 * 1000, 'b');
    file += "<v>" + big + "</v>";
    for (int i = 0; i < 40000; ++i)
        file += "<v a=\"" + std::to_string(i) + "\">value " + std::to_string(i) + "</v>";
    // The closing reference forces this long text to be resolved: 700,000 letters and one
    // ampersand, 700,001 bytes in memory.
    file += "<v>" + big + "&amp;</v></c>";
    contacts::XmlDocument document;
    document.ReadDocument(file);
    const contacts::XmlNode& root = document.Root();
    // The 40,000 small values and the two big ones around them.
    ASSERT_EQ(root.ChildCount(), 40002);
    EXPECT_EQ(root.ChildAt(0)->Value(), big);
    EXPECT_EQ(root.ChildAt(40001)->Value(), big + "&");
    // A step of 997 checks 41 of the small values, from the first to number 39,880. The child
    // index is one higher because the first big value is child 0.
    for (int i = 0; i < 40000; i += 997) {
        EXPECT_EQ(root.ChildAt(i + 1)->Value(), "value " + std::to_string(i));
        EXPECT_EQ(root.ChildAt(i + 1)->Properties().Item(0)->Value(), std::to_string(i));
    }
}

} // namespace
