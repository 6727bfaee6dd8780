#include "wizard/logic/FoldersPage.h"

#include "fake/FakeOutlook.h"
#include "outlook/CodePage.h"
#include "wizard/logic/MemoryCheckTree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace wizard;
using outlook::Utf16ToUtf8;
using outlook::fake::FakeOutlook;
using outlook::fake::ParseOutlookDescription;

namespace {

class RecordingButtons : public FolderPageButtons {
public:
    bool next = true, checkAll = true, uncheckAll = true; // as the form leaves them before the page

    void SetNextEnabled(bool on) override { next = on; }
    void SetCheckAllEnabled(bool on) override { checkAll = on; }
    void SetUncheckAllEnabled(bool on) override { uncheckAll = on; }
};

struct Row {
    std::string text;
    int parent; // index of the parent node, -1 for a top-level node
    std::u16string path;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.text << ", " << row.parent << ", " << Utf16ToUtf8(row.path) << "}";
}

struct Page {
    explicit Page(const std::string& description)
        : outlook(ParseOutlookDescription(description)), logic(outlook, tree, view) {}

    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (int i = 0; i < tree.Count(); ++i) {
            const CheckTreeNode node = tree.NodeAt(i);
            const CheckTreeNode parent = tree.Parent(node);
            rows.push_back({tree.Text(node), parent ? tree.IndexOf(parent) : -1,
                            tree.Record(node) ? tree.Record(node)->FolderPath : u"(released)"});
        }
        return rows;
    }
    int Ticked() const {
        int ticked = 0;
        for (int i = 0; i < tree.Count(); ++i) {
            ticked += tree.Checked(tree.NodeAt(i)) ? 1 : 0;
        }
        return ticked;
    }
    int Expanded() const {
        int expanded = 0;
        for (int i = 0; i < tree.Count(); ++i) {
            expanded += tree.Expanded(tree.NodeAt(i)) ? 1 : 0;
        }
        return expanded;
    }

    FakeOutlook outlook;
    MemoryCheckTree tree;
    RecordingButtons view;
    FoldersPage logic;
};

const char* const kWorkedExample = "store \"R\"\n"
                                   "  folder \"D\" IPF.Note\n"
                                   "  folder \"C\" IPF.Contact\n"
                                   "    folder \"C1\" IPF.Contact\n"
                                   "    folder \"C2\" IPF.Contact\n"
                                   "  folder \"K\" IPF.Contact\n"
                                   "store \"S\" IPF.Note\n"
                                   "  folder \"L\" IPF.Contact\n";

} // namespace

TEST(FoldersPage, WorkedExampleNodeForNode) {
    Page page(kWorkedExample);
    EXPECT_TRUE(page.logic.Enter());

    const std::vector<Row> expected{
        {"C", -1, u"\\C"}, {"C1", 0, u"\\C\\C1"}, {"K", 0, u"\\K"}, {"C2", -1, u"\\C2"}, {"L", -1, u"\\S\\L"},
    };
    EXPECT_EQ(page.Rows(), expected);
    EXPECT_EQ(page.Ticked(), 5);
    EXPECT_EQ(page.Expanded(), 5);
    EXPECT_TRUE(page.view.next);
    EXPECT_TRUE(page.view.checkAll);
    EXPECT_TRUE(page.view.uncheckAll);
    EXPECT_TRUE(page.logic.Built());
    EXPECT_TRUE(page.outlook.Connected());
    ASSERT_NE(page.logic.Session(), nullptr);

    // Each record finds its folder again through the session.
    const FolderIds* k = page.tree.Record(page.tree.NodeAt(2));
    EXPECT_EQ(k->EntryId, page.outlook.EntryIdOf({u"R", u"K"}));
    EXPECT_EQ(k->StoreId, page.outlook.StoreIdOf(u"R"));
    const auto folder = page.logic.Session()->GetFolderFromID(k->EntryId, k->StoreId);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Name(), u"K");
    const FolderIds* l = page.tree.Record(page.tree.NodeAt(4));
    EXPECT_EQ(l->StoreId, page.outlook.StoreIdOf(u"S"));
    EXPECT_NE(l->StoreId, k->StoreId);
}

