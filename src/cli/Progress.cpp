/*
 * Decorates the outlook interfaces so that taking items from a folder calls the report. The
 * wrapping follows one path: GetFolderFromID gives a wrapped folder, its Items a wrapped list, and
 * each item that list hands out is counted. Other calls pass straight through, so folders reached
 * by way of Folders report nothing. Folder and list hold only a reference to the report stored in
 * the namespace, which must therefore outlive them.
 */
#include "cli/Progress.h"

namespace cli {

namespace {

using namespace outlook;

class ProgressItems : public OutlookItems {
public:
    ProgressItems(std::unique_ptr<OutlookItems> inner, const ProgressReport& report)
        : inner_(std::move(inner)), report_(report), total_(inner_->Count()) {}
    std::unique_ptr<OutlookItem> GetFirst() override { return Step(inner_->GetFirst()); }
    std::unique_ptr<OutlookItem> GetNext() override { return Step(inner_->GetNext()); }
    std::int32_t Count() override { return total_; }

private:
    std::unique_ptr<OutlookItem> Step(std::unique_ptr<OutlookItem> item) {
        // A null item is not counted: a folder of three gives 1, 2 and 3 of 3, then no further
        // call.
        if (item)
            report_(++done_, total_);
        return item;
    }
    std::unique_ptr<OutlookItems> inner_;
    const ProgressReport& report_;
    // Asked for once, at construction; must stay declared after inner_, which its initialiser
    // reads.
    std::int32_t total_;
    int done_ = 0;
};

class ProgressFolder : public MAPIFolder {
public:
    ProgressFolder(std::unique_ptr<MAPIFolder> inner, const ProgressReport& report)
        : inner_(std::move(inner)), report_(report) {}
    std::int32_t DefaultItemType() override { return inner_->DefaultItemType(); }
    std::u16string EntryID() override { return inner_->EntryID(); }
    std::u16string StoreID() override { return inner_->StoreID(); }
    std::u16string Name() override { return inner_->Name(); }
    std::unique_ptr<OutlookFolders> Folders() override { return inner_->Folders(); }
    std::unique_ptr<OutlookItems> Items() override { return std::make_unique<ProgressItems>(inner_->Items(), report_); }

private:
    std::unique_ptr<MAPIFolder> inner_;
    const ProgressReport& report_;
};

class ProgressNameSpace : public NameSpace {
public:
    ProgressNameSpace(std::shared_ptr<NameSpace> inner, ProgressReport report)
        : inner_(std::move(inner)), report_(std::move(report)) {}
    std::unique_ptr<OutlookFolders> Folders() override { return inner_->Folders(); }
    std::unique_ptr<MAPIFolder> GetFolderFromID(const std::u16string& entryId, const std::u16string& storeId) override {
        auto folder = inner_->GetFolderFromID(entryId, storeId);
        // A missing folder stays null, so the caller gets the same answer as without the wrapper.
        if (!folder)
            return nullptr;
        return std::make_unique<ProgressFolder>(std::move(folder), report_);
    }

private:
    std::shared_ptr<NameSpace> inner_;
    ProgressReport report_;
};

} // namespace

std::shared_ptr<NameSpace> WithProgress(std::shared_ptr<NameSpace> inner, ProgressReport report) {
    return std::make_shared<ProgressNameSpace>(std::move(inner), std::move(report));
}

} // namespace cli
