// Turns one Outlook contact item into the children of a contact element, and the small
// text rules that the whole import shares. Every text reaches the document in the
// system's 8-bit code page.
#pragma once

#include "contacts/XmlDocument.h"
#include "outlook/ObjectModel.h"

#include <string>
#include <string_view>
#include <vector>

namespace importer {

// A text as the document holds it: the 8-bit code page, without the control characters
// below 0x20 other than tab, CR and LF, which no XML reader accepts, whatever the source.
std::string ToDocumentText(std::u16string_view text);

// Whether an e-mail address reaches the document exactly as it is. A transliterated or
// shortened address would send mail to someone else, so one that does not is left out.
bool IsWritableAddress(std::u16string_view address);

// The address for a warning: what the code page lacks, and control characters, as <U+XXXX>.
std::string ShowAddress(std::u16string_view address);

// The import's one emptiness test: something other than blanks (code 32) remains once
// the text is in the 8-bit code page. Tabs and line breaks count as content.
bool IsNotBlank(std::u16string_view text);
bool IsNotBlank(std::string_view text8);

// Each CR and each LF becomes one blank, so the length is kept and nothing is trimmed.
std::string FlattenLineBreaks(std::string text8);

// The display name without every "(address)" in it and without blank and control
// characters at both ends.
std::string StripAddressFromDisplayName(std::u16string_view address, std::u16string_view displayName);

// The email children: up to three real addresses, or the single "no email" placeholder
// when hasEmail is false. useEmail is the state of "Use the email as email's name".
// Gives the addresses left out because the document cannot hold them as they are.
std::vector<std::u16string> AddEmails(outlook::ContactItem& contact, bool hasEmail, contacts::XmlNode& element,
                                      bool useEmail);
// At most one address child; the business address is read only when the home one is blank.
void AddAddress(outlook::ContactItem& contact, contacts::XmlNode& element);
// At most three phone children; the properties after the third phone found are not read.
void AddPhones(outlook::ContactItem& contact, contacts::XmlNode& element);

} // namespace importer
