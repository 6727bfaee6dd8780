// Where Outlook keeps each contact text in a data file: a tagged property, or a named
// property of the address property set (PSETID_Address) known by its LID. The reader
// and the fixture writer share this table so that they cannot drift apart.
#pragma once

#include "outlook/ObjectModel.h"

#include <array>
#include <cstdint>
#include <string>

namespace outlook::pst {

// {00062004-0000-0000-C000-000000000046} in its on-disk byte order.
inline constexpr std::uint8_t kPsetidAddress[16] = {0x04, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Where a ContactProperty is stored when written whole. Addresses are stored composed
// (PidLidHomeAddress, PidLidWorkAddress); their parts are read by RawContact.
struct PropertyLocation {
    bool Named;       // true: a LID of PSETID_Address; false: a property tag id
    std::uint32_t Id; // the LID or the tag id
};
PropertyLocation LocationOf(ContactProperty property);

// The raw string properties of one contact as found in the file, and the texts the
// object model serves from them.
struct RawContact {
    enum Slot : int {
        DisplayName,
        FileUnder,
        Email1,
        Email2,
        Email3,
        Email1Name,
        Email2Name,
        Email3Name,
        HomeAddress,
        WorkAddress,
        HomeTel,
        MobileTel,
        BusinessTel,
        Home2Tel,
        Business2Tel,
        BusinessFax,
        HomeFax,
        CompanyMainTel,
        CarTel,
        HomeStreet,
        HomeCity,
        HomeState,
        HomePostalCode,
        HomeCountry,
        WorkStreet,
        WorkCity,
        WorkState,
        WorkPostalCode,
        WorkCountry,
        BusinessStreet,
        BusinessCity,
        BusinessState,
        BusinessPostalCode,
        BusinessCountry,
        SlotCount
    };
    std::array<std::u16string, SlotCount> Values;

    static int SlotOfTag(std::uint32_t tagId); // -1: not a contact text
    static int SlotOfLid(std::uint32_t lid);   // -1: not a contact text
    std::array<std::u16string, kContactPropertyCount> ToContactProperties() &&;
};

} // namespace outlook::pst
