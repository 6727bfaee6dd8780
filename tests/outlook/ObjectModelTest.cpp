/*
 * Pins two lookups of the object model: the item type that follows from a folder's container
 * class, and the name string of each ContactProperty value.
 */
#include "outlook/ObjectModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace outlook;

TEST(DefaultItemTypeForContainerClass, ClassesAndSubClasses) {
    // A class matches when it is equal to a known one or goes on with a dot, and case counts.
    // Whatever matches nothing, the empty class included, gives a mail item.
    const struct {
        const char* containerClass;
        std::int32_t type;
    } cases[] = {
        {"IPF.Contact", olContactItem},
        {"IPF.Contact.MOC.QuickContacts", olContactItem},
        {"IPF.Appointment", olAppointmentItem},
        {"IPF.Appointment.Birthday", olAppointmentItem},
        {"IPF.Task", olTaskItem},
        {"IPF.Task.Custom", olTaskItem},
        {"IPF.Journal", olJournalItem},
        {"IPF.StickyNote", olNoteItem},
        {"IPF.Note", olMailItem},
        {"IPF.Note.OutlookHomepage", olMailItem},
        {"", olMailItem},
        {"IPF", olMailItem},
        // Not a sub-class: the name only begins with the same letters.
        {"IPF.ContactX", olMailItem},
        {"IPF.Contac", olMailItem},
        {"IPF.Tasks", olMailItem},
        {"ipf.contact", olMailItem},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultItemTypeForContainerClass(c.containerClass), c.type) << c.containerClass;
    }
}

TEST(ContactPropertyName, EveryPropertyHasItsOwnOutlookName) {
    std::set<std::string> names;
    // Relies on the enum values running from 0 to kContactPropertyCount - 1 without gaps.
    for (int i = 0; i < kContactPropertyCount; ++i) {
        const std::string name = ContactPropertyName(static_cast<ContactProperty>(i));
        EXPECT_FALSE(name.empty());
        names.insert(name);
    }
    // A name used twice would be stored once and make the set smaller.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kContactPropertyCount));
    // Distinct names alone would not reveal two swapped entries, so a few are compared directly.
    EXPECT_STREQ(ContactPropertyName(ContactProperty::FullName), "FullName");
    EXPECT_STREQ(ContactPropertyName(ContactProperty::CompanyMainTelephoneNumber), "CompanyMainTelephoneNumber");
    EXPECT_STREQ(ContactPropertyName(ContactProperty::CarTelephoneNumber), "CarTelephoneNumber");
}
