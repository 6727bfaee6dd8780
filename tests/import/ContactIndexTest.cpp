#include "import/ContactIndex.h"

#include "TestSupport.h"
#include "import/ContactMapping.h"

#include <gtest/gtest.h>

#include <random>

namespace importer {
namespace {

// The duplicate search as a plain pass over the root's children, rule by rule: the oracle
// that the index must agree with.
int LinearFind(const contacts::XmlNode& root, const std::string& fullName8, const std::string& fileAs8) {
    const int count = root.ChildCount();
    for (int i = 0; i < count; ++i) {
        std::string field = "FullName";
        const contacts::XmlNode* candidate = root.ChildAt(i);
        if (const contacts::XmlNode* f = candidate->FindChild("name_olfieldname"))
            field = f->Value();
        const contacts::XmlNode* name = candidate->FindChild("name");
        if (name == nullptr || !IsNotBlank(std::string_view(name->Value())))
            continue;
        std::string other;
        if (field == "FullName")
            other = fullName8;
        else if (field == "FileAs")
            other = fileAs8;
        else
            continue;
        if (ContactIndex::FoldCase(name->Value()) == ContactIndex::FoldCase(other))
            return i;
    }
    return -1;
}

contacts::XmlNode& AddCandidate(contacts::XmlNode& root, const std::string& elementName,
                                std::vector<std::pair<std::string, std::string>> children) {
    auto& element = root.AddChild(elementName);
    for (const auto& [name, value] : children)
        element.AddChildWithValue(name, value);
    return element;
}

class DuplicateSearch : public ::testing::Test {
protected:
    void SetUp() override {
        auto& root = document.Root();
        root.SetElementName("contacts");
        AddCandidate(root, "contact", {{"name", "Ann Lee"}, {"email", "ann@x"}});           // 0
        AddCandidate(root, "contact", {{"name", "BOB"}, {"name_olfieldname", "FileAs"}});   // 1
        AddCandidate(root, "contact", {{"name_olfieldname", "fullname"}, {"name", "Cy"}});  // 2
        AddCandidate(root, "contact", {{"name", "Dee"}, {"name_olfieldname", ""}});         // 3
        AddCandidate(root, "contact", {{"name", "  "}});                                    // 4
        AddCandidate(root, "contact", {{"name", "ann lee"}});                               // 5
        AddCandidate(root, "contact", {{"name", "old"}, {"name", "Eve"}});                  // 6
        AddCandidate(root, "group", {{"name", "Fay"}});                                     // 7
        AddCandidate(root, "contact", {{"name", " Gus"}});                                  // 8
        AddCandidate(root, "contact", {{"name", "\xC9mile"}});                              // 9
        AddCandidate(root, "contact", {{"email", "x@y"}});                                  // 10
        AddCandidate(root, "contact", {{"NAME", "Hal"}});                                   // 11
        AddCandidate(root, "contact", {{"name", "Ivy"}, {"name_olfieldname", "FullName"}}); // 12
        index.Build(root);
    }

