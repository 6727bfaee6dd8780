/*
 * Holds the conversions the backends share: container class to item type, property to name, bytes
 * to and from hex, and address parts to one text. They keep no state and raise no errors of their
 * own for odd input, which gets a default instead, such as the mail type, an empty name or -1.
 */
#include "outlook/ObjectModel.h"

#include <array>

namespace outlook {

namespace {

// True for the class itself and for its sub-classes ("IPF.Contact.MOC.QuickContacts"),
// which Outlook treats as folders of the same kind.
bool IsClassOrSubClass(std::string_view containerClass, std::string_view base) {
    // substr shortens the count when the class is shorter than the base, so a short or empty class
    // simply compares unequal. Case matters.
    if (containerClass.substr(0, base.size()) != base) {
        return false;
    }
    // The dot keeps longer words out: "IPF.Contacts" has 's' at index 11, so it is no sub-class of
    // "IPF.Contact".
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
    // Indexed by the enum's value, so the names must stay in the order of ContactProperty.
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

std::u16string HexOf(std::string_view bytes) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // A plain char may be signed, and a negative value would index outside digits. Byte 0xE9
        // gives 14 and 9, hence "E9".
        const auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::u16string ComposeAddress(const std::u16string& street, const std::u16string& city, const std::u16string& state,
                              const std::u16string& postalCode, const std::u16string& country) {
    std::u16string cityLine = city;
    if (!state.empty())
        cityLine += (cityLine.empty() ? u"" : u", ") + state;
    // Each separator depends on what is already there: "Springfield", "IL" and "62701" give
    // "Springfield, IL  62701", and without a city "IL  62701".
    if (!postalCode.empty())
        cityLine += (cityLine.empty() ? u"" : u"  ") + postalCode;
    std::u16string out;
    const std::u16string* lines[] = {&street, &cityLine, &country};
    for (const std::u16string* line : lines) {
        if (line->empty())
            continue;
        if (!out.empty())
            out += u"\r\n";
        out += *line;
    }
    return out;
}

} // namespace outlook
