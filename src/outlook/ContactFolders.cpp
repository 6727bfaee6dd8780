#include "outlook/ContactFolders.h"

#include "outlook/CodePage.h"

#include <memory>

namespace outlook {

namespace {

// Entries are added in walk order but can land before earlier ones in pre-order (an entry
// nested under a folder whose branch already ended above it), so the tree is kept as
// nodes and flattened at the end.
class Walk {
public:
    static constexpr int kNone = -1;

    void AddFolders(OutlookFolders& folders, int parent, std::u16string path) {
        int node = parent;
        for (std::unique_ptr<MAPIFolder> folder = folders.GetFirst(); folder; folder = folders.GetNext()) {
            if (folder->DefaultItemType() == olContactItem) {
                Node added;
                added.Entry.Ids.EntryId = folder->EntryID();
                added.Entry.Ids.StoreId = folder->StoreID();
                added.Entry.Ids.FolderPath = path + u"\\" + folder->Name();
                added.Entry.Text = ToSystemCodePage(folder->Name());
                node = Add(node, std::move(added));
            }
            std::unique_ptr<OutlookFolders> subFolders = folder->Folders();
            if (subFolders->Count() < 1) {
                path.clear();
                node = kNone;
            } else {
                AddFolders(*subFolders, node, path + u"\\" + folder->Name());
            }
        }
    }

    std::vector<ContactFolder> PreOrder() const {
        std::vector<ContactFolder> list;
        list.reserve(nodes_.size());
        for (int top : topLevel_)
            Flatten(top, -1, list);
        return list;
    }

private:
    struct Node {
        ContactFolder Entry;
        std::vector<int> Children;
    };

    int Add(int parent, Node node) {
        const int index = static_cast<int>(nodes_.size());
        nodes_.push_back(std::move(node));
        (parent == kNone ? topLevel_ : nodes_[parent].Children).push_back(index);
        return index;
    }

    void Flatten(int index, int parent, std::vector<ContactFolder>& list) const {
        const Node& node = nodes_[index];
        const int position = static_cast<int>(list.size());
        list.push_back(node.Entry);
        list.back().Parent = parent;
        for (int child : node.Children)
            Flatten(child, position, list);
    }

    std::vector<Node> nodes_;
    std::vector<int> topLevel_;
};

} // namespace

ContactFolderList ListContactFolders(NameSpace& session) {
    Walk walk;
    ContactFolderList list;
    try {
        std::unique_ptr<OutlookFolders> stores = session.Folders();
        walk.AddFolders(*stores, Walk::kNone, std::u16string());
    } catch (const RangeError&) {
        list.Complete = false;
    }
    list.Folders = walk.PreOrder();
    return list;
}

} // namespace outlook
