// The slice of Outlook's object model that the importer uses. Every backend (the
// data-file reader, the in-memory Outlook, the automation client) serves these
// interfaces; callers never learn which one they talk to.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace outlook {

// Any failed Outlook call. The result code is what Outlook (or the backend standing in
// for it) reported, in the form of a COM HRESULT.
class OutlookError : public std::runtime_error {
public:
    OutlookError(const std::string& message, std::int32_t resultCode)
        : std::runtime_error(message), resultCode_(resultCode) {}
    std::int32_t ResultCode() const { return resultCode_; }

private:
    std::int32_t resultCode_;
};

// A value or index outside the range of its type. The folder-tree build swallows this
// kind and only this kind, so backends raise it only for that reason.
class RangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Result codes the backends use when they have no code of Outlook's own to pass on.
namespace hresult {
inline constexpr std::int32_t E_FAIL_ = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t E_ABORT_ = static_cast<std::int32_t>(0x80004004u);
inline constexpr std::int32_t E_INVALIDARG_ = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t E_OUTOFMEMORY_ = static_cast<std::int32_t>(0x8007000Eu);
inline constexpr std::int32_t STG_E_FILENOTFOUND_ = static_cast<std::int32_t>(0x80030002u);
inline constexpr std::int32_t STG_E_ACCESSDENIED_ = static_cast<std::int32_t>(0x80030005u);
inline constexpr std::int32_t MAPI_E_CORRUPT_DATA_ = static_cast<std::int32_t>(0x8004011Bu);
inline constexpr std::int32_t MAPI_E_NOT_FOUND_ = static_cast<std::int32_t>(0x8004010Fu);
} // namespace hresult

// The default item types of OlItemType that matter here.
inline constexpr std::int32_t olMailItem = 0;
inline constexpr std::int32_t olAppointmentItem = 1;
inline constexpr std::int32_t olContactItem = 2;
inline constexpr std::int32_t olTaskItem = 3;
inline constexpr std::int32_t olJournalItem = 4;
inline constexpr std::int32_t olNoteItem = 5;

// Outlook's mapping from a folder's container class (PR_CONTAINER_CLASS) to its
// default item type: "IPF.Contact" and its sub-classes give olContactItem, and so on.
std::int32_t DefaultItemTypeForContainerClass(std::string_view containerClass);

// The text properties of a contact item that the importer reads.
enum class ContactProperty : std::uint8_t {
    FullName,
    FileAs,
    Email1Address,
    Email2Address,
    Email3Address,
    Email1DisplayName,
    Email2DisplayName,
    Email3DisplayName,
    HomeAddress,
    BusinessAddress,
    HomeTelephoneNumber,
    MobileTelephoneNumber,
    BusinessTelephoneNumber,
    Home2TelephoneNumber,
    Business2TelephoneNumber,
    BusinessFaxNumber,
    HomeFaxNumber,
    CompanyMainTelephoneNumber,
    CarTelephoneNumber,
};
inline constexpr int kContactPropertyCount = 19;
// The property's name as Outlook spells it ("FullName", "Email1Address", ...).
const char* ContactPropertyName(ContactProperty p);

// Bytes as upper-case hex digits, two per byte: the form of entry and store ids.
std::u16string HexOf(std::string_view bytes);
// The value of a hexadecimal digit in either case; -1 for any other character.
int HexDigitValue(char c);

// Line by line with CR LF, as Outlook's (English) address format lays it out:
// street, then "city, state  postal code", then country; empty parts and lines left out.
std::u16string ComposeAddress(const std::u16string& street, const std::u16string& city, const std::u16string& state,
                              const std::u16string& postalCode, const std::u16string& country);

// An item of a folder queried for the contact interface.
class ContactItem {
public:
    virtual ~ContactItem() = default;
    virtual std::u16string Get(ContactProperty property) = 0;
};

class OutlookItem {
public:
    virtual ~OutlookItem() = default;
    // The query for _ContactItem; none (nullptr) for distribution lists and other kinds.
    virtual std::unique_ptr<ContactItem> QueryContact() = 0;
};

class OutlookItems {
public:
    virtual ~OutlookItems() = default;
    virtual std::unique_ptr<OutlookItem> GetFirst() = 0; // nullptr: no item
    virtual std::unique_ptr<OutlookItem> GetNext() = 0;  // nullptr: the end
    // The number of items, for progress reports only; -1 where the backend cannot tell
    // without walking them.
    virtual std::int32_t Count() { return -1; }
};

class MAPIFolder;

class OutlookFolders {
public:
    virtual ~OutlookFolders() = default;
    virtual std::unique_ptr<MAPIFolder> GetFirst() = 0; // nullptr: no folder
    virtual std::unique_ptr<MAPIFolder> GetNext() = 0;  // nullptr: the end
    virtual std::int32_t Count() = 0;
};

class MAPIFolder {
public:
    virtual ~MAPIFolder() = default;
    virtual std::int32_t DefaultItemType() = 0;
    virtual std::u16string EntryID() = 0;
    virtual std::u16string StoreID() = 0;
    virtual std::u16string Name() = 0;
    virtual std::unique_ptr<OutlookFolders> Folders() = 0;
    virtual std::unique_ptr<OutlookItems> Items() = 0;
};

class NameSpace {
public:
    virtual ~NameSpace() = default;
    // One root folder per store.
    virtual std::unique_ptr<OutlookFolders> Folders() = 0;
    // nullptr when no folder has these ids.
    virtual std::unique_ptr<MAPIFolder> GetFolderFromID(const std::u16string& entryId,
                                                        const std::u16string& storeId) = 0;
};

// The connection (OutlookApplication1). Connect is a no-op while connected; Disconnect
// never tells Outlook to quit and does nothing when no connection was made.
class OutlookApplication {
public:
    virtual ~OutlookApplication() = default;
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    // The MAPI namespace; it stays usable after Disconnect for as long as it is held.
    virtual std::shared_ptr<NameSpace> Session() = 0;
    virtual void Disconnect() = 0;

    // The files that could not be opened at the last Connect, one sentence each naming
    // the file and the reason; the stores that did open are served all the same.
    virtual std::vector<std::string> OpenFailures() const { return {}; }
    // What was left out while reading (items or folders that could not be read), one
    // sentence per file, gathered since the last call. The rest of the store is served.
    virtual std::vector<std::string> TakeWarnings() { return {}; }
};

} // namespace outlook
