// Outlook served from a list of files, one store per file: the part every file-based
// backend shares, whatever it reads (Outlook data files, vCard, CSV).
#pragma once

#include "outlook/ObjectModel.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace outlook {

// Told of everything a store leaves out, now or when its items are read later; one
// sentence naming the file.
using Warn = std::function<void(const std::string& sentence)>;

// The sentences that tell what reading a file left out, for Warn: "3 items of "FILE"
// could not be read and were left out.", "1 folder of "FILE" ... was left out." FILE is
// the path as messages spell it (platform::PathText).
std::string ItemsLeftOut(std::uint64_t count, const std::string& path);
std::string FoldersLeftOut(std::uint64_t count, const std::string& path);

// Opens one file as a session that holds exactly that file's store. Raises OutlookError,
// whose message names the file and the reason, when the file cannot be opened.
using StoreOpener = std::function<std::shared_ptr<NameSpace>(const std::filesystem::path& path, const Warn& warn)>;

// A file that cannot be opened costs only its own store: Connect fails only when no file
// opens, and then its message holds one line per file.
class DataFileApplication : public OutlookApplication {
public:
    DataFileApplication(std::vector<std::filesystem::path> paths, StoreOpener open);

    void Connect() override;
    bool Connected() const override { return connected_; }
    std::shared_ptr<NameSpace> Session() override;
    void Disconnect() override { connected_ = false; }
    std::vector<std::string> OpenFailures() const override { return failures_; }
    std::vector<std::string> TakeWarnings() override;

private:
    struct Warnings {
        std::mutex Lock;
        std::vector<std::string> Sentences;
    };

    std::vector<std::filesystem::path> paths_;
    StoreOpener open_;
    bool connected_ = false;
    std::shared_ptr<NameSpace> session_;
    std::vector<std::string> failures_;
    // Shared with the stores, which may outlive this object through a held session.
    std::shared_ptr<Warnings> warnings_ = std::make_shared<Warnings>();
};

} // namespace outlook
