#include "outlook/cards/CardStore.h"

#include "outlook/CodePage.h"
#include "outlook/cards/CardText.h"
#include "outlook/cards/CsvReader.h"
#include "outlook/cards/VCardReader.h"
#include "platform/SystemText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace outlook::cards {
namespace {

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + platform::PathText(path) + "\"";
}

struct Store {
    std::u16string Name;
    std::u16string StoreId;
    std::u16string RootId;
    std::u16string ContactsId;
    ContactList Contacts;
};

class CardContactItem : public ContactItem {
public:
    CardContactItem(std::shared_ptr<const Store> store, std::size_t index) : store_(std::move(store)), index_(index) {}
    std::u16string Get(ContactProperty property) override {
        return std::u16string(store_->Contacts.Get(index_, property));
    }

private:
    std::shared_ptr<const Store> store_;
    std::size_t index_;
};

class CardItem : public OutlookItem {
public:
    CardItem(std::shared_ptr<const Store> store, std::size_t index) : store_(std::move(store)), index_(index) {}
    std::unique_ptr<ContactItem> QueryContact() override { return std::make_unique<CardContactItem>(store_, index_); }

private:
    std::shared_ptr<const Store> store_;
    std::size_t index_;
};

class CardItems : public OutlookItems {
public:
    CardItems(std::shared_ptr<const Store> store, std::size_t count) : store_(std::move(store)), count_(count) {}
    std::unique_ptr<OutlookItem> GetFirst() override {
        next_ = 0;
        return GetNext();
    }
    std::unique_ptr<OutlookItem> GetNext() override {
        if (next_ >= count_)
            return nullptr;
        return std::make_unique<CardItem>(store_, next_++);
    }
    std::int32_t Count() override { return static_cast<std::int32_t>(count_); }

private:
    std::shared_ptr<const Store> store_;
    std::size_t count_;
    std::size_t next_ = 0;
};

class CardFolder;

class CardSubfolders : public OutlookFolders {
public:
    CardSubfolders(std::shared_ptr<const Store> store, bool hasContacts)
        : store_(std::move(store)), hasContacts_(hasContacts) {}
    std::unique_ptr<MAPIFolder> GetFirst() override {
        done_ = false;
        return GetNext();
    }
    std::unique_ptr<MAPIFolder> GetNext() override;
    std::int32_t Count() override { return hasContacts_ ? 1 : 0; }

private:
    std::shared_ptr<const Store> store_;
    bool hasContacts_;
    bool done_ = false;
};

// The store's root (a plain folder) or its one contact folder.
class CardFolder : public MAPIFolder {
public:
    CardFolder(std::shared_ptr<const Store> store, bool isRoot) : store_(std::move(store)), isRoot_(isRoot) {}
    std::int32_t DefaultItemType() override { return isRoot_ ? olMailItem : olContactItem; }
    std::u16string EntryID() override { return isRoot_ ? store_->RootId : store_->ContactsId; }
    std::u16string StoreID() override { return store_->StoreId; }
    std::u16string Name() override { return isRoot_ ? store_->Name : u"Contacts"; }
    std::unique_ptr<OutlookFolders> Folders() override { return std::make_unique<CardSubfolders>(store_, isRoot_); }
    std::unique_ptr<OutlookItems> Items() override {
        return std::make_unique<CardItems>(store_, isRoot_ ? 0 : store_->Contacts.Size());
    }

private:
    std::shared_ptr<const Store> store_;
    bool isRoot_;
};

std::unique_ptr<MAPIFolder> CardSubfolders::GetNext() {
    if (done_ || !hasContacts_)
        return nullptr;
    done_ = true;
    return std::make_unique<CardFolder>(store_, false);
}

class CardRoots : public OutlookFolders {
public:
    explicit CardRoots(std::shared_ptr<const Store> store) : store_(std::move(store)) {}
    std::unique_ptr<MAPIFolder> GetFirst() override {
        done_ = false;
        return GetNext();
    }
    std::unique_ptr<MAPIFolder> GetNext() override {
        if (done_)
            return nullptr;
        done_ = true;
        return std::make_unique<CardFolder>(store_, true);
    }
    std::int32_t Count() override { return 1; }

private:
    std::shared_ptr<const Store> store_;
    bool done_ = false;
};

class CardNameSpace : public NameSpace {
public:
    explicit CardNameSpace(std::shared_ptr<const Store> store) : store_(std::move(store)) {}
    std::unique_ptr<OutlookFolders> Folders() override { return std::make_unique<CardRoots>(store_); }
    std::unique_ptr<MAPIFolder> GetFolderFromID(const std::u16string& entryId, const std::u16string& storeId) override {
        if (storeId != store_->StoreId)
            return nullptr;
        if (entryId == store_->RootId)
            return std::make_unique<CardFolder>(store_, true);
        if (entryId == store_->ContactsId)
            return std::make_unique<CardFolder>(store_, false);
        return nullptr;
    }

private:
    std::shared_ptr<const Store> store_;
};

