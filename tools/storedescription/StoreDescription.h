// A description of Outlook stores, folders and items in plain data: what the
// in-memory Outlook serves and what the data-file writer turns into a PST.
#pragma once

#include "outlook/ObjectModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace outlook::fake {

struct ItemDescription {
    std::string MessageClass = "IPM.Contact"; // "IPM.Contact...", "IPM.DistList", "IPM.Note", ...
    bool Associated = false;                  // hidden associated content (not in Items)
    std::u16string Subject;                   // for items that are not contacts
    // Contact properties that are present, in any order; a property not listed is absent
    // (reads as an empty text).
    std::vector<std::pair<ContactProperty, std::u16string>> Properties;

    const std::u16string* Find(ContactProperty p) const;
};

struct FolderDescription {
    std::u16string Name;
    std::string ContainerClass; // "IPF.Contact", "IPF.Note", "" ...; decides DefaultItemType
    std::vector<FolderDescription> Folders;
    std::vector<ItemDescription> Items;
};

struct StoreDescription {
    std::u16string DisplayName; // the name of the store's root folder as Outlook shows it
    FolderDescription Root;     // Root.Name is ignored in favour of DisplayName
};

struct OutlookDescription {
    std::vector<StoreDescription> Stores;
};

// Reads the text form (UTF-8) of a description; see the format notes in
// StoreDescription.cpp. Raises std::invalid_argument with "line N: ..." for bad input.
OutlookDescription ParseOutlookDescription(std::string_view text);
OutlookDescription LoadOutlookDescription(const std::string& path);
// Writes the text form; ParseOutlookDescription(Format(d)) == d.
std::string FormatOutlookDescription(const OutlookDescription& description);

bool operator==(const ItemDescription&, const ItemDescription&);
bool operator==(const FolderDescription&, const FolderDescription&);
bool operator==(const StoreDescription&, const StoreDescription&);
bool operator==(const OutlookDescription&, const OutlookDescription&);

} // namespace outlook::fake
