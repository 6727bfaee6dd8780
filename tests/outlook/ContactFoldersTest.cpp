/*
 * Runs ListContactFolders against fake Outlook stores built from short text descriptions and
 * checks the flat list that comes back. Each test parses a description, arms any failure it wants,
 * and only then walks, because the walk itself makes the calls that are counted. The resulting
 * folders are reduced to rows of text, parent and path, or to their texts alone, for comparison. A
 * range error must give a partial list marked incomplete, while other call errors must come out as
 * exceptions.
 */
#include "outlook/ContactFolders.h"

#include "fake/FakeOutlook.h"
#include "outlook/CodePage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace outlook;
using namespace outlook::fake;

namespace {

// The part of a ContactFolder that can be written down as a literal. The entry and store ids are
// left out here and checked by looking the folder up again.
struct Row {
    std::string text;
    int parent;
    std::u16string path;
    bool operator==(const Row&) const = default;
};

// googletest finds this by argument-dependent lookup when it prints a mismatch, so it has to stay
// in Row's namespace. The path is converted because a narrow stream cannot print UTF-16 text.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.text << ", " << row.parent << ", " << Utf16ToUtf8(row.path) << "}";
}

std::vector<Row> Rows(const ContactFolderList& list) {
    std::vector<Row> rows;
    for (const ContactFolder& folder : list.Folders)
        rows.push_back({folder.Text, folder.Parent, folder.Ids.FolderPath});
    return rows;
}

// Connects first because Session() throws on a fake that is not connected. Exceptions from the
// walk pass through to the test.
ContactFolderList Walk(FakeOutlook& outlook) {
    outlook.Connect();
    return ListContactFolders(*outlook.Session());
}

// C1 has no subfolders, so C2 after it starts again at the top; K comes after the walk
// below C and nests under C, before C2 in pre-order although it was found after it.
const char* const kWorkedExample = "store \"R\"\n"
                                   "  folder \"D\" IPF.Note\n"
                                   "  folder \"C\" IPF.Contact\n"
                                   "    folder \"C1\" IPF.Contact\n"
                                   "    folder \"C2\" IPF.Contact\n"
                                   "  folder \"K\" IPF.Contact\n"
                                   "store \"S\" IPF.Note\n"
                                   "  folder \"L\" IPF.Contact\n";

} // namespace

// In the expected rows, parent -1 marks an entry at the top and 0 refers to the first row. The
// first folder inside its parent carries the whole path, as in \C\C1, while a later sibling starts
// again with its own name, as in \C2 and \K.
TEST(ContactFolders, Shapes) {
    const struct {
        const char* name;
        std::string description;
        std::vector<Row> rows;
    } cases[] = {
        {"worked example",
         kWorkedExample,
         {{"C", -1, u"\\C"}, {"C1", 0, u"\\C\\C1"}, {"K", 0, u"\\K"}, {"C2", -1, u"\\C2"}, {"L", -1, u"\\S\\L"}}},
        // A contact folder with subfolders stays the current entry after its walk, even
        // for the next store's root.
        {"contact root folders and a sub-class",
         "store \"Mine\" IPF.Contact\n"
         "  folder \"A\" IPF.Contact.MOC.QuickContacts\n"
         "  folder \"B\" IPF.Contact\n"
         "store \"Other\" IPF.Contact\n",
         {{"Mine", -1, u"\\Mine"}, {"A", 0, u"\\Mine\\A"}, {"Other", 0, u"\\Other"}, {"B", -1, u"\\B"}}},
        {"below folders of other types the path stays whole",
         "store \"S\"\n"
         "  folder \"Mail\" IPF.Note\n"
         "    folder \"Cal\" IPF.Appointment\n"
         "      folder \"Deep\" IPF.Contact\n"
         "        folder \"Deeper\" IPF.Contact\n",
         {{"Deep", -1, u"\\S\\Mail\\Cal\\Deep"}, {"Deeper", 0, u"\\S\\Mail\\Cal\\Deep\\Deeper"}}},
        {"the text is 8-bit, the path stays UTF-16",
         "store \"S\"\n"
         "  folder \"Контакты €\" IPF.Contact\n",
         {{"Kontakty \x80", -1, u"\\S\\Контакты €"}}},
        {"contacts in a folder of another type do not count",
         "store \"S\"\n"
         "  folder \"Notes\" IPF.Note\n"
         "    contact\n"
         "      FullName \"x\"\n",
         {}},
    };
    for (const auto& c : cases) {
        FakeOutlook outlook(ParseOutlookDescription(c.description));
        const ContactFolderList list = Walk(outlook);
        EXPECT_EQ(Rows(list), c.rows) << c.name;
        // Complete is also expected for an empty list: finding no contact folder is a full result,
        // not a failure.
        EXPECT_TRUE(list.Complete) << c.name;
    }
}

