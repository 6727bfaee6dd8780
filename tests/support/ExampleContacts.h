// The two-contact CONTACTS.XML of the file format's description (583 bytes), and an
// in-memory Outlook store that gives it in new-file mode.
#pragma once

#include <string>

namespace kvxtest {

// One store with a mail folder and a contact folder holding two contacts and a
// distribution list; the contacts are those of the example file.
inline constexpr char kExampleStore[] = R"store(
store "Personal Folders"
  folder "Inbox" IPF.Note
  folder "Contacts" IPF.Contact
    contact
      FullName "Ann Lee"
      FileAs "Lee, Ann"
      Email1Address "ann.lee"
      Email1DisplayName "Ann Lee (ann.lee)"
      HomeAddress "12 Mill Road Springfield"
      HomeTelephoneNumber "01 23 45 67 89"
      MobileTelephoneNumber "06 12 34 56 78"
    item IPM.DistList
      Subject "Friends"
    contact
      FullName "Zo\u00e9 O'Hara"
      BusinessAddress "Smith & Sons, 4 Quay Street"
      BusinessTelephoneNumber "01 98 76 54 32"
)store";

inline const std::string kExampleContactsFile = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                                                "<contacts>\r\n"
                                                "    <contact>\r\n"
                                                "        <name>Ann Lee</name>\r\n"
                                                "        <email name=\"Ann Lee\">ann.lee</email>\r\n"
                                                "        <address>[home] 12 Mill Road Springfield</address>\r\n"
                                                "        <phone name=\"Home\">01 23 45 67 89</phone>\r\n"
                                                "        <phone name=\"Mobile\">06 12 34 56 78</phone>\r\n"
                                                "    </contact>\r\n"
                                                "    <contact>\r\n"
                                                "        <name>Zo&#xE9; O&apos;Hara</name>\r\n"
                                                "        <email name=\"no email\">no email</email>\r\n"
                                                "        <address>[work] Smith &amp; Sons, 4 Quay Street</address>\r\n"
                                                "        <phone name=\"Work\">01 98 76 54 32</phone>\r\n"
                                                "    </contact>\r\n"
                                                "</contacts>\r\n";

} // namespace kvxtest
