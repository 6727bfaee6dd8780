// Everything the importer needs from one Outlook data file, read once and held in
// memory: the folder tree under the top of the personal folders and the contact texts.
// The reader builds it in a child process and hands it over as bytes.
#pragma once

#include "outlook/ObjectModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outlook::pst {

struct SnapshotItem {
    bool IsContact = false;
    // Indexed by ContactProperty; empty when the item lacks the property.
    std::array<std::u16string, kContactPropertyCount> Properties;
};

struct SnapshotFolder {
    std::uint32_t Nid = 0;
    std::u16string Name;
    std::u16string ContainerClass;
    std::vector<SnapshotFolder> Folders;
    // Items are read up front for contact folders only; the others on first request.
    bool ItemsRead = false;
    std::vector<SnapshotItem> Items;
};

struct StoreSnapshot {
    std::u16string DisplayName;
    std::vector<std::uint8_t> RecordKey; // the store's own id, 16 bytes when present
    SnapshotFolder Root;                 // the top of the personal folders
};

// A compact byte form for the hand-over from the reading process. Decode raises
// OutlookError (MAPI_E_CORRUPT_DATA_) on bytes that Encode did not make.
std::string EncodeSnapshot(const StoreSnapshot& snapshot);
StoreSnapshot DecodeSnapshot(std::string_view bytes);
std::string EncodeItems(const std::vector<SnapshotItem>& items);
std::vector<SnapshotItem> DecodeItems(std::string_view bytes);

} // namespace outlook::pst
