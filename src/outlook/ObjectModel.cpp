#include "outlook/ObjectModel.h"

#include <array>

namespace outlook {

namespace {

// True for the class itself and for its sub-classes ("IPF.Contact.MOC.QuickContacts"),
// which Outlook treats as folders of the same kind.
bool IsClassOrSubClass(std::string_view containerClass, std::string_view base) {
    if (containerClass.substr(0, base.size()) != base) {
        return false;
    }
    return containerClass.size() == base.size() || containerClass[base.size()] == '.';
}

} // namespace

std::int32_t DefaultItemTypeForContainerClass(std::string_view containerClass) {
    struct Kind {
        std::string_view base;
        std::int32_t type;
    };
    static constexpr std::array<Kind, 5> kinds{{
        {"IPF.Contact", olContactItem},
        {"IPF.Appointment", olAppointmentItem},
        {"IPF.Task", olTaskItem},
        {"IPF.Journal", olJournalItem},
        {"IPF.StickyNote", olNoteItem},
    }};
    for (const Kind& kind : kinds) {
        if (IsClassOrSubClass(containerClass, kind.base)) {
            return kind.type;
        }
    }
    return olMailItem;
}

const char* ContactPropertyName(ContactProperty p) {
    static constexpr std::array<const char*, kContactPropertyCount> names{
        "FullName",
        "FileAs",
        "Email1Address",
        "Email2Address",
        "Email3Address",
        "Email1DisplayName",
        "Email2DisplayName",
        "Email3DisplayName",
        "HomeAddress",
        "BusinessAddress",
        "HomeTelephoneNumber",
        "MobileTelephoneNumber",
        "BusinessTelephoneNumber",
        "Home2TelephoneNumber",
        "Business2TelephoneNumber",
        "BusinessFaxNumber",
        "HomeFaxNumber",
        "CompanyMainTelephoneNumber",
        "CarTelephoneNumber",
    };
    const auto index = static_cast<std::size_t>(p);
    return index < names.size() ? names[index] : "";
}

} // namespace outlook
