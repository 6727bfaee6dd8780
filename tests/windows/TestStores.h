// The stores that the Windows tests serve, and what a walk of them reads.
#pragma once

#include <string>

namespace kvxtest {

inline const char* const kStores = R"store(
store "Personal Folders"
  folder "Inbox" IPF.Note
    item IPM.Note
      Subject "Welcome"
  folder "Contacts" IPF.Contact
    contact
      FullName "Ivan Petrov"
      FileAs "Petrov, Ivan"
      Email1Address "ivan@example.com"
      Email2Address "ivan@example.org"
      Email3Address "ivan@example.net"
      Email1DisplayName "Ivan (1)"
      Email2DisplayName "Ivan (2)"
      Email3DisplayName "Ivan (3)"
      HomeAddress "Main Street 1\r\nSpringfield"
      BusinessAddress "Works\tRoad 2"
      HomeTelephoneNumber "h1"
      MobileTelephoneNumber "m"
      BusinessTelephoneNumber "b1"
      Home2TelephoneNumber "h2"
      Business2TelephoneNumber "b2"
      BusinessFaxNumber "bf"
      HomeFaxNumber "hf"
      CompanyMainTelephoneNumber "c"
      CarTelephoneNumber "car"
    item IPM.DistList
      Subject "Friends"
    item IPM.Contact associated
      FullName "Hidden settings item"
    contact
      FullName "Иван \uD83D\uDE00 x\u0000y"
    folder "Family" IPF.Contact.Custom
      item IPM.Contact.Custom
        FullName "Anna"
store "Archive" IPF.Contact
  contact
    FullName "Old Friend"
  folder "Calendar" IPF.Appointment
)store";

// A folder's own contacts come before its subfolders, and IPF.Contact.Custom gives type 2 just as
// IPF.Contact does. The carriage return is spliced in as an ordinary literal because a raw literal
// would hold \r as two characters. The zero character is added as a one-character string, since
// building a std::string from a literal stops at the first zero and would lose everything from "y"
// on.
inline const std::string kWalk = std::string(R"walk(folder \Personal Folders type 0
folder \Personal Folders\Inbox type 0
folder \Personal Folders\Contacts type 2
  contact
    FullName Ivan Petrov
    FileAs Petrov, Ivan
    Email1Address ivan@example.com
    Email2Address ivan@example.org
    Email3Address ivan@example.net
    Email1DisplayName Ivan (1)
    Email2DisplayName Ivan (2)
    Email3DisplayName Ivan (3)
    HomeAddress Main Street 1)walk"
                                             "\r"
                                             R"walk(
Springfield
    BusinessAddress Works	Road 2
    HomeTelephoneNumber h1
    MobileTelephoneNumber m
    BusinessTelephoneNumber b1
    Home2TelephoneNumber h2
    Business2TelephoneNumber b2
    BusinessFaxNumber bf
    HomeFaxNumber hf
    CompanyMainTelephoneNumber c
    CarTelephoneNumber car
  item, not a contact
  contact
    FullName Иван 😀 x)walk") + std::string(1, '\0') +
                                 R"walk(y
folder \Personal Folders\Contacts\Family type 2
  contact
    FullName Anna
folder \Archive type 2
  contact
    FullName Old Friend
folder \Archive\Calendar type 1
)walk";

} // namespace kvxtest