TEST(ContactFolders, IdsFindTheFolderAgain) {
    FakeOutlook outlook(ParseOutlookDescription(kWorkedExample));
    const ContactFolderList list = Walk(outlook);
    ASSERT_EQ(list.Folders.size(), 5u);
    // Pre-order gives C, C1, K, C2, L, so index 2 is K in store R and index 4 is L in store S. The
    // size assertion above guards both.
    const FolderIds& k = list.Folders[2].Ids;
    EXPECT_EQ(k.EntryId, outlook.EntryIdOf({u"R", u"K"}));
    EXPECT_EQ(k.StoreId, outlook.StoreIdOf(u"R"));
    EXPECT_EQ(list.Folders[4].Ids.StoreId, outlook.StoreIdOf(u"S"));
    const auto folder = outlook.Session()->GetFolderFromID(k.EntryId, k.StoreId);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Name(), u"K");
}

// An entry counts only once its path and text have both been read: failing the third Name call
// loses C, failing the fourth keeps it. The GetNext calls of all folder collections share one
// count: 1 reaches C, 2 C2, 3 the end below C, 4 K, 5 the end of R, 6 store S, 7 the end of S.
TEST(ContactFolders, RangeErrorKeepsWhatWasFoundInPreOrder) {
    const struct {
        const char* member;
        int occurrence;
        std::vector<std::string> texts;
    } cases[] = {
        {"NameSpace.Folders", 1, {}},
        {"MAPIFolder.Name", 3, {}},                     // R's path, then C's path, then C's text
        {"MAPIFolder.Name", 4, {"C"}},                  // the path below C
        {"Folders.GetNext", 5, {"C", "C1", "K", "C2"}}, // after K, the last folder of R
        {"Folders.GetNext", 7, {"C", "C1", "K", "C2", "L"}},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.member) + " #" + std::to_string(c.occurrence);
        // A new fake for each case, so that occurrences are counted from zero again.
        FakeOutlook outlook(ParseOutlookDescription(kWorkedExample));
        outlook.FailCallWithRangeError(c.member, c.occurrence);
        const ContactFolderList list = Walk(outlook);
        std::vector<std::string> texts;
        for (const ContactFolder& folder : list.Folders)
            texts.push_back(folder.Text);
        EXPECT_EQ(texts, c.texts) << name;
        EXPECT_FALSE(list.Complete) << name;
    }
}

TEST(ContactFolders, OtherErrorsReachTheCaller) {
    for (const char* member : {"NameSpace.Folders", "MAPIFolder.StoreID", "Folders.Count"}) {
        FakeOutlook outlook(ParseOutlookDescription(kWorkedExample));
        // kAlways makes the first use of the member fail, wherever in the walk it comes. The cast
        // is needed because the unsigned literal does not fit a positive int32.
        outlook.FailCall(member, FakeOutlook::kAlways, static_cast<std::int32_t>(0x80040154u));
        EXPECT_THROW(Walk(outlook), OutlookError) << member;
    }
}
