/*
 * Maps contact properties to their places in a data file and builds the served texts from the raw
 * ones. One table, kSources, works in both directions: LocationOf indexes it by property, while
 * SlotOfTag and SlotOfLid search it by id. A reader finds the slot for an id, stores the string in
 * Values, and at the end calls ToContactProperties, which fills in missing addresses from their
 * parts.
 */
#include "outlook/pst/ContactProperties.h"

namespace outlook::pst {
namespace {

// Named says which numbering Id belongs to, LIDs or property tags, so the two fields identify a
// property only together.
struct SlotSource {
    int Slot;
    bool Named;
    std::uint32_t Id;
};

// The first 19 slots follow ContactProperty's order, so whole properties map 1:1.
constexpr SlotSource kSources[] = {
    {RawContact::DisplayName, false, 0x3001},
    {RawContact::FileUnder, true, 0x8005},
    {RawContact::Email1, true, 0x8083},
    {RawContact::Email2, true, 0x8093},
    {RawContact::Email3, true, 0x80A3},
    {RawContact::Email1Name, true, 0x8080},
    {RawContact::Email2Name, true, 0x8090},
    {RawContact::Email3Name, true, 0x80A0},
    {RawContact::HomeAddress, true, 0x801A},
    {RawContact::WorkAddress, true, 0x801B},
    {RawContact::HomeTel, false, 0x3A09},
    {RawContact::MobileTel, false, 0x3A1C},
    {RawContact::BusinessTel, false, 0x3A08},
    {RawContact::Home2Tel, false, 0x3A2F},
    {RawContact::Business2Tel, false, 0x3A1B},
    {RawContact::BusinessFax, false, 0x3A24},
    {RawContact::HomeFax, false, 0x3A25},
    {RawContact::CompanyMainTel, false, 0x3A57},
    {RawContact::CarTel, false, 0x3A1E},
    {RawContact::HomeStreet, false, 0x3A5D},
    {RawContact::HomeCity, false, 0x3A59},
    {RawContact::HomeState, false, 0x3A5C},
    {RawContact::HomePostalCode, false, 0x3A5B},
    {RawContact::HomeCountry, false, 0x3A5A},
    {RawContact::WorkStreet, true, 0x8045},
    {RawContact::WorkCity, true, 0x8046},
    {RawContact::WorkState, true, 0x8047},
    {RawContact::WorkPostalCode, true, 0x8048},
    {RawContact::WorkCountry, true, 0x8049},
    {RawContact::BusinessStreet, false, 0x3A29},
    {RawContact::BusinessCity, false, 0x3A27},
    {RawContact::BusinessState, false, 0x3A28},
    {RawContact::BusinessPostalCode, false, 0x3A2A},
    {RawContact::BusinessCountry, false, 0x3A26},
};
// This checks the number of rows, not their order. LocationOf relies on the order, so a row moved
// among the first 19 would give wrong locations and still compile.
static_assert(std::size(kSources) == RawContact::SlotCount);

// Both the kind and the id must match: tag 0x3A1C gives the MobileTel slot, but the same number as
// a LID gives -1.
int Find(bool named, std::uint32_t id) {
    for (const SlotSource& s : kSources)
        if (s.Named == named && s.Id == id)
            return s.Slot;
    return -1;
}

// Returns a reference to one of its arguments, so both must outlive the use of the result.
const std::u16string& Either(const std::u16string& first, const std::u16string& second) {
    return first.empty() ? second : first;
}

} // namespace

// The property's value is the row number, with no range check; row 8, for example, is HomeAddress,
// the LID 0x801A.
PropertyLocation LocationOf(ContactProperty property) {
    const SlotSource& s = kSources[static_cast<int>(property)];
    return {s.Named, s.Id};
}

int RawContact::SlotOfTag(std::uint32_t tagId) {
    return Find(false, tagId);
}
int RawContact::SlotOfLid(std::uint32_t lid) {
    return Find(true, lid);
}

// Moves the whole texts out of Values, hence the && qualifier: the contact is spent afterwards.
// The address parts lie in slots after the whole properties, so the move leaves them in place for
// composing.
std::array<std::u16string, kContactPropertyCount> RawContact::ToContactProperties() && {
    std::array<std::u16string, kContactPropertyCount> out;
    for (int i = 0; i < kContactPropertyCount; ++i)
        out[static_cast<std::size_t>(i)] = std::move(Values[static_cast<std::size_t>(i)]);
    auto& home = out[static_cast<std::size_t>(ContactProperty::HomeAddress)];
    // A stored whole address wins; the parts are used only when it is empty.
    if (home.empty())
        home = ComposeAddress(Values[HomeStreet], Values[HomeCity], Values[HomeState], Values[HomePostalCode],
                              Values[HomeCountry]);
    // Outlook keeps the business address in its own named properties; files written by
    // other programs may carry only the tagged (mailing) ones.
    auto& work = out[static_cast<std::size_t>(ContactProperty::BusinessAddress)];
    if (work.empty())
        work = ComposeAddress(Either(Values[WorkStreet], Values[BusinessStreet]),
                              Either(Values[WorkCity], Values[BusinessCity]),
                              Either(Values[WorkState], Values[BusinessState]),
                              Either(Values[WorkPostalCode], Values[BusinessPostalCode]),
                              Either(Values[WorkCountry], Values[BusinessCountry]));
    return out;
}

} // namespace outlook::pst
