// The two-contact file of the format description, built the way the import builds it.
#include "ExampleContacts.h"
#include "contacts/XmlDocument.h"

#include <gtest/gtest.h>

namespace {

const std::string& kExample = kvxtest::kExampleContactsFile;

void BuildExample(contacts::XmlDocument& document) {
    document.SetIndentString("    ");
    // Root and prolog are emptied first, so the result does not depend on what the document held
    // before.
    document.Root().ClearElement();
    document.ClearProlog();
    document.Root().SetElementName("contacts");

    contacts::XmlElement& ann = document.Root().AddChild("contact");
    ann.AddChildWithValue("name", "Ann Lee");
    // AddChildWithValue returns the new child, so the attribute chained to it lands on the email
    // element and not on the contact.
    ann.AddChildWithValue("email", "ann.lee").AddAttribute("name", "Ann Lee");
    ann.AddChildWithValue("address", "[home] 12 Mill Road Springfield");
    ann.AddChildWithValue("phone", "01 23 45 67 89").AddAttribute("name", "Home");
    ann.AddChildWithValue("phone", "06 12 34 56 78").AddAttribute("name", "Mobile");

    contacts::XmlElement& zoe = document.Root().AddChild("contact");
    // One byte of the Latin-1 code page, not UTF-8. The blank after it matters: a hex escape in
    // C++ runs on over any hex digits that follow.
    zoe.AddChildWithValue("name", "Zo\xE9 O'Hara");
    zoe.AddChildWithValue("email", "no email").AddAttribute("name", "no email");
    // The ampersand is given plainly; escaping is left to the writer, and reading the file back
    // gives this same text.
    zoe.AddChildWithValue("address", "[work] Smith & Sons, 4 Quay Street");
    zoe.AddChildWithValue("phone", "01 98 76 54 32").AddAttribute("name", "Work");
}

TEST(ExampleFile, BuiltWithTheOperationsGivesTheExactBytes) {
    // Fixes the length of the expected text too, so an accidental edit of the shared constant
    // stops the test here.
    ASSERT_EQ(kExample.size(), 583u);
    contacts::XmlDocument document;
    BuildExample(document);
    EXPECT_EQ(document.WriteDocumentToString(), kExample);
}

TEST(ExampleFile, ReadBackAndWrittenAgainGivesTheSameBytes) {
    contacts::XmlDocument document;
    // Set before the comparison because the default is two blanks, while the example is indented
    // by four.
    document.SetIndentString("    ");
    document.ReadDocument(kExample);

    ASSERT_EQ(document.Root().Name(), "contacts");
    ASSERT_EQ(document.Root().ChildCount(), 2);
    const contacts::XmlNode& zoe = *document.Root().ChildAt(1);
    EXPECT_EQ(zoe.FindChild("name")->Value(), "Zo\xE9 O'Hara");
    EXPECT_EQ(zoe.FindChild("address")->Value(), "[work] Smith & Sons, 4 Quay Street");
    EXPECT_EQ(zoe.FindChild("email")->PropertiesOrNull()->Item(0)->Value(), "no email");

    EXPECT_EQ(document.WriteDocumentToString(), kExample);
    std::string viaSink;
    contacts::StringSink sink(viaSink);
    // Both ways of writing, to a string and through a sink, must give identical bytes.
    document.WriteDocument(sink);
    EXPECT_EQ(viaSink, kExample);
}

} // namespace
