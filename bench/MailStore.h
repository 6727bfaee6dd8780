// A data file shaped like a mailbox: a few contacts beside a folder of many mails, for
// the benchmarks that ask whether mail costs the contacts' reader anything.
#pragma once

#include "PstWriter.h"

#include <string>

namespace bench {

inline constexpr int kMailContacts = 100;

// kMailContacts contacts in "Contacts" and `mails` mails in "Inbox", each mail with a
// subject and a sender, as the mail folders of real stores hold them.
inline void WriteMailStore(const std::string& p, int mails) {
    using pstwriter::Property;
    pstwriter::Store store;
    store.DisplayName = u"Mail";
    pstwriter::Folder contacts{u"Contacts", u"IPF.Contact", {}, {}};
    // Texts appended piecewise: g++ 12 at -O2 reports a false overlap for chained +.
    auto text = [](const char16_t* head, int i, const char16_t* tail) {
        std::u16string s(head);
        const std::string n = std::to_string(i);
        s.append(n.begin(), n.end()).append(tail);
        return s;
    };
    for (int i = 0; i < kMailContacts; ++i)
        contacts.Messages.push_back(
            {false,
             {Property::Text(0x001A, u"IPM.Contact"), Property::Text(0x3001, text(u"P", i, u"")),
              Property::Text(0x8083, text(u"p", i, u"@x.org"), true)}});
    pstwriter::Folder inbox{u"Inbox", u"IPF.Note", {}, {}};
    for (int i = 0; i < mails; ++i)
        inbox.Messages.push_back({false,
                                  {Property::Text(0x001A, u"IPM.Note"), Property::Text(0x0037, text(u"Mail ", i, u"")),
                                   Property::Text(0x0C1A, u"Sender")}});
    store.Top.Folders.push_back(std::move(contacts));
    store.Top.Folders.push_back(std::move(inbox));
    pstwriter::WritePstFile(store, p);
}

} // namespace bench
