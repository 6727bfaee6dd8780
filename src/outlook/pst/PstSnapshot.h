// Everything the importer needs from one Outlook data file, read once and held in
// memory: the folder tree under the top of the personal folders and the contact texts,
// and what could not be read. The reader program builds it and hands it over as bytes.
#pragma once

#include "outlook/ObjectModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outlook::pst {

// One item; a contact keeps its texts back to back in one buffer, since stores hold
// tens of thousands of them and most of their properties are short or absent.
struct SnapshotItem {
    bool IsContact = false;
    std::u16string Texts;
    std::array<std::uint32_t, kContactPropertyCount> Ends{}; // property i ends at Ends[i]

    std::u16string_view Get(ContactProperty property) const {
        auto i = static_cast<std::size_t>(property);
        std::uint32_t begin = i == 0 ? 0 : Ends[i - 1];
        return std::u16string_view(Texts).substr(begin, Ends[i] - begin);
    }
    void SetAll(const std::array<std::u16string, kContactPropertyCount>& values) {
        Texts.clear();
        for (std::size_t i = 0; i < values.size(); ++i) {
            Texts += values[i];
            Ends[i] = static_cast<std::uint32_t>(Texts.size());
        }
    }
};

struct SnapshotFolder {
    std::uint32_t Nid = 0;
    std::u16string Name;
    std::u16string ContainerClass;
    std::vector<SnapshotFolder> Folders;
    // Items are read up front for contact folders only; the others on first request.
    bool ItemsRead = false;
    std::vector<SnapshotItem> Items;
    std::uint64_t SkippedItems = 0; // items that could not be read and are left out
    bool ItemsUnreadable = false;   // the list of items itself could not be read
};

// The items of one folder, read on request.
struct FolderItems {
    std::vector<SnapshotItem> Items;
    std::uint64_t SkippedItems = 0;
    bool ItemsUnreadable = false;
};

struct StoreSnapshot {
    std::u16string DisplayName;
    std::vector<std::uint8_t> RecordKey; // the store's own id, 16 bytes when present
    SnapshotFolder Root;                 // the top of the personal folders
    std::uint64_t SkippedFolders = 0;    // folders (or lists of subfolders) left out
};

// Writes the byte form piece by piece, in the order DecodeSnapshot reads it, so that
// the reader hands items over without holding them all: a store head, then for each
// folder its head, its items, what was skipped of them, and its subfolders, then the
// store's tail. Lists carry no count up front: an item or a folder that turns out to be
// unreadable is simply not written.
class SnapshotEncoder {
public:
    void StoreHead(const std::u16string& displayName, const std::vector<std::uint8_t>& recordKey);
    void FolderHead(std::uint32_t nid, const std::u16string& name, const std::u16string& containerClass,
                    bool itemsRead);
    void ItemsBegin(std::size_t expected); // room for the expected count; writes nothing
    void Item(const SnapshotItem& item);
    void ItemsEnd(std::uint64_t skipped, bool unreadable);
    void SubfolderNext(); // a subfolder follows
    void SubfoldersEnd();
    void StoreTail(std::uint64_t skippedFolders);
    std::string Take() { return std::move(out_); }

private:
    void Number(std::uint64_t v);
    void Text(const std::u16string& s);
    std::string out_;
};

// The hand-over read back. Raises OutlookError (MAPI_E_CORRUPT_DATA_) on bytes that
// SnapshotEncoder did not make.
StoreSnapshot DecodeSnapshot(std::string_view bytes);
// The form of a folder's items alone: ItemsBegin, Item..., ItemsEnd.
FolderItems DecodeItems(std::string_view bytes);

} // namespace outlook::pst
