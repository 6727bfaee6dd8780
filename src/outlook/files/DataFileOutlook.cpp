/*
 * Picks which data files to open and then forwards the session calls to the application opened
 * from them. Connect takes the command-line files, else those DataFilesIn finds in the folder,
 * else asks the user in a loop. The opened application is kept in application_ only once its own
 * Connect has succeeded, and from then on the choice is not made again. Until then Session raises,
 * Connected answers false, and TakeWarnings and Disconnect have nothing to act on.
 */
#include "outlook/files/DataFileOutlook.h"

#include "outlook/ReadingWatch.h"
#include "platform/SystemText.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace outlook::files {

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte characters stay
// intact.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool Readable(const fs::path& path) {
#ifdef _WIN32
    (void)path;
    return true;
#else
    return ::access(path.c_str(), R_OK) == 0;
#endif
}

} // namespace

DataFileOutlook::DataFileOutlook(std::vector<fs::path> arguments, fs::path dataFileFolder, FileAsker askForFile,
                                 Opener open, ReasonTeller tellReason)
    : arguments_(std::move(arguments)), dataFileFolder_(std::move(dataFileFolder)), askForFile_(std::move(askForFile)),
      open_(std::move(open)), tellReason_(std::move(tellReason)) {}

// Errors are not raised: a missing or unreadable folder gives an empty list, which sends Connect
// on to asking the user.
std::vector<fs::path> DataFileOutlook::DataFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (folder.empty())
        return files;
    std::error_code ec;
    // Made absolute first, so the paths found still hold if the working directory changes later.
    const fs::path base = fs::absolute(folder, ec);
    if (ec)
        return files;
    std::vector<std::pair<std::string, fs::path>> found; // by name without letter case
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string lower = Lower(name);
        // The length test must come first: for a name under four bytes, size() - 4 would wrap
        // round and compare would throw.
        if (lower.size() < 4 ||
            (lower.compare(lower.size() - 4, 4, ".pst") != 0 && lower.compare(lower.size() - 4, 4, ".ost") != 0))
            continue;
        // A separate error code, so that one file whose type cannot be read is skipped without
        // ending the walk through ec.
        std::error_code kind;
        if (it->is_regular_file(kind) && Readable(it->path()))
            found.emplace_back(lower, it->path());
    }
    // Pairs sort by lowered name, then by path, so names that differ only in letter case still
    // come in a fixed order.
    std::sort(found.begin(), found.end());
    for (const auto& [lower, path] : found)
        files.push_back(path.lexically_normal());
    return files;
}

fs::path DataFileOutlook::DefaultDataFileFolder() {
    fs::path folder = platform::HomeFolder();
    // += joins plain text and adds no separator, hence the leading slash.
    folder += "/Documents/Outlook Files";
    return folder;
}

void DataFileOutlook::Connect() {
    if (application_) {
        application_->Connect();
        return;
    }
    // Stores the application only after it has connected. A failure leaves application_ null, so a
    // later Connect chooses files afresh.
    auto openAll = [this](std::vector<fs::path> files) {
        auto application = open_(std::move(files));
        if (!application)
            throw OutlookError("The Outlook data files cannot be opened.", hresult::E_FAIL_);
        try {
            application->Connect();
        } catch (...) {
            // Copied before the rethrow, because unwinding destroys the application that holds the
            // list.
            failures_ = application->OpenFailures();
            throw;
        }
        failures_ = application->OpenFailures();
        application_ = std::move(application);
    };
    failures_.clear();
    std::vector<fs::path> files = arguments_;
    if (files.empty())
        files = DataFilesIn(dataFileFolder_);
    if (!files.empty()) {
        openAll(std::move(files));
        return;
    }
    // Nothing found: the user picks one file at a time until one opens or the dialog is
    // cancelled. A file that cannot be read is no reason to give up the whole wizard.
    for (;;) {
        // Without an asker, or once a stop is requested, no dialog is shown and the loop ends as
        // if the user had cancelled.
        std::optional<fs::path> chosen = askForFile_ && !ReadingStopRequested() ? askForFile_() : std::nullopt;
        if (!chosen || chosen->empty()) {
            failures_.clear();
            throw OutlookError("No Outlook data file was chosen.", hresult::E_FAIL_);
        }
        try {
            openAll({*chosen});
            return;
        } catch (const OutlookError& error) {
            // With nobody to tell, or a stop requested, the error goes to the caller; otherwise
            // the reason is shown and the loop asks again. Exceptions other than OutlookError
            // leave the loop at once.
            if (!tellReason_ || ReadingStopRequested())
                throw;
            failures_.clear();
            tellReason_(error.what());
        }
    }
}

bool DataFileOutlook::Connected() const {
    return application_ && application_->Connected();
}

std::shared_ptr<NameSpace> DataFileOutlook::Session() {
    if (!application_)
        throw OutlookError("Outlook is not connected.", hresult::E_FAIL_);
    return application_->Session();
}

std::vector<std::string> DataFileOutlook::TakeWarnings() {
    return application_ ? application_->TakeWarnings() : std::vector<std::string>{};
}

// The application is kept, so a later Connect reopens the same files without asking.
void DataFileOutlook::Disconnect() {
    if (application_)
        application_->Disconnect();
}

} // namespace outlook::files
