// Writing and reading back a document of the kind the import builds gives the same tree,
// byte for byte, whatever bytes its texts hold.
#include "contacts/XmlDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string RandomText(std::mt19937& random) {
    // Mostly ordinary letters, with every byte value possible and the markup characters,
    // blanks and line breaks at the ends made likely.
    static const std::string kSpecial = "&<>\"';#x \t\r\n\xE9\x80\xFF";
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
        switch (random() % 4) {
        case 0:
            text.push_back(static_cast<char>(random() % 256));
            break;
        case 1:
            text.push_back(kSpecial[random() % kSpecial.size()]);
            break;
        default:
            text.push_back(static_cast<char>('a' + random() % 26));
        }
    }
    return text;
}

void Build(contacts::XmlDocument& document, std::mt19937& random) {
    document.Root().SetElementName("contacts");
    const int contacts = 1 + static_cast<int>(random() % 8);
    for (int c = 0; c < contacts; ++c) {
        contacts::XmlNode& contact = document.Root().AddChild("contact");
        contact.AddChildWithValue("name", RandomText(random));
        const int emails = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < emails; ++e)
            contact.AddChildWithValue("email", RandomText(random)).AddAttribute("name", RandomText(random));
        if (random() % 2)
            contact.AddChildWithValue("address", "[home] " + RandomText(random));
        const int phones = static_cast<int>(random() % 4);
        for (int p = 0; p < phones; ++p)
            contact.AddChildWithValue("phone", RandomText(random)).AddAttribute("name", "Home 2");
    }
}

void ExpectSameTree(contacts::XmlNode& a, contacts::XmlNode& b) {
    ASSERT_EQ(a.Kind(), b.Kind());
    ASSERT_EQ(a.Name(), b.Name());
    ASSERT_EQ(a.NameSpace(), b.NameSpace());
    ASSERT_EQ(a.Value(), b.Value()) << "in " << a.Name();
    ASSERT_EQ(a.Properties().Count(), b.Properties().Count());
    for (int i = 0; i < a.Properties().Count(); ++i) {
        EXPECT_EQ(a.Properties().Item(i)->Name(), b.Properties().Item(i)->Name());
        EXPECT_EQ(a.Properties().Item(i)->Value(), b.Properties().Item(i)->Value());
    }
    ASSERT_EQ(a.ChildCount(), b.ChildCount()) << "in " << a.Name();
    for (int i = 0; i < a.ChildCount(); ++i)
        ExpectSameTree(*a.ChildAt(i), *b.ChildAt(i));
}

TEST(RoundTrip, BuiltDocumentsComeBackUnchanged) {
    contacts::XmlOptions entitiesOnly;
    entitiesOnly.Include(contacts::XmlOption::AutoIndent);
    entitiesOnly.Include(contacts::XmlOption::AutoEncodeEntity);
    for (contacts::XmlOptions options : {contacts::XmlOptions::Default(), entitiesOnly}) {
        std::mt19937 random(2024);
        for (int round = 0; round < 300; ++round) {
            contacts::XmlDocument built;
            built.SetIndentString("    ");
            built.SetOptions(options);
            Build(built, random);
            const std::string bytes = built.WriteDocumentToString();

            contacts::XmlDocument read;
            read.SetIndentString("    ");
            read.SetOptions(options);
            read.ReadDocument(bytes);
            ExpectSameTree(built.Root(), read.Root());
            EXPECT_EQ(read.WriteDocumentToString(), bytes);
            if (HasFatalFailure() || HasFailure()) {
                ADD_FAILURE() << "round " << round << ":\n" << bytes;
                return;
            }
        }
    }
}

// Files of other origin: the bytes a first reading writes, which must read back into the
// same tree and write again into the same bytes.
struct Reread {
    std::string input;
    std::string written; // after the declaration line
    // Names are written escaped but read as they stand, so a name that escaping changes
    // grows by one level of escaping per round trip: such a file reads back, no more.
    bool stable = true;
};

const Reread kRereads[] = {
    // A root whose name, once its prefix is dropped or empty, begins with "!" or "?" would
    // read as a prolog item; an empty prefix in front keeps it an element.
    {"<x:!ac:tc~t/></x:?o\xFF\xFF\xFF?>", "<:!ac:tc~t/>\r\n"},
    {std::string("<\xFF\xFF:!\xFF\xFF<xDOx:?/><g\xFF\xFF\xFF>"), "<:!&#xFF;&#xFF;&lt;xDOx:?/>\r\n", false},
    {"<:?xml\xFFtsy-leshee~\xFF\xCCKA[/>", "<:?xml&#xFF;tsy-leshee~&#xFF;&#xCC;KA[/>\r\n", false},
    {"<:?xml v=\"1\">t</:?XML>", "<:?xml v=\"1\">t</:?xml>\r\n"},
    // Children that would read as a comment or a CDATA section.
    {"<r><:!--x/><:![CDATA[y>z</:![CDATA[y></r>", "<r>\r\n    <:!--x/>\r\n    <:![CDATA[y>z</:![CDATA[y>\r\n</r>\r\n"},
    // Nameless children keep their text, attributes and children.
    {"<r><>x</></r>", "<r>\r\n    <:>x</:>\r\n</r>\r\n"},
    {"<r><></><: a=\"1\"/><p:><b/></p:></r>",
     "<r>\r\n    <:/>\r\n    <: a=\"1\"/>\r\n    <p:>\r\n        <b/>\r\n    </p:>\r\n</r>\r\n"},
};

TEST(RoundTrip, WhatIsReadIsWrittenReadableAndStable) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
    for (const Reread& row : kRereads) {
        SCOPED_TRACE(row.input);
        contacts::XmlDocument first;
        first.SetIndentString("    ");
        first.ReadDocument(row.input);
        const std::string written = first.WriteDocumentToString();
        EXPECT_EQ(written, declaration + row.written);

        contacts::XmlDocument second;
        second.SetIndentString("    ");
        ASSERT_NO_THROW(second.ReadDocument(written));
        if (!row.stable)
            continue;
        EXPECT_EQ(second.WriteDocumentToString(), written);
        ExpectSameTree(first.Root(), second.Root());
    }
}

TEST(RoundTrip, FilesTheSystemWritesHoldOnlySevenBitBytes) {
    std::mt19937 random(7);
    contacts::XmlDocument built;
    Build(built, random);
    for (char c : built.WriteDocumentToString())
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
}

} // namespace
