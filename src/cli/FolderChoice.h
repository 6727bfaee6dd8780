// Names the contact folders of the tree the way a user can type them back: by index, by
// path, or by path within one data file, since two files may hold the same path.
#pragma once

#include "outlook/FolderTree.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The data file (or, where there is none, the store's name) of each store, by StoreID.
using StoreLabels = std::map<std::u16string, std::string>;

// The stores of a session in order, with the given label of each where known (the data
// file as named on the command line) and the root folder's name otherwise.
StoreLabels LabelStores(outlook::NameSpace& session, const std::map<std::u16string, std::string>& files);

// One line per node: index, depth, path and data file, separated by tabs, UTF-8.
std::vector<std::string> FolderListing(const outlook::CheckTree& tree, const StoreLabels& labels);

// Ticks exactly the folders that the choices name, each an index as listed, a path (every
// folder with that path) or FILE:PATH. Returns the first choice that names no folder, and
// then changes no tick.
std::optional<std::string> SelectFolders(outlook::CheckTree& tree, const std::vector<std::string>& choices,
                                         const StoreLabels& labels);

} // namespace cli
