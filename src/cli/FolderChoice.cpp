#include "cli/FolderChoice.h"

#include "cli/Console.h"

#include "outlook/CodePage.h"

#include <algorithm>
#include <cctype>

namespace cli {

namespace {

using namespace outlook;

std::string PathOf(const TFolderIds& record) {
    return Utf16ToUtf8(record.FolderPath);
}

std::string LabelOf(const StoreLabels& labels, const TFolderIds& record) {
    auto found = labels.find(record.StoreId);
    return found == labels.end() ? std::string() : found->second;
}

bool IsIndex(const std::string& choice) {
    return !choice.empty() && choice.size() < 10 && std::all_of(choice.begin(), choice.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// Every node that the choice names; a path is tried whole before it is split at a
// ":\" into file and path, because a folder's own name may hold ":\" too.
std::vector<CheckTreeNode> Matches(const CheckTree& tree, const std::string& choice, const StoreLabels& labels) {
    std::vector<CheckTreeNode> found;
    if (IsIndex(choice)) {
        const int index = std::stoi(choice);
        if (index < tree.Count() && tree.Record(tree.NodeAt(index)))
            found.push_back(tree.NodeAt(index));
        return found;
    }
    for (int i = 0; i < tree.Count(); ++i) {
        CheckTreeNode node = tree.NodeAt(i);
        const TFolderIds* record = tree.Record(node);
        if (record && PathOf(*record) == choice)
            found.push_back(node);
    }
    for (std::size_t colon = choice.find(":\\"); found.empty() && colon != std::string::npos;
         colon = choice.find(":\\", colon + 1)) {
        const std::string file = choice.substr(0, colon);
        const std::string path = choice.substr(colon + 1);
        for (int i = 0; i < tree.Count(); ++i) {
            CheckTreeNode node = tree.NodeAt(i);
            const TFolderIds* record = tree.Record(node);
            if (record && PathOf(*record) == path && SameFile(LabelOf(labels, *record), file))
                found.push_back(node);
        }
    }
    return found;
}

} // namespace

StoreLabels LabelStores(NameSpace& session, const std::map<std::u16string, std::string>& files) {
    StoreLabels labels;
    std::unique_ptr<OutlookFolders> roots = session.Folders();
    for (std::unique_ptr<MAPIFolder> root = roots->GetFirst(); root; root = roots->GetNext()) {
        const std::u16string store = root->StoreID();
        auto file = files.find(store);
        labels[store] = file != files.end() ? file->second : Utf16ToUtf8(root->Name());
    }
    return labels;
}

std::vector<std::string> FolderListing(const CheckTree& tree, const StoreLabels& labels) {
    std::vector<std::string> lines;
    for (int i = 0; i < tree.Count(); ++i) {
        CheckTreeNode node = tree.NodeAt(i);
        int depth = 0;
        for (CheckTreeNode p = tree.Parent(node); p; p = tree.Parent(p))
            ++depth;
        const TFolderIds* record = tree.Record(node);
        lines.push_back(std::to_string(i) + "\t" + std::to_string(depth) + "\t" +
                        (record ? PathOf(*record) + "\t" + LabelOf(labels, *record) : std::string("\t")));
    }
    return lines;
}

std::optional<std::string> SelectFolders(CheckTree& tree, const std::vector<std::string>& choices,
                                         const StoreLabels& labels) {
    std::vector<std::vector<CheckTreeNode>> chosen;
    for (const std::string& choice : choices) {
        chosen.push_back(Matches(tree, choice, labels));
        if (chosen.back().empty())
            return choice;
    }
    for (int i = 0; i < tree.Count(); ++i)
        tree.SetChecked(tree.NodeAt(i), false);
    for (const auto& nodes : chosen)
        for (CheckTreeNode node : nodes)
            tree.SetChecked(node, true);
    return std::nullopt;
}

} // namespace cli
