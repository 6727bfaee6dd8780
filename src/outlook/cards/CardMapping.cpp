#include "outlook/cards/CardContact.h"
#include "outlook/cards/CardText.h"

#include <algorithm>
#include <climits>

namespace outlook::cards {
namespace {

constexpr int P(ContactProperty p) {
    return static_cast<int>(p);
}

// Sources number preferences from 1 (most wanted); unnumbered entries follow in file order.
template <typename T> std::vector<const T*> ByPreference(const std::vector<T>& entries) {
    std::vector<const T*> out;
    out.reserve(entries.size());
    for (const T& e : entries)
        out.push_back(&e);
    std::stable_sort(out.begin(), out.end(), [](const T* a, const T* b) {
        const int pa = a->Preference > 0 ? a->Preference : INT_MAX;
        const int pb = b->Preference > 0 ? b->Preference : INT_MAX;
        return pa < pb;
    });
    return out;
}

void Join(std::u16string& out, const std::u16string& part, std::u16string_view separator) {
    if (part.empty())
        return;
    if (!out.empty())
        out += separator;
    out += part;
}

// Lone CR or LF inside a value become the CR LF pairs Outlook keeps in multi-line texts.
std::u16string WithCrLf(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += u"\r\n";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The name the card gives its person or company; empty when it gives none.
std::u16string NameOf(const CardContact& card) {
    if (!TrimBlanks(card.FormattedName).empty())
        return card.FormattedName;
    std::u16string name;
    for (const std::u16string* part : {&card.Prefix, &card.Given, &card.Middle, &card.Family, &card.Suffix})
        Join(name, TrimBlanks(*part), u" ");
    if (name.empty())
        name = TrimBlanks(card.Organization);
    return name;
}

// Phones export contacts that have only an e-mail address: the address, or the name it
// is shown with, names them, since a contact without a FullName is not imported.
std::u16string FullNameOf(const CardContact& card, const std::u16string& name) {
    if (!name.empty())
        return name;
    const std::vector<const CardEmail*> emails = ByPreference(card.Emails);
    for (const CardEmail* email : emails)
        if (!TrimBlanks(email->DisplayName).empty())
            return email->DisplayName;
    for (const CardEmail* email : emails)
        if (!TrimBlanks(email->Address).empty())
            return email->Address;
    return {};
}

// Outlook's default "File As" order: "Last, First Middle".
std::u16string FileAsOf(const CardContact& card, const std::u16string& fullName) {
    if (!card.FileAs.empty())
        return card.FileAs;
    std::u16string given = card.Given;
    Join(given, card.Middle, u" ");
    std::u16string fileAs = card.Family;
    Join(fileAs, given, u", ");
    if (fileAs.empty())
        fileAs = fullName;
    if (fileAs.empty())
        fileAs = card.Organization;
    return fileAs;
}

} // namespace

// One table from the words that name a telephone's use (TYPE values and the labels of
// grouped properties) to its kind; the first row whose words are all present wins.
struct PhoneWords {
    std::vector<std::string_view> All;
    PhoneKind Kind;
};
const std::vector<PhoneWords>& PhoneWordTable() {
    static const std::vector<PhoneWords> table = {
        {{"FAX", "HOME"}, PhoneKind::HomeFax}, {{"HOMEFAX"}, PhoneKind::HomeFax}, {{"FAX"}, PhoneKind::WorkFax},
        {{"WORKFAX"}, PhoneKind::WorkFax},     {{"CELL"}, PhoneKind::Mobile},     {{"MOBILE"}, PhoneKind::Mobile},
        {{"IPHONE"}, PhoneKind::Mobile},       {{"CAR"}, PhoneKind::Car},         {{"COMPANY"}, PhoneKind::CompanyMain},
        {{"MAIN"}, PhoneKind::CompanyMain},    {{"HOME"}, PhoneKind::Home},       {{"WORK"}, PhoneKind::Work},
    };
    return table;
}

// The words of a label such as "_$!<HomeFAX>!$_" or "Work Fax".
std::vector<std::string> LabelWords(std::string_view label) {
    std::string text = UpperAscii(label);
    if (text.size() > 8 && text.starts_with("_$!<") && text.ends_with(">!$_"))
        text = text.substr(4, text.size() - 8);
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == '-' || c == '_') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    return words;
}

bool PhoneKindOfWords(const std::vector<std::string>& words, PhoneKind& kind) {
    for (const PhoneWords& row : PhoneWordTable()) {
        bool all = true;
        for (std::string_view w : row.All) {
            bool found = false;
            for (const std::string& have : words)
                found = found || have == w;
            all = all && found;
        }
        if (all) {
            kind = row.Kind;
            return true;
        }
    }
    return false;
}

// The one table of where telephone numbers go.
const std::vector<PhoneSlots>& PhoneSlotTable() {
    static const std::vector<PhoneSlots> table = {
        {PhoneKind::Home, P(ContactProperty::HomeTelephoneNumber), P(ContactProperty::Home2TelephoneNumber)},
        {PhoneKind::Mobile, P(ContactProperty::MobileTelephoneNumber), -1},
        {PhoneKind::Work, P(ContactProperty::BusinessTelephoneNumber), P(ContactProperty::Business2TelephoneNumber)},
        {PhoneKind::Car, P(ContactProperty::CarTelephoneNumber), -1},
        {PhoneKind::CompanyMain, P(ContactProperty::CompanyMainTelephoneNumber), -1},
        {PhoneKind::HomeFax, P(ContactProperty::HomeFaxNumber), -1},
        {PhoneKind::WorkFax, P(ContactProperty::BusinessFaxNumber), -1},
        {PhoneKind::Other, -1, -1},
    };
    return table;
}

// A number of no usual kind (TEL: or TEL;VOICE: alone, PREF, OTHER, PAGER, a custom
// label; CSV columns such as "Other Phone", "Primary Phone", "Pager", "Assistant's Phone",
// "Callback", "ISDN", "Radio Phone", "Telex", "TTY/TDD Phone") would go, in Outlook's own
// import, to a property the contacts file has no place for; it takes the first of these
// that no typed number filled, and is dropped only when all three are taken.
const std::vector<int>& OtherPhoneSlots() {
    static const std::vector<int> slots = {P(ContactProperty::HomeTelephoneNumber),
                                           P(ContactProperty::BusinessTelephoneNumber),
                                           P(ContactProperty::MobileTelephoneNumber)};
    return slots;
}

std::u16string ComposeAddressLines(const CardAddress& a) {
    if (a.Street.empty() && a.City.empty() && a.Region.empty() && a.PostalCode.empty() && a.Country.empty())
        return WithCrLf(a.Formatted);
    return ComposeAddress(WithCrLf(a.Street), a.City, a.Region, a.PostalCode, a.Country);
}

ContactTexts MapToContactProperties(const CardContact& card) {
    ContactTexts out;
    auto set = [&out](int property, std::u16string value) {
        if (property >= 0)
            out[static_cast<std::size_t>(property)] = std::move(value);
    };
    const std::u16string name = NameOf(card);
    const std::u16string fullName = FullNameOf(card, name);
    set(P(ContactProperty::FullName), fullName);
    set(P(ContactProperty::FileAs), FileAsOf(card, fullName));

    constexpr ContactProperty kAddressSlots[] = {ContactProperty::Email1Address, ContactProperty::Email2Address,
                                                 ContactProperty::Email3Address};
    constexpr ContactProperty kNameSlots[] = {ContactProperty::Email1DisplayName, ContactProperty::Email2DisplayName,
                                              ContactProperty::Email3DisplayName};
    std::size_t slot = 0;
    for (const CardEmail* email : ByPreference(card.Emails)) {
        if (slot == 3)
            break;
        if (email->Address.empty())
            continue;
        std::u16string shown = email->DisplayName;
        if (shown.empty())
            shown = name.empty() ? email->Address : name + u" (" + email->Address + u")";
        set(P(kAddressSlots[slot]), email->Address);
        set(P(kNameSlots[slot]), std::move(shown));
        ++slot;
    }

    bool haveHome = false;
    bool haveWork = false;
    for (const CardAddress* address : ByPreference(card.Addresses)) {
        bool& have = address->Kind == AddressKind::Home ? haveHome : haveWork;
        if (address->Kind == AddressKind::Other || have)
            continue;
        std::u16string text = ComposeAddressLines(*address);
        if (text.empty())
            continue;
        have = true;
        set(P(address->Kind == AddressKind::Home ? ContactProperty::HomeAddress : ContactProperty::BusinessAddress),
            std::move(text));
    }

    const std::vector<const CardPhone*> phones = ByPreference(card.Phones);
    for (const PhoneSlots& row : PhoneSlotTable()) {
        int used = 0;
        for (const CardPhone* phone : phones) {
            if (phone->Kind != row.Kind || phone->Number.empty())
                continue;
            set(used == 0 ? row.First : used == 1 ? row.Second : -1, phone->Number);
            ++used;
        }
    }
    // Numbers of no usual kind come last, so that they take only what typed ones left free.
    for (const CardPhone* phone : phones) {
        if (phone->Kind != PhoneKind::Other || phone->Number.empty())
            continue;
        for (int property : OtherPhoneSlots()) {
            std::u16string& free = out[static_cast<std::size_t>(property)];
            if (free.empty()) {
                free = phone->Number;
                break;
            }
        }
    }
    return out;
}

} // namespace outlook::cards
