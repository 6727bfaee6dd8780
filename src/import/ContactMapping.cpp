#include "import/ContactMapping.h"

#include "outlook/CodePage.h"

#include <algorithm>
#include <array>

namespace importer {

using outlook::ContactProperty;
using outlook::ToSystemCodePage;

namespace {

bool IsDroppedControl(char c) {
    // Where char is signed, a code page byte such as 0xE9 is negative; without the cast it would
    // be dropped as a control character.
    return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
}

} // namespace

std::string ToDocumentText(std::u16string_view text) {
    std::string text8 = ToSystemCodePage(text);
    text8.erase(std::remove_if(text8.begin(), text8.end(), IsDroppedControl), text8.end());
    return text8;
}

bool IsWritableAddress(std::u16string_view address) {
    // Converting there and back reveals a loss: a substituted character comes back different, and
    // a dropped control character leaves the text shorter.
    return outlook::FromSystemCodePage(ToDocumentText(address)) == address;
}

std::string ShowAddress(std::u16string_view address) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < address.size(); ++i) {
        std::size_t length = 1;
        if (address[i] >= 0xD800 && address[i] < 0xDC00 && i + 1 < address.size() && address[i + 1] >= 0xDC00 &&
            address[i + 1] < 0xE000)
            length = 2;
        const std::u16string_view one = address.substr(i, length);
        // Tab, CR and LF survive the round trip, so the second test is what makes them show as
        // codes.
        if (IsWritableAddress(one) && !(one[0] < 0x20)) {
            out += ToSystemCodePage(one);
        } else {
            char32_t code = one[0];
            // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (length == 2)
                code = 0x10000 + ((static_cast<char32_t>(one[0]) - 0xD800) << 10) + (one[1] - 0xDC00);
            std::string hex;
            // Digits are added from the lowest up and padded to four, so a tab gives 0009.
            for (; code != 0 || hex.size() < 4; code >>= 4)
                hex.insert(hex.begin(), digits[code & 0xF]);
            out += "<U+" + hex + ">";
        }
        i += length - 1;
    }
    return out;
}

bool IsNotBlank(std::u16string_view text) {
    return IsNotBlank(ToDocumentText(text));
}

bool IsNotBlank(std::string_view text8) {
    return std::any_of(text8.begin(), text8.end(), [](char c) { return c != ' '; });
}

std::string FlattenLineBreaks(std::string text8) {
    std::replace(text8.begin(), text8.end(), '\r', ' ');
    std::replace(text8.begin(), text8.end(), '\n', ' ');
    return text8;
}

std::string StripAddressFromDisplayName(std::u16string_view address, std::u16string_view displayName) {
    std::u16string pattern16 = u"(";
    pattern16 += address;
    pattern16 += u")";
    // The pattern is converted in the same way as the name, so that both are compared as code page
    // bytes. Its parentheses keep it from being empty, so each match moves the search forward.
    const std::string pattern = ToDocumentText(pattern16);
    const std::string name = ToDocumentText(displayName);

    std::string stripped;
    stripped.reserve(name.size());
    std::size_t from = 0;
    for (std::size_t at = name.find(pattern); at != std::string::npos; at = name.find(pattern, from)) {
        stripped.append(name, from, at - from);
        from = at + pattern.size();
    }
    stripped.append(name, from, std::string::npos);

    // Bytes above 0x7F are letters of the code page, not control characters: compare unsigned.
    auto isBlankOrControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    auto first = std::find_if_not(stripped.begin(), stripped.end(), isBlankOrControl);
    auto last = std::find_if_not(stripped.rbegin(), stripped.rend(), isBlankOrControl).base();
    // When only blanks remain, first is at the end and last at the beginning, which is no valid
    // range, so the result is empty. For address X, "Ann (X)" is cut to "Ann " and then trimmed to
    // "Ann".
    return first < last ? std::string(first, last) : std::string();
}

