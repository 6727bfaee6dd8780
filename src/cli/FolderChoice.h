// Names the contact folders of a session the way a user can type them back: by index, by
// path, or by path within one data file, since two files may hold the same path.
#pragma once

#include "outlook/ContactFolders.h"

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

// One line per folder: index, depth, path and data file, separated by tabs, UTF-8.
std::vector<std::string> FolderListing(const std::vector<outlook::ContactFolder>& folders, const StoreLabels& labels);

// The folders that the choices name, each an index as listed, a path (every folder with
// that path) or FILE:PATH, in the list's order, into `chosen`. Returns the first choice
// that names no folder, and then leaves `chosen` as it was.
std::optional<std::string> SelectFolders(const std::vector<outlook::ContactFolder>& folders,
                                         const std::vector<std::string>& choices, const StoreLabels& labels,
                                         std::vector<outlook::FolderIds>& chosen);

} // namespace cli
