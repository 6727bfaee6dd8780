// vCard and CSV files served as Outlook stores: a store named after the file, holding
// one contact folder "Contacts" with one contact per card or row, in file order.
#pragma once

#include "outlook/DataFileApplication.h"
#include "outlook/cards/CardContact.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace outlook::cards {

// The contacts of one file, their texts back to back, since files hold tens of thousands.
class ContactList {
public:
    void Add(const ContactTexts& texts);
    std::size_t Size() const { return ends_.size(); }
    std::u16string_view Get(std::size_t index, ContactProperty property) const;

private:
    std::u16string texts_;
    std::vector<std::array<std::uint32_t, kContactPropertyCount>> ends_;
};

// The store of one file; ids are made from the path, so they stay the same from one
// connection to the next and differ between files.
std::shared_ptr<NameSpace> MakeCardStore(const std::filesystem::path& path, ContactList contacts);

// Reads every card or row up front; what cannot be read is left out and told to `warn`
// in one sentence. Raise OutlookError naming the file when it cannot be read at all.
std::shared_ptr<NameSpace> OpenVCardStore(const std::filesystem::path& path, const Warn& warn);
std::shared_ptr<NameSpace> OpenCsvStore(const std::filesystem::path& path, const Warn& warn);

} // namespace outlook::cards
