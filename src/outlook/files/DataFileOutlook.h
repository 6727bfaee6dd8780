// The Outlook of this platform: the data files named on the command line, else the
// .pst/.ost files of the user's "Documents/Outlook Files" folder, else a file the user
// picks. The choice is made on the first Connect, so the wizard's first pages need no
// Outlook at all. A picked file that cannot be read is explained and the user asked
// again; of the files found without asking, those that open are served.
#pragma once

#include "outlook/ObjectModel.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace outlook::files {

class DataFileOutlook : public OutlookApplication {
public:
    // Asks the user for one data file; nothing when the user cancels.
    using FileAsker = std::function<std::optional<std::filesystem::path>()>;
    using Opener = std::function<std::unique_ptr<OutlookApplication>(std::vector<std::filesystem::path> paths)>;
    // Tells the user why the file just picked cannot be read, before asking again.
    using ReasonTeller = std::function<void(const std::string& reason)>;

    DataFileOutlook(std::vector<std::filesystem::path> arguments, std::filesystem::path dataFileFolder,
                    FileAsker askForFile, Opener open, ReasonTeller tellReason = {});

    void Connect() override;
    bool Connected() const override;
    std::shared_ptr<NameSpace> Session() override;
    void Disconnect() override;
    // The files found without asking that could not be opened at the last Connect; a
    // picked file's failure has been told already and is not repeated here.
    std::vector<std::string> OpenFailures() const override { return failures_; }
    std::vector<std::string> TakeWarnings() override;

    // The .pst and .ost files of the folder (any letter case of the extension), sorted by name.
    static std::vector<std::filesystem::path> DataFilesIn(const std::filesystem::path& folder);
    // "<home>/Documents/Outlook Files".
    static std::filesystem::path DefaultDataFileFolder();

private:
    std::vector<std::filesystem::path> arguments_;
    std::filesystem::path dataFileFolder_;
    FileAsker askForFile_;
    Opener open_;
    ReasonTeller tellReason_;
    std::vector<std::string> failures_;
    std::unique_ptr<OutlookApplication> application_;
};

} // namespace outlook::files
