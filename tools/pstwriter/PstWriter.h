// Writes Unicode Outlook data files (PST) for tests and the sample store: just enough
// of the format for readers to find the message store, the named-property map, the
// folder tree and the items with their properties. No encryption, no search folders.
#pragma once

#include "PstFormat.h"
#include "storedescription/StoreDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pstwriter {

inline constexpr std::uint16_t PtLong = 0x0003;
inline constexpr std::uint16_t PtBoolean = 0x000B;
inline constexpr std::uint16_t PtString8 = 0x001E;
inline constexpr std::uint16_t PtUnicode = 0x001F;
inline constexpr std::uint16_t PtBinary = 0x0102;

// One property as it goes into the file. Named properties belong to PSETID_Address and
// are known by their LID; the writer gives them ids through the file's name map.
struct Property {
    bool Named = false;
    std::uint32_t Id = 0; // tag id (below 0x8000) or LID
    std::uint16_t Type = PtUnicode;
    std::vector<std::uint8_t> Value;

    static Property Text(std::uint32_t tagId, const std::u16string& text, bool named = false);
    static Property Ansi(std::uint32_t tagId, const std::string& bytes, bool named = false);
    static Property Long(std::uint32_t tagId, std::uint32_t value);
};

struct Message {
    bool Associated = false;
    std::vector<Property> Properties;
    bool Damaged = false; // its properties are bytes that no reader can take for a heap
};

struct Folder {
    std::u16string Name;
    std::u16string ContainerClass;
    std::vector<Folder> Folders;
    std::vector<Message> Messages;
    // Written after the name and container class, replacing a property of the same tag:
    // an 8-bit name, a code page.
    std::vector<Property> Properties = {};
    bool ContentsDamaged = false;    // its contents table is unreadable bytes
    bool SubfoldersUnlisted = false; // its hierarchy table lists none of its subfolders
    bool Damaged = false;            // its own properties are unreadable bytes
};

struct Store {
    std::u16string DisplayName;
    Folder Top; // the top of the personal folders; its name is not shown
    // Further properties of the message store (a code page, an 8-bit display name), each
    // replacing one of the same tag.
    std::vector<Property> Properties = {};
};

// The properties Outlook gives an item of the description (message class, subject,
// every present contact text in the place where Outlook keeps it).
Message MessageFromDescription(const outlook::fake::ItemDescription& item);
Store StoreFromDescription(const outlook::fake::StoreDescription& store);

// The bytes of a PST (or OST) holding the store. Raises std::length_error where the store
// exceeds what this writer lays out (about 2 GB).
std::vector<std::uint8_t> WritePst(const Store& store, const format::Layout& layout = {});
// Writes the file; std::runtime_error when it cannot be written.
void WritePstFile(const Store& store, const std::string& path, const format::Layout& layout = {});

// One file per store of a description: the first at outPath, the others beside it with
// "-2", "-3", ... before the extension. Returns the paths in store order.
std::vector<std::string> WriteDescription(const outlook::fake::OutlookDescription& description,
                                          const std::string& outPath, const format::Layout& layout = {});

} // namespace pstwriter