namespace {

struct EmailSlot {
    ContactProperty Address;
    ContactProperty DisplayName;
};
constexpr std::array<EmailSlot, 3> kEmailSlots = {{
    {ContactProperty::Email1Address, ContactProperty::Email1DisplayName},
    {ContactProperty::Email2Address, ContactProperty::Email2DisplayName},
    {ContactProperty::Email3Address, ContactProperty::Email3DisplayName},
}};

struct PhoneSlot {
    ContactProperty Property;
    const char* Label;
};
// The order is the priority, since AddPhones stops after three numbers: with Home, Mobile, Work
// and Car filled, Car is left out.
constexpr std::array<PhoneSlot, 9> kPhoneSlots = {{
    {ContactProperty::HomeTelephoneNumber, "Home"},
    {ContactProperty::MobileTelephoneNumber, "Mobile"},
    {ContactProperty::BusinessTelephoneNumber, "Work"},
    {ContactProperty::Home2TelephoneNumber, "Home 2"},
    {ContactProperty::Business2TelephoneNumber, "Work 2"},
    {ContactProperty::BusinessFaxNumber, "Work Fax"},
    {ContactProperty::HomeFaxNumber, "Home Fax"},
    {ContactProperty::CompanyMainTelephoneNumber, "Company"},
    {ContactProperty::CarTelephoneNumber, "Car"},
}};

} // namespace

std::vector<std::u16string> AddEmails(outlook::ContactItem& contact, bool hasEmail, contacts::XmlNode& element,
                                      bool useEmail) {
    std::vector<std::u16string> leftOut;
    if (!hasEmail) {
        element.AddChildWithValue("email", "no email").AddAttribute("name", "no email");
        return leftOut;
    }
    // A slot whose address is blank keeps an empty name, which never equals a real one.
    std::array<std::string, 3> names;
    for (std::size_t k = 0; k < kEmailSlots.size(); ++k) {
        const std::u16string address = contact.Get(kEmailSlots[k].Address);
        const std::string address8 = ToDocumentText(address);
        // Blank slots are passed over before the round trip test, so they are not reported as left
        // out.
        if (!IsNotBlank(address8))
            continue;
        if (!IsWritableAddress(address)) {
            leftOut.push_back(address);
            continue;
        }
        // Appended before its name is worked out: a failing read leaves it without one.
        auto& email = element.AddChildWithValue("email", address8);
        std::string name =
            useEmail ? address8 : StripAddressFromDisplayName(address, contact.Get(kEmailSlots[k].DisplayName));
        if (!IsNotBlank(name))
            name = "Email";
        // Three slots that all fall back to "Email" become "Email", "Email #2" and "Email #3". The
        // second name is kept with its suffix, so the third has to be compared with the first as
        // well.
        if (k == 1 && name == names[0])
            name += " #2";
        if (k == 2 && (name == names[0] || name == names[1]))
            name += " #3";
        email.AddAttribute("name", name);
        names[k] = std::move(name);
    }
    return leftOut;
}

void AddAddress(outlook::ContactItem& contact, contacts::XmlNode& element) {
    std::string prefix = "[home] ";
    std::string text = FlattenLineBreaks(ToDocumentText(contact.Get(ContactProperty::HomeAddress)));
    // Line breaks have already become blanks here, so a home address of nothing but line breaks
    // counts as blank and the business address is tried.
    if (!IsNotBlank(text)) {
        prefix = "[work] ";
        text = FlattenLineBreaks(ToDocumentText(contact.Get(ContactProperty::BusinessAddress)));
    }
    if (IsNotBlank(text))
        element.AddChildWithValue("address", prefix + text);
}

void AddPhones(outlook::ContactItem& contact, contacts::XmlNode& element) {
    int added = 0;
    for (const auto& slot : kPhoneSlots) {
        const std::string number = ToDocumentText(contact.Get(slot.Property));
        if (!IsNotBlank(number))
            continue;
        element.AddChildWithValue("phone", number).AddAttribute("name", slot.Label);
        if (++added == 3)
            break;
    }
}

} // namespace importer
