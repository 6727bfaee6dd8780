// Reading random documents, serialized here by the test's own plain rules, gives back the tree
// they were made from. The records repeat a few shapes with near-miss names (prefixes of one
// another, prefixed names, other letter case, long names), the input on which a reader that
// recognises names by what it saw before would go wrong.
#include "contacts/XmlDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// FromShape fills either the value or the children, never both, which matches what the reader
// gives back: an element with child nodes reports an empty value.
struct Model {
    std::string nameSpace;
    std::string name;
    std::string value;
    std::vector<std::pair<std::string, std::string>> attributes; // full name, value
    std::vector<Model> children;
};

// An entry with a colon stands for prefix and local name together. RandomShape keeps it whole in
// the name field, and FromShape does the splitting.
const char* const kNames[] = {"a",     "ab",      "abc",      "name",  "Name",         "names", "x:name",
                              "y:nam", "contact", "contact2", "email", "emailaddress", "n:a",   "averylongname"};
const char* const kAttributes[] = {"n", "na", "name", "name2", "x:name", "NAME", "nameattribute"};

// The list has to be a real, non-empty array: its size is the divisor, and a plain pointer would
// not work with std::size.
std::string Pick(std::mt19937& random, const auto& list) {
    return list[random() % std::size(list)];
}

// Gives 1 to 12 bytes, so a value made here is never empty and cannot be mistaken for an element
// without content. It may consist of blanks alone, which the reader must still keep as a value.
std::string RandomValue(std::mt19937& random) {
    static const std::string kBytes = "abcXYZ 019-.@&<>'\"\xE9";
    std::string text;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i)
        text.push_back(kBytes[random() % kBytes.size()]);
    return text;
}

// A name that is most often the template's and otherwise a near miss of it.
std::string Vary(std::mt19937& random, const std::string& name, const auto& list) {
    // One call in four draws again from the list. That draw can hit the same name, so slightly
    // fewer than a quarter of the names really change.
    return random() % 4 == 0 ? Pick(random, list) : name;
}

// Copies the shape's structure child by child, so records of one shape differ in names, attributes
// and values but not in the number of children at any level.
Model FromShape(std::mt19937& random, const Model& shape) {
    Model node;
    const std::string full =
        Vary(random, shape.nameSpace.empty() ? shape.name : shape.nameSpace + ":" + shape.name, kNames);
    // "x:name" has its colon at 1 and gives the prefix "x" and the name "name"; "contact" has none
    // and keeps an empty prefix. The first colon is enough because no entry of kNames has two.
    const std::size_t colon = full.find(':');
    node.nameSpace = colon == std::string::npos ? "" : full.substr(0, colon);
    node.name = colon == std::string::npos ? full : full.substr(colon + 1);
    for (const auto& attribute : shape.attributes) {
        // One attribute in eight is left out, so the attribute that follows may turn up where
        // another one stood in the previous record.
        if (random() % 8 != 0)
            node.attributes.emplace_back(Vary(random, attribute.first, kAttributes), RandomValue(random));
    }
    for (const Model& child : shape.children)
        node.children.push_back(FromShape(random, child));
    // Only leaves get a value, and one leaf in five stays empty so that Serialize also writes
    // elements without content.
    if (node.children.empty() && random() % 5 != 0)
        node.value = RandomValue(random);
    return node;
}

// The depth falls by one per level and ends the recursion at 0. Called with 3, it gives at most
// four levels, with up to four children under each node.
Model RandomShape(std::mt19937& random, int depth) {
    Model shape;
    shape.name = Pick(random, kNames);
    // The same attribute name may be drawn twice for one element. ExpectTree compares by position
    // and count, so both have to survive reading.
    const int attributes = static_cast<int>(random() % 3);
    for (int i = 0; i < attributes; ++i)
        shape.attributes.emplace_back(Pick(random, kAttributes), "");
    const int children = depth > 0 ? static_cast<int>(random() % 5) : 0;
    for (int i = 0; i < children; ++i)
        shape.children.push_back(RandomShape(random, depth - 1));
    return shape;
}

// Only the characters that could end or distort the output are replaced: attribute values are
// written in double quotes, so an apostrophe and ">" may stay raw. Each input byte is looked at
// once, so the "&" of an added entity is not escaped again: a<b becomes a&lt;b.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The generator chooses only among spellings that mean the same, such as the blanks around "=" or
// the form of an empty element. The model is finished by then, so no draw here changes the
// expected tree.
void Serialize(const Model& node, std::mt19937& random, std::string& out) {
    const std::string full = node.nameSpace.empty() ? node.name : node.nameSpace + ":" + node.name;
    out += "<" + full;
    for (const auto& [name, value] : node.attributes)
        out += (random() % 2 ? " " : "\r\n\t") + name + (random() % 2 ? "=" : " = ") + "\"" + Escaped(value) + "\"";
    if (node.children.empty() && node.value.empty()) {
        out += random() % 2 ? "/>" : "></" + full + ">";
        return;
    }
    out += ">";
    // The text is written flush against both tags, since any added blank would be read as part of
    // the value.
    if (node.children.empty()) {
        out += Escaped(node.value);
    } else {
        for (const Model& child : node.children) {
            // Blanks between child elements must leave no text node behind; if they did, the child
            // count in ExpectTree would be off.
            out += random() % 2 ? "\r\n    " : "";
            Serialize(child, random, out);
        }
        out += "\r\n";
    }
    out += "</" + full + ">";
}