TEST(FoldersPage, WalkShapes) {
    const struct {
        const char* name;
        std::string description;
        std::vector<Row> rows;
    } cases[] = {
        // A contact folder with subfolders stays the current node after its walk, even
        // for the next store's root.
        {"contact root folders and a sub-class",
         "store \"Mine\" IPF.Contact\n"
         "  folder \"A\" IPF.Contact.MOC.QuickContacts\n"
         "  folder \"B\" IPF.Contact\n"
         "store \"Other\" IPF.Contact\n",
         {{"Mine", -1, u"\\Mine"}, {"A", 0, u"\\Mine\\A"}, {"Other", 0, u"\\Other"}, {"B", -1, u"\\B"}}},
        {"a contact folder below folders of other types keeps the whole path",
         "store \"S\"\n"
         "  folder \"Mail\" IPF.Note\n"
         "    folder \"Cal\" IPF.Appointment\n"
         "      folder \"Deep\" IPF.Contact\n"
         "        folder \"Deeper\" IPF.Contact\n",
         {{"Deep", -1, u"\\S\\Mail\\Cal\\Deep"}, {"Deeper", 0, u"\\S\\Mail\\Cal\\Deep\\Deeper"}}},
        {"the node text is 8-bit, the path stays UTF-16",
         "store \"S\"\n"
         "  folder \"Контакты €\" IPF.Contact\n",
         {{"Kontakty \x80", -1, u"\\S\\Контакты €"}}},
        {"items do not make a folder a contact folder",
         "store \"S\"\n"
         "  folder \"Notes\" IPF.Note\n"
         "    contact\n"
         "      FullName \"x\"\n",
         {}},
    };
    for (const auto& c : cases) {
        Page page(c.description);
        EXPECT_TRUE(page.logic.Enter());
        EXPECT_EQ(page.Rows(), c.rows) << c.name;
    }
}

TEST(FoldersPage, NoContactFolderLeavesEverythingDisabled) {
    Page page("store \"S\"\n  folder \"Inbox\" IPF.Note\n    folder \"Sub\"\nstore \"T\" IPF.Task\n");
    EXPECT_TRUE(page.logic.Enter());
    EXPECT_EQ(page.tree.Count(), 0);
    EXPECT_FALSE(page.view.next);
    EXPECT_FALSE(page.view.checkAll);
    EXPECT_FALSE(page.view.uncheckAll);

    page.view.next = true; // whatever state the page left behind
    EXPECT_TRUE(page.logic.Enter());
    EXPECT_FALSE(page.view.next);
}

TEST(FoldersPage, LaterEntriesOnlyRecount) {
    Page page(kWorkedExample);
    EXPECT_TRUE(page.logic.Enter());
    const std::size_t callsAfterBuild = page.outlook.Calls().size();
    const std::vector<Row> rows = page.Rows();

    page.logic.btnUncheckAllClick();
    EXPECT_EQ(page.Ticked(), 0);
    EXPECT_FALSE(page.view.next);

    // Back, then forward again.
    EXPECT_TRUE(page.logic.Enter());
    EXPECT_EQ(page.outlook.Calls().size(), callsAfterBuild);
    EXPECT_EQ(page.Rows(), rows);
    EXPECT_EQ(page.Ticked(), 0);
    EXPECT_FALSE(page.view.next);

    // A tick by mouse enables Next; "Check all" ticks the nodes the user left unticked.
    page.tree.ClickBox(page.tree.NodeAt(3));
    page.logic.jvtvFoldersTreeClick();
    EXPECT_TRUE(page.view.next);
    page.tree.ClickBox(page.tree.NodeAt(3));
    page.logic.jvtvFoldersTreeClick();
    EXPECT_FALSE(page.view.next);
    page.tree.ClickBox(page.tree.NodeAt(1));
    page.logic.btnCheckAllClick();
    EXPECT_EQ(page.Ticked(), 5);
    EXPECT_TRUE(page.view.next);
    page.tree.ClickBox(page.tree.NodeAt(0));
    page.logic.btnUncheckAllClick();
    EXPECT_EQ(page.Ticked(), 0);
}

