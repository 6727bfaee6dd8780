// Helpers shared by the data-file tests: a scratch folder, writing descriptions as PST
// files, and a text dump of everything an Outlook serves, for comparing backends.
#pragma once

#include "PstWriter.h"
#include "TempFolder.h"
#include "outlook/ObjectModel.h"
#include "storedescription/StoreDescription.h"

#include <filesystem>
#include <string>
#include <vector>

namespace psttest {

using ScratchDir = kvxtest::TempFolder;

// Every store, folder (name, default item type, subfolder count) and item (contact or
// not, every contact property) in walk order, one line each, as UTF-8. Without allItems,
// only the items of contact folders are listed, as the import reads them.
std::string Dump(outlook::OutlookApplication& app, bool allItems = true);

// Writes the description's stores into dir and returns their paths.
std::vector<std::string> WriteStores(const ScratchDir& dir, const outlook::fake::OutlookDescription& description,
                                     const std::string& name = "store.pst");

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace psttest
