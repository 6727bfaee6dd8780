#include "ContactIndex.h"

#include "ContactMapping.h"

#include <algorithm>
#include <stdexcept>

namespace import {

std::string ContactIndex::FoldCase(std::string_view text8) {
    std::string folded(text8);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

std::optional<ContactIndex::Key> ContactIndex::KeyOf(const TJvSimpleXMLElem& candidate) {
    Field field = kFullName;
    if (const TJvSimpleXMLElem* fieldName = candidate.FindChild("name_olfieldname")) {
        // Exact texts only: "fullname" or an empty text makes the candidate unmatchable.
        if (fieldName->Value() == "FullName")
            field = kFullName;
        else if (fieldName->Value() == "FileAs")
            field = kFileAs;
        else
            return std::nullopt;
    }
    const TJvSimpleXMLElem* name = candidate.FindChild("name");
    if (name == nullptr || !IsNotBlank(std::string_view(name->Value())))
        return std::nullopt;
    return Key{field, FoldCase(name->Value())};
}

void ContactIndex::Build(const TJvSimpleXMLElem& root) {
    root_ = &root;
    keys_.clear();
    for (auto& byName : positions_)
        byName.clear();
    const int count = root.ChildCount();
    keys_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        Insert(i, KeyOf(*root.ChildAt(i)));
}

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
        First = *More.begin();
        More.erase(More.begin());
    }
}

void ContactIndex::Insert(int position, std::optional<Key> key) {
    if (key)
        positions_[key->KeyField][key->Folded].Insert(position);
    if (static_cast<std::size_t>(position) == keys_.size())
        keys_.push_back(std::move(key));
    else
        keys_[static_cast<std::size_t>(position)] = std::move(key);
}

void ContactIndex::Refresh(int position) {
    if (root_ == nullptr || position < 0 || static_cast<std::size_t>(position) > keys_.size())
        throw std::logic_error("ContactIndex: position out of step with the document");
    if (static_cast<std::size_t>(position) < keys_.size()) {
        if (const auto& old = keys_[static_cast<std::size_t>(position)]) {
            auto& byName = positions_[old->KeyField];
            auto it = byName.find(old->Folded);
            it->second.Erase(position);
            if (it->second.First < 0)
                byName.erase(it);
        }
    }
    Insert(position, KeyOf(*root_->ChildAt(position)));
}

int ContactIndex::First(Field field, const std::string& folded) const {
    const auto& byName = positions_[field];
    auto it = byName.find(folded);
    return it == byName.end() ? -1 : it->second.First;
}

int ContactIndex::FindExistingContact(std::string_view fullName8, std::string_view fileAs8) const {
    const int byFullName = First(kFullName, FoldCase(fullName8));
    const int byFileAs = First(kFileAs, FoldCase(fileAs8));
    if (byFullName < 0)
        return byFileAs;
    if (byFileAs < 0)
        return byFullName;
    return std::min(byFullName, byFileAs);
}

} // namespace import