TEST(FoldersPage, RangeErrorIsSwallowedAndTheTreeStaysAsFarAsItGot) {
    const struct {
        const char* member;
        int occurrence;
        int nodes;
    } cases[] = {
        {"Application.Connect", 1, 0}, {"MAPIFolder.Name", 3, 0}, // R's path, then C's path, then C's node text
        {"MAPIFolder.Name", 4, 1},                                // C's node is added, the path below C is being built
        {"Folders.GetNext", 5, 4},                                // after K, the last folder of R
        {"Folders.GetNext", 6, 4},                                // moving on to the store S
        {"Folders.GetNext", 7, 5},                                // after L, the last folder of S
    };
    for (const auto& c : cases) {
        Page page(kWorkedExample);
        page.outlook.FailCallWithRangeError(c.member, c.occurrence);
        EXPECT_TRUE(page.logic.Enter());
        const std::string name = std::string(c.member) + " #" + std::to_string(c.occurrence);
        EXPECT_EQ(page.tree.Count(), c.nodes) << name;
        EXPECT_EQ(page.Ticked(), 0) << name;
        EXPECT_EQ(page.Expanded(), 0) << name;
        EXPECT_FALSE(page.view.next) << name;
        EXPECT_FALSE(page.view.checkAll) << name;
        EXPECT_FALSE(page.view.uncheckAll) << name;
        EXPECT_TRUE(page.logic.Built()) << name;
    }

    // The build is not tried again; ticking a node by hand still enables Next.
    Page page(kWorkedExample);
    page.outlook.FailCallWithRangeError("Folders.GetNext", 5);
    EXPECT_TRUE(page.logic.Enter());
    const std::size_t calls = page.outlook.Calls().size();
    EXPECT_TRUE(page.logic.Enter());
    EXPECT_EQ(page.outlook.Calls().size(), calls);
    EXPECT_FALSE(page.view.next);
    page.tree.ClickBox(page.tree.NodeAt(2));
    page.logic.jvtvFoldersTreeClick();
    EXPECT_TRUE(page.view.next);
}

// The wizard cannot go on then; it says so and closes (the logic's own tests).
TEST(FoldersPage, OtherErrorsFailTheBuild) {
    const char* const members[] = {"Application.Connect", "Application.Session", "NameSpace.Folders",
                                   "MAPIFolder.StoreID", "Folders.Count"};
    for (const char* member : members) {
        Page page(kWorkedExample);
        page.outlook.FailCall(member, FakeOutlook::kAlways, static_cast<std::int32_t>(0x80040154u));
        EXPECT_FALSE(page.logic.Enter()) << member;
        EXPECT_TRUE(page.logic.Built()) << member;
        EXPECT_FALSE(page.view.next) << member;
        EXPECT_FALSE(page.view.checkAll) << member;
    }
}

TEST(FoldersPage, ReleaseFreesEveryRecordOnce) {
    Page page(kWorkedExample);
    EXPECT_TRUE(page.logic.Enter());
    page.logic.ReleaseRecords();
    for (int i = 0; i < page.tree.Count(); ++i) {
        EXPECT_EQ(page.tree.Record(page.tree.NodeAt(i)), nullptr);
    }
    page.logic.ReleaseRecords(); // nodes without a record are passed over
    EXPECT_EQ(page.tree.Count(), 5);
}

TEST(MemoryCheckTree, LaterNodesCanTakeLowerIndices) {
    MemoryCheckTree tree;
    const CheckTreeNode a = tree.AddNode({}, "a", nullptr);
    const CheckTreeNode b = tree.AddNode({}, "b", nullptr);
    const CheckTreeNode a1 = tree.AddNode(a, "a1", std::make_unique<FolderIds>());
    EXPECT_EQ(tree.IndexOf(a1), 1);
    EXPECT_EQ(tree.IndexOf(b), 2);
    tree.SetChecked(a, true);
    EXPECT_FALSE(tree.Checked(a1));
    tree.ClickBox(a1);
    tree.ClickBox(a);
    EXPECT_TRUE(tree.Checked(a1));
    EXPECT_FALSE(tree.Checked(a));
    tree.Expand(a);
    EXPECT_FALSE(tree.Expanded(a1));
    // The folder-tree build swallows exactly this kind, as it does for the window's tree.
    EXPECT_THROW(tree.NodeAt(3), outlook::RangeError);
}

TEST(FoldersPage, TickedFoldersAreTheTickedNodesWithRecordsInIndexOrder) {
    Page page("store \"R\"\n");
    auto record = [](const char16_t* path) { return std::make_unique<FolderIds>(FolderIds{u"e", u"s", path}); };
    const CheckTreeNode a = page.tree.AddNode({}, "A", record(u"\\A"));
    const CheckTreeNode b = page.tree.AddNode({}, "B", record(u"\\B"));
    const CheckTreeNode a1 = page.tree.AddNode(a, "A1", record(u"\\A\\A1")); // index 1, before B
    page.tree.SetChecked(page.tree.AddNode({}, "Released", nullptr), true);
    page.tree.SetChecked(b, true);
    page.tree.SetChecked(a1, true); // its unticked parent does not matter
    std::vector<std::u16string> paths;
    for (const FolderIds& ids : page.logic.TickedFolders())
        paths.push_back(ids.FolderPath);
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"\\A\\A1", u"\\B"}));
}