std::ifstream OpenOrThrow(const std::filesystem::path& path, const char* kind) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw OutlookError(std::string("The ") + kind + " " + Quoted(path) +
                               " cannot be opened: " + std::strerror(errno) + ".",
                           hresult::STG_E_ACCESSDENIED_);
    return in;
}

// What reading a file left out: cards or rows that could not be read, and those with
// neither a name nor an e-mail address, which the import could only pass over unseen.
struct LeftOut {
    std::size_t Damaged = 0;
    std::size_t Nameless = 0;

    void Report(const std::filesystem::path& path, const Warn& warn) const {
        if (!warn)
            return;
        if (Damaged > 0)
            warn(ItemsLeftOut(Damaged, platform::PathText(path)));
        if (Nameless > 0)
            warn(std::to_string(Nameless) + (Nameless == 1 ? " item of " : " items of ") + Quoted(path) +
                 (Nameless == 1 ? " has" : " have") + " neither a name nor an e-mail address and " +
                 (Nameless == 1 ? "was" : "were") + " left out.");
    }
};

void AddCard(const CardContact& card, ContactList& contacts, LeftOut& leftOut) {
    ContactTexts texts = MapToContactProperties(card);
    if (TrimBlanks(texts[static_cast<std::size_t>(ContactProperty::FullName)]).empty())
        ++leftOut.Nameless;
    else
        contacts.Add(texts);
}

// The file's character set, told by its head; the stream is left at the start.
std::string CharsetOf(std::ifstream& in, const std::filesystem::path& path, const Warn& warn) {
    std::string head(kCharsetHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    in.clear();
    in.seekg(0);
    const FileCharset charset = CharsetOfHead(head);
    if (charset.Undecided && warn)
        warn("The character set of " + Quoted(path) + " could not be told; it was read as Windows-1252.");
    return charset.Name;
}

} // namespace

void ContactList::Add(const ContactTexts& texts) {
    std::array<std::uint32_t, kContactPropertyCount> ends{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts_ += texts[i];
        ends[i] = static_cast<std::uint32_t>(texts_.size());
    }
    ends_.push_back(ends);
}

std::u16string_view ContactList::Get(std::size_t index, ContactProperty property) const {
    const auto& ends = ends_[index];
    const auto i = static_cast<std::size_t>(property);
    const std::uint32_t end = ends[i];
    const std::uint32_t begin = i > 0 ? ends[i - 1] : index > 0 ? ends_[index - 1].back() : 0;
    return std::u16string_view(texts_).substr(begin, end - begin);
}

std::shared_ptr<NameSpace> MakeCardStore(const std::filesystem::path& path, ContactList contacts) {
    auto store = std::make_shared<Store>();
    const std::u8string stem = path.stem().u8string();
    store->Name = Utf8ToUtf16(std::string(stem.begin(), stem.end()));
    const std::string id = std::string("KVXCARDS", 8) + platform::PathText(path);
    store->StoreId = HexOf(id);
    store->RootId = HexOf(id + std::string("\0\0\0\1", 4));
    store->ContactsId = HexOf(id + std::string("\0\0\0\2", 4));
    store->Contacts = std::move(contacts);
    return std::make_shared<CardNameSpace>(std::move(store));
}

std::shared_ptr<NameSpace> OpenVCardStore(const std::filesystem::path& path, const Warn& warn) {
    std::ifstream in = OpenOrThrow(path, "vCard file");
    VCardReader reader(in, CharsetOf(in, path, warn));
    ContactList contacts;
    LeftOut leftOut;
    CardContact card;
    for (VCardReader::Result r; (r = reader.Next(card)) != VCardReader::Result::End;) {
        if (r == VCardReader::Result::Damaged)
            ++leftOut.Damaged;
        else
            AddCard(card, contacts, leftOut);
    }
    if (in.bad())
        throw OutlookError("The vCard file " + Quoted(path) + " cannot be read: " + std::strerror(errno) + ".",
                           hresult::STG_E_ACCESSDENIED_);
    leftOut.Report(path, warn);
    return MakeCardStore(path, std::move(contacts));
}

std::shared_ptr<NameSpace> OpenCsvStore(const std::filesystem::path& path, const Warn& warn) {
    std::ifstream in = OpenOrThrow(path, "CSV file");
    ContactList contacts;
    LeftOut leftOut;
    CsvContactReader reader(in, CharsetOf(in, path, warn));
    if (!reader.ReadHeader())
        throw OutlookError(Quoted(path) + " is not an Outlook data file, a vCard file or a CSV file.",
                           hresult::MAPI_E_CORRUPT_DATA_);
    CardContact card;
    for (CsvContactReader::Result r; (r = reader.Next(card)) != CsvContactReader::Result::End;) {
        if (r == CsvContactReader::Result::Damaged)
            ++leftOut.Damaged;
        else
            AddCard(card, contacts, leftOut);
    }
    leftOut.Report(path, warn);
    return MakeCardStore(path, std::move(contacts));
}

} // namespace outlook::cards