// The ASSERT macros leave only the current call, so after a mismatch in a child the loop of its
// parent goes on. The caller has to ask for failures itself. The path names the place in each
// message, for example "/contacts/name".
void ExpectTree(const Model& model, const contacts::XmlNode& read, const std::string& path) {
    const std::string here = path + "/" + model.name;
    ASSERT_EQ(read.Kind(), contacts::XmlNodeKind::Element) << here;
    ASSERT_EQ(read.Name(), model.name) << here;
    ASSERT_EQ(read.NameSpace(), model.nameSpace) << here;
    ASSERT_EQ(read.Value(), model.value) << here;
    // The count is checked first so that the Item calls below stay within the list.
    ASSERT_EQ(read.Properties().Count(), static_cast<int>(model.attributes.size())) << here;
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const contacts::XmlAttribute* prop = read.Properties().Item(static_cast<int>(i));
        EXPECT_EQ(prop->FullName(), model.attributes[i].first) << here;
        EXPECT_EQ(prop->Value(), model.attributes[i].second) << here;
    }
    ASSERT_EQ(read.ChildCount(), static_cast<int>(model.children.size())) << here;
    for (std::size_t i = 0; i < model.children.size(); ++i)
        ExpectTree(model.children[i], *read.ChildAt(static_cast<int>(i)), here);
}

// The fixed seed makes a failing round repeatable. Each round builds 1 to 40 records from three
// shapes, so most names recur while some differ slightly.
TEST(RandomDocument, RecordsOfRepeatedShapesWithNearMissNamesReadAsBuilt) {
    std::mt19937 random(1717);
    for (int round = 0; round < 200; ++round) {
        std::vector<Model> shapes;
        for (int i = 0; i < 3; ++i)
            shapes.push_back(RandomShape(random, 3));
        Model root;
        root.name = "contacts";
        const int records = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < records; ++i)
            root.children.push_back(FromShape(random, shapes[random() % shapes.size()]));
        std::string bytes = "<?xml version=\"1.0\"?>\r\n";
        Serialize(root, random, bytes);

        contacts::XmlDocument document;
        ASSERT_NO_THROW(document.ReadDocument(bytes)) << bytes;
        ExpectTree(root, document.Root(), "");
        // Stops at the first bad round and prints its whole input, since later rounds would only
        // bury it under more output.
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "round " << round << ":\n" << bytes;
            return;
        }
    }
}

// A name that stands where another was seen before, and fails to be it only in its last
// byte or in what follows it, is still read as itself, errors included.
TEST(RandomDocument, ANearMissOfAKnownNameIsReadAsItself) {
    struct Case {
        const char* input;
        const char* message; // empty: read without error
        const char* lastName;
    };
    // In each row the first "c" introduces a name and the second "c" has the near miss at the same
    // place. The rows that break off directly after a name check that the end of the data is not
    // taken for the end of a known name.
    const Case cases[] = {
        {"<r><c><name>1</name></c><c><names>2</names></c></r>", "", "names"},
        {"<r><c><name>1</name></c><c><nam>2</nam></c></r>", "", "nam"},
        {"<r><c><name>1</name></c><c><name:x>2</name:x></c></r>", "", "x"},
        {"<r><c><name>1</name></c><c><Name>2</NAME></c></r>", "", "Name"},
        {"<r><c><name x=\"1\"/></c><c><name xy=\"2\"/></c></r>", "", "name"},
        {"<r><c><name x=\"1\"/></c><c><name x:y=\"2\"/></c></r>", "", "name"},
        {"<r><c><name>1</name></c><c><name",
         "Invalid XML Element: Erroneous end of tag, expecting </name> but </> found", ""},
        {"<r><c><name x=\"1\"/></c><c><name x.=\"2\"/></c></r>",
         "Invalid XML Element: Unexpected character in property declaration (\".\" found)", ""},
        {"<r><c><name x=\"1\"/></c><c><name x",
         "Invalid XML Element: Erroneous end of tag, expecting </name> but </> found", ""},
        {"<r><c><abcdefgh/></c><c><abcdefgh",
         "Invalid XML Element: Erroneous end of tag, expecting </abcdefgh> but </> found", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        contacts::XmlDocument document;
        if (*c.message != '\0') {
            try {
                document.ReadDocument(c.input);
                ADD_FAILURE() << "no error";
            } catch (const contacts::XmlError& error) {
                EXPECT_STREQ(error.what(), c.message);
            }
            continue;
        }
        document.ReadDocument(c.input);
        // The near miss is the first child of the second "c". Name() leaves the prefix out, so
        // "name:x" is expected as "x".
        const contacts::XmlNode& last = *document.Root().ChildAt(1)->ChildAt(0);
        EXPECT_EQ(last.Name(), c.lastName);
    }
}

} // namespace
