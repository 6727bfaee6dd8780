// The duplicate search over the root element's children, kept as an index for the length
// of one import run so that each contact costs a lookup instead of a pass over the document.
#pragma once

#include "contacts/XmlDocument.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace importer {

// Answers exactly what a pass over the root's children in position order would: the first
// child whose name matches, where a child's key comes from its last "name" child and its
// "name_olfieldname" child. The index holds positions, so it is valid only while children
// are appended to the root or changed in place, and only the owner of the run writes them.
class ContactIndex {
public:
    // Indexes every child of root; forgets what was indexed before.
    void Build(const contacts::XmlNode& root);
    // Position of the first matching child, or -1. Both texts are in the 8-bit code page.
    int FindExistingContact(std::string_view fullName8, std::string_view fileAs8) const;
    // The child at position was just appended (position == the count indexed so far) or
    // emptied and refilled: its key is worked out again.
    void Refresh(int position);

    // The ASCII-only case folding of name matching: a-z become A-Z, nothing else changes.
    static std::string FoldCase(std::string_view text8);

private:
    enum Field : unsigned char { kFullName, kFileAs, kFieldCount };

    // The positions of one key in order. Most names occur once, so the first position is
    // held inline and the set allocates only for repeated names.
    struct Positions {
        int First = -1;
        std::set<int> More;
        void Insert(int position);
        void Erase(int position);
    };

    // Folded names of one field and where they occur. Open addressing over a flat array of
    // hashes, and the names in insertion order: a run touches little memory per contact,
    // which is what keeps large runs from slowing down per contact. Names are never
    // removed; one that no longer occurs keeps an empty Positions.
    class NameTable {
    public:
        void Clear();
        int Find(std::string_view folded) const; // name number or -1
        int FindOrAdd(std::string folded);
        Positions& At(int name) { return names_[static_cast<std::size_t>(name)].At; }
        const Positions& At(int name) const { return names_[static_cast<std::size_t>(name)].At; }

    private:
        struct Slot {
            std::size_t Hash = 0;
            int Name = -1; // -1: free
        };
        struct Entry {
            std::string Folded;
            Positions At;
        };
        std::size_t Probe(std::size_t hash, std::string_view folded) const; // slot of the name or first free one
        void Grow();

        std::vector<Slot> slots_; // size a power of two, at most half used
        std::vector<Entry> names_;
    };

    struct Key {
        Field KeyField;
        std::string Folded;
    };
    struct Indexed {
        Field KeyField = kFullName;
        int Name = -1; // -1: the child never matches
    };
    static std::optional<Key> KeyOf(const contacts::XmlNode& candidate);
    void Insert(int position, std::optional<Key> key);

    const contacts::XmlNode* root_ = nullptr;
    std::vector<Indexed> keys_; // by position
    std::array<NameTable, kFieldCount> names_;
};

} // namespace importer
