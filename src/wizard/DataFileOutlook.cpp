/*
 * Opens Outlook data files and passes session calls on to the application object that holds them.
 * Connect decides on the files: the given arguments, else those in the data folder, else what the
 * user picks. The application is stored only once its own Connect has succeeded, so the other
 * methods read its presence as the sign of an earlier success. Without it Session throws, while
 * TakeWarnings returns an empty list and Disconnect does nothing.
 */
#include "wizard/DataFileOutlook.h"

#include "wizard/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace wizard {

// The opener is called without a check and must be callable. The other two callbacks may be empty:
// no asker counts as a cancelled dialog, and no teller lets the error go up to the caller.
DataFileOutlook::DataFileOutlook(std::vector<std::string> arguments, std::string dataFileFolder, FileAsker askForFile,
                                 Opener open, ReasonTeller tellReason)
    : arguments_(std::move(arguments)), dataFileFolder_(std::move(dataFileFolder)), askForFile_(std::move(askForFile)),
      open_(std::move(open)), tellReason_(std::move(tellReason)) {}

std::vector<std::string> DataFileOutlook::DataFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    // An empty QDir path means the working directory, which is not to be searched here.
    if (folder.empty())
        return files;
    const QDir dir(FromPath(folder));
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.pst"), QStringLiteral("*.ost")},
                                                    QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString suffix = entry.suffix().toLower();
        if (suffix == QLatin1String("pst") || suffix == QLatin1String("ost"))
            files.push_back(ToPath(entry.absoluteFilePath()));
    }
    return files;
}

std::string DataFileOutlook::DefaultDataFileFolder() {
    return ToPath(QDir::homePath() + QStringLiteral("/Documents/Outlook Files"));
}

void DataFileOutlook::Connect() {
    // Disconnect keeps the application, so a later call reconnects it and chooses no files again.
    if (application_) {
        application_->Connect();
        return;
    }
    auto openAll = [this](std::vector<std::string> files) {
        auto application = open_(std::move(files));
        if (!application)
            throw outlook::OutlookError("The Outlook data files cannot be opened.", outlook::hresult::E_FAIL_);
        try {
            application->Connect();
        } catch (...) {
            // The failures are copied out before unwinding drops this application.
            failures_ = application->OpenFailures();
            throw;
        }
        failures_ = application->OpenFailures();
        application_ = std::move(application);
    };
    failures_.clear();
    std::vector<std::string> files = arguments_;
    if (files.empty())
        files = DataFilesIn(dataFileFolder_);
    if (!files.empty()) {
        // An error here goes straight to the caller; the dialog is only for the case that no file
        // was found.
        openAll(std::move(files));
        return;
    }
    // Nothing found: the user picks one file at a time until one opens or the dialog is
    // cancelled. A file that cannot be read is no reason to give up the whole wizard.
    for (;;) {
        std::optional<std::string> chosen = askForFile_ ? askForFile_() : std::nullopt;
        if (!chosen || chosen->empty()) {
            failures_.clear();
            throw outlook::OutlookError("No Outlook data file was chosen.", outlook::hresult::E_FAIL_);
        }
        try {
            openAll({*chosen});
            return;
        } catch (const outlook::OutlookError& error) {
            // Without a teller the error leaves with failures_ kept for the caller. Otherwise they
            // are cleared, since the user hears the reason and picks again. Exceptions of other
            // types end the loop.
            if (!tellReason_)
                throw;
            failures_.clear();
            tellReason_(error.what());
        }
    }
}

bool DataFileOutlook::Connected() const {
    return application_ && application_->Connected();
}

std::shared_ptr<outlook::NameSpace> DataFileOutlook::Session() {
    if (!application_)
        throw outlook::OutlookError("Outlook is not connected.", outlook::hresult::E_FAIL_);
    return application_->Session();
}

std::vector<std::string> DataFileOutlook::TakeWarnings() {
    return application_ ? application_->TakeWarnings() : std::vector<std::string>{};
}

void DataFileOutlook::Disconnect() {
    if (application_)
        application_->Disconnect();
}

} // namespace wizard
