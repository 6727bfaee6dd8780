/*
 * Joins sessions opened from single files into one that reads like a single Outlook. Connect hands
 * each path to the opener, gathers the sessions that open and the messages of those that fail, and
 * wraps the sessions in a namespace whose top-level folders are the files' roots in path order.
 * Warnings from the stores land in a locked list that TakeWarnings empties. Session answers only
 * between a successful Connect and the next Disconnect.
 */
#include "outlook/DataFileApplication.h"

#include "outlook/ReadingWatch.h"

namespace outlook {
namespace {

// The stores of several single-store sessions, in the order of their files.
class StoreRoots : public OutlookFolders {
public:
    explicit StoreRoots(std::vector<std::shared_ptr<NameSpace>> stores) : stores_(std::move(stores)) {}
    std::unique_ptr<MAPIFolder> GetFirst() override {
        next_ = 0;
        return GetNext();
    }
    std::unique_ptr<MAPIFolder> GetNext() override {
        // A store without a root folder is passed over, since returning its nullptr would look
        // like the end of the list.
        while (next_ < stores_.size()) {
            if (auto root = stores_[next_++]->Folders()->GetFirst())
                return root;
        }
        return nullptr;
    }
    std::int32_t Count() override { return static_cast<std::int32_t>(stores_.size()); }

private:
    std::vector<std::shared_ptr<NameSpace>> stores_;
    std::size_t next_ = 0;
};

class JoinedNameSpace : public NameSpace {
public:
    explicit JoinedNameSpace(std::vector<std::shared_ptr<NameSpace>> stores) : stores_(std::move(stores)) {}
    // The list gets its own copy of the shared pointers, so it can outlive this namespace.
    std::unique_ptr<OutlookFolders> Folders() override { return std::make_unique<StoreRoots>(stores_); }
    std::unique_ptr<MAPIFolder> GetFolderFromID(const std::u16string& entryId, const std::u16string& storeId) override {
        for (auto& store : stores_)
            if (auto folder = store->GetFolderFromID(entryId, storeId))
                return folder;
        return nullptr;
    }

private:
    std::vector<std::shared_ptr<NameSpace>> stores_;
};

std::string LeftOut(std::uint64_t n, const char* one, const char* many, const std::string& path) {
    return std::to_string(n) + " " + (n == 1 ? one : many) + " of \"" + path + "\" could not be read and " +
           (n == 1 ? "was" : "were") + " left out.";
}

} // namespace

std::string ItemsLeftOut(std::uint64_t count, const std::string& path) {
    return LeftOut(count, "item", "items", path);
}

std::string FoldersLeftOut(std::uint64_t count, const std::string& path) {
    return LeftOut(count, "folder", "folders", path);
}

DataFileApplication::DataFileApplication(std::vector<std::filesystem::path> paths, StoreOpener open)
    : paths_(std::move(paths)), open_(std::move(open)) {}

void DataFileApplication::Connect() {
    if (session_ && connected_)
        return;
    // The stores get only a weak hold on the list: a warning sent after this object is destroyed
    // is dropped.
    std::weak_ptr<Warnings> sink = warnings_;
    const Warn warn = [sink](const std::string& sentence) {
        if (auto warnings = sink.lock()) {
            std::lock_guard<std::mutex> hold(warnings->Lock);
            warnings->Sentences.push_back(sentence);
        }
    };
    std::vector<std::shared_ptr<NameSpace>> stores;
    std::vector<std::string> failures;
    std::int32_t firstCode = hresult::E_FAIL_;
    for (const std::filesystem::path& path : paths_) {
        // Stopping throws before failures_ and session_ are assigned, so both keep what an earlier
        // Connect left.
        if (ReadingStopRequested())
            throw OutlookError("The reading of the Outlook data files was stopped.", hresult::E_ABORT_);
        ReportReading(path, 0);
        try {
            stores.push_back(open_(path, warn));
        } catch (const OutlookError& e) {
            if (failures.empty())
                firstCode = e.ResultCode();
            failures.emplace_back(e.what());
        }
    }
    // Stored before the throw below, so OpenFailures also answers when nothing opened. With three
    // files of which the second fails, it holds one sentence and the session serves two stores.
    failures_ = failures;
    if (stores.empty()) {
        std::string message;
        for (const std::string& failure : failures)
            message += (message.empty() ? "" : "\n") + failure;
        if (message.empty())
            message = "No Outlook data file was given.";
        throw OutlookError(message, firstCode);
    }
    session_ = std::make_shared<JoinedNameSpace>(std::move(stores));
    connected_ = true;
}

std::shared_ptr<NameSpace> DataFileApplication::Session() {
    if (!connected_)
        throw OutlookError("Outlook is not connected.", hresult::E_FAIL_);
    return session_;
}

std::vector<std::string> DataFileApplication::TakeWarnings() {
    std::lock_guard<std::mutex> hold(warnings_->Lock);
    std::vector<std::string> taken;
    taken.swap(warnings_->Sentences);
    return taken;
}

} // namespace outlook
