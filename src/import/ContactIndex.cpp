/*
 * Finds the first child whose name matches a contact, using one hash table of folded names for
 * each field that a name can stand for. Build takes a key from each child through KeyOf, and
 * Insert records the position under that name and the name's number in keys_. Refresh needs that
 * record to take a changed child out of its old name. The root is held by plain pointer, so Build
 * comes first and the root must stay alive while Refresh is used.
 */
#include "import/ContactIndex.h"

#include "import/ContactMapping.h"

#include <functional>
#include <stdexcept>

namespace importer {

std::string ContactIndex::FoldCase(std::string_view text8) {
    std::string folded(text8);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

// First stays the lowest position; -1 means none, and More is then empty too. With First at 5,
// inserting 2 moves 5 into More.
void ContactIndex::Positions::Insert(int position) {
    if (First < 0) {
        First = position;
    } else if (position < First) {
        More.insert(First);
        First = position;
    } else {
        More.insert(position);
    }
}

void ContactIndex::Positions::Erase(int position) {
    if (position != First) {
        More.erase(position);
    } else if (More.empty()) {
        First = -1;
    } else {
        // The set is ordered, so its first element is the next lowest position: First 2 with More
        // {5, 9} becomes First 5 with More {9}.
        First = *More.begin();
        More.erase(More.begin());
    }
}

void ContactIndex::NameTable::Clear() {
    slots_.clear();
    names_.clear();
}

// The table must not be empty. The walk ends because at least half of the slots are free.
std::size_t ContactIndex::NameTable::Probe(std::size_t hash, std::string_view folded) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.Name < 0 || (slot.Hash == hash && names_[static_cast<std::size_t>(slot.Name)].Folded == folded))
            return i;
    }
}

int ContactIndex::NameTable::Find(std::string_view folded) const {
    if (slots_.empty())
        return -1;
    return slots_[Probe(std::hash<std::string_view>{}(folded), folded)].Name;
}

int ContactIndex::NameTable::FindOrAdd(std::string folded) {
    // Growing must come before the probe, as it would invalidate the slot reference. With 64 slots
    // and 32 names stored, 2 * 33 exceeds 64 and the table doubles.
    if (2 * (names_.size() + 1) > slots_.size())
        Grow();
    const std::size_t hash = std::hash<std::string_view>{}(folded);
    Slot& slot = slots_[Probe(hash, folded)];
    if (slot.Name < 0) {
        slot = Slot{hash, static_cast<int>(names_.size())};
        names_.push_back(Entry{std::move(folded), {}});
    }
    return slot.Name;
}

void ContactIndex::NameTable::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.Name < 0)
            continue;
        std::size_t i = slot.Hash & mask;
        // The stored names all differ, so the first free slot will do and no text is compared.
        while (slots_[i].Name >= 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::optional<ContactIndex::Key> ContactIndex::KeyOf(const contacts::XmlNode& candidate) {
    // A candidate without a "name_olfieldname" child counts as a full name.
    Field field = kFullName;
    if (const contacts::XmlNode* fieldName = candidate.FindChild("name_olfieldname")) {
        // Exact texts only: "fullname" or an empty text makes the candidate unmatchable.
        if (fieldName->Value() == "FullName")
            field = kFullName;
        else if (fieldName->Value() == "FileAs")
            field = kFileAs;
        else
            return std::nullopt;
    }
    const contacts::XmlNode* name = candidate.FindChild("name");
    if (name == nullptr || !IsNotBlank(std::string_view(name->Value())))
        return std::nullopt;
    return Key{field, FoldCase(name->Value())};
}

void ContactIndex::Build(const contacts::XmlNode& root) {
    root_ = &root;
    keys_.clear();
    for (auto& table : names_)
        table.Clear();
    const int count = root.ChildCount();
    keys_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        Insert(i, KeyOf(*root.ChildAt(i)));
}

void ContactIndex::Insert(int position, std::optional<Key> key) {
    Indexed indexed;
    if (key) {
        indexed.KeyField = key->KeyField;
        indexed.Name = names_[key->KeyField].FindOrAdd(std::move(key->Folded));
        names_[indexed.KeyField].At(indexed.Name).Insert(position);
    }
    if (static_cast<std::size_t>(position) == keys_.size())
        keys_.push_back(indexed);
    else
        keys_[static_cast<std::size_t>(position)] = indexed;
}

void ContactIndex::Refresh(int position) {
    if (root_ == nullptr || position < 0 || static_cast<std::size_t>(position) > keys_.size())
        throw std::logic_error("ContactIndex: position out of step with the document");
    if (static_cast<std::size_t>(position) < keys_.size()) {
        // The position has to leave its old name first, or a lookup of that name would still find
        // the child.
        const Indexed old = keys_[static_cast<std::size_t>(position)];
        if (old.Name >= 0)
            names_[old.KeyField].At(old.Name).Erase(position);
    }
    Insert(position, KeyOf(*root_->ChildAt(position)));
}

int ContactIndex::FindExistingContact(std::string_view fullName8, std::string_view fileAs8) const {
    int best = -1;
    const std::pair<Field, std::string_view> lookups[] = {{kFullName, fullName8}, {kFileAs, fileAs8}};
    for (const auto& [field, text] : lookups) {
        const int name = names_[field].Find(FoldCase(text));
        const int first = name < 0 ? -1 : names_[field].At(name).First;
        // The lower position of the two fields wins: 7 by full name and 3 by file-as name give 3.
        // A blank text finds nothing, since KeyOf gives no key for a blank name.
        if (first >= 0 && (best < 0 || first < best))
            best = first;
    }
    return best;
}

} // namespace importer