    contacts::XmlDocument document;
    ContactIndex index;
};

TEST_F(DuplicateSearch, EdgeCases) {
    struct Row {
        std::string FullName, FileAs;
        int Expected;
    };
    const Row rows[] = {
        {"ANN LEE", "", 0},   // ASCII case folded; the first of two equal names wins
        {"x", "bob", 1},      // FileAs field: compared with FileAs whatever the FullName
        {"BOB", "", -1},      // ... and never with FullName
        {"Eve", "bob", 1},    // the earlier position wins across the two fields
        {"Cy", "Cy", -1},     // field text in another letter case
        {"Dee", "Dee", -1},   // empty field text
        {"  ", "  ", -1},     // blank names are passed over
        {"old", "", -1},      // two name children: the last counts
        {"EVE", "", 6},       //
        {"fay", "", 7},       // any element name
        {"Gus", "", -1},      // nothing is trimmed
        {" gus", "", 8},      //
        {"\xE9mile", "", -1}, // non-ASCII letters keep their case
        {"\xC9MILE", "", 9},  //
        {"hal", "", 11},      // the child lookup ignores letter case
        {"ivy", "", 12},      // "FullName" written out
        {"Zed", "Zed", -1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(index.FindExistingContact(row.FullName, row.FileAs), row.Expected) << row.FullName;
        EXPECT_EQ(LinearFind(document.Root(), row.FullName, row.FileAs), row.Expected) << row.FullName;
    }
}

TEST_F(DuplicateSearch, RefreshFollowsOverwritesAndAppends) {
    auto& root = document.Root();
    // The FileAs candidate overwritten by an Outlook contact loses its field child.
    root.ChildAt(1)->ClearElement();
    root.ChildAt(1)->AddChildWithValue("name", "Ann Lee");
    index.Refresh(1);
    EXPECT_EQ(index.FindExistingContact("x", "bob"), -1);
    EXPECT_EQ(index.FindExistingContact("ann lee", ""), 0);
    // The first of the equal names gone, the next by position takes over.
    root.ChildAt(0)->ClearElement();
    root.ChildAt(0)->AddChildWithValue("name", "Zed");
    index.Refresh(0);
    EXPECT_EQ(index.FindExistingContact("ann lee", ""), 1);
    EXPECT_EQ(index.FindExistingContact("zed", ""), 0);

    AddCandidate(root, "contact", {{"name", "New"}});
    index.Refresh(root.ChildCount() - 1);
    EXPECT_EQ(index.FindExistingContact("NEW", ""), root.ChildCount() - 1);
}

// Random documents and runs from a small alphabet, so that names collide often, with odd
// field texts, blank names, several or upper-case name children and other root children.
class RandomDocuments {
public:
    explicit RandomDocuments(unsigned seed) : rng_(seed) {}

    std::string Name() {
        static const char* const pieces[] = {"a", "A", "b", "B", " ", "\xE9", "\xC9", "\t"};
        std::string name;
        for (int n = Pick(4); n > 0; --n)
            name += pieces[Pick(8)];
        return name;
    }

    void Fill(contacts::XmlNode& element) {
        static const char* const fields[] = {"FullName", "FileAs", "fullname", "", "Other", "FILEAS"};
        const int names = Pick(5) == 0 ? 0 : 1 + Pick(2);
        const bool withField = Pick(3) == 0;
        if (withField && Pick(2) == 0)
            element.AddChildWithValue("name_olfieldname", fields[Pick(6)]);
        for (int i = 0; i < names; ++i)
            element.AddChildWithValue(Pick(6) == 0 ? "Name" : "name", Name());
        if (withField && Pick(2) == 0)
            element.AddChildWithValue("name_olfieldname", Pick(2) ? "FullName" : "FileAs");
        if (Pick(2) == 0)
            element.AddChildWithValue("email", Name());
    }

    void Document(contacts::XmlNode& root) {
        for (int n = Pick(40); n > 0; --n)
            Fill(root.AddChild(Pick(5) == 0 ? "group" : "contact"));
    }

    int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(rng_); }

private:
    std::mt19937 rng_;
};

TEST(DuplicateSearchDifferential, IndexAgreesWithTheLinearPass) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        RandomDocuments random(seed);
        contacts::XmlDocument document;
        auto& root = document.Root();
        random.Document(root);
        ContactIndex index;
        index.Build(root);
        for (int step = 0; step < 60; ++step) {
            const std::string fullName = random.Name();
            const std::string fileAs = random.Name();
            const int expected = LinearFind(root, fullName, fileAs);
            ASSERT_EQ(index.FindExistingContact(fullName, fileAs), expected)
                << "seed " << seed << " step " << step << " [" << fullName << "] [" << fileAs << "]";
            if (expected >= 0 && random.Pick(2) == 0) {
                auto* element = root.ChildAt(expected);
                element->ClearElement();
                // Mostly what the run writes, sometimes anything at all.
                if (random.Pick(3) == 0)
                    random.Fill(*element);
                else
                    element->AddChildWithValue("name", fullName);
                index.Refresh(expected);
            } else if (expected < 0 && random.Pick(3) != 0) {
                auto& element = root.AddChild("contact");
                element.AddChildWithValue("name", fullName);
                if (random.Pick(4) == 0)
                    random.Fill(element);
                index.Refresh(root.ChildCount() - 1);
            }
        }
    }
}

} // namespace
} // namespace importer
