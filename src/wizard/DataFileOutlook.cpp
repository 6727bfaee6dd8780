#include "DataFileOutlook.h"

#include "TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace wizard {

DataFileOutlook::DataFileOutlook(std::vector<std::string> arguments, std::string dataFileFolder, FileAsker askForFile,
                                 Opener open)
    : arguments_(std::move(arguments)), dataFileFolder_(std::move(dataFileFolder)), askForFile_(std::move(askForFile)),
      open_(std::move(open)) {}

std::vector<std::string> DataFileOutlook::DataFilesIn(const std::string& folder) {
    std::vector<std::string> files;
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
    if (application_) {
        application_->Connect();
        return;
    }
    std::vector<std::string> files = arguments_;
    if (files.empty())
        files = DataFilesIn(dataFileFolder_);
    if (files.empty()) {
        std::optional<std::string> chosen = askForFile_ ? askForFile_() : std::nullopt;
        if (!chosen || chosen->empty())
            throw outlook::OutlookError("No Outlook data file was chosen.", outlook::hresult::E_FAIL_);
        files.push_back(std::move(*chosen));
    }
    auto application = open_(std::move(files));
    if (!application)
        throw outlook::OutlookError("The Outlook data files cannot be opened.", outlook::hresult::E_FAIL_);
    application->Connect();
    application_ = std::move(application);
}

bool DataFileOutlook::Connected() const {
    return application_ && application_->Connected();
}

std::shared_ptr<outlook::NameSpace> DataFileOutlook::Session() {
    if (!application_)
        throw outlook::OutlookError("Outlook is not connected.", outlook::hresult::E_FAIL_);
    return application_->Session();
}

void DataFileOutlook::Disconnect() {
    if (application_)
        application_->Disconnect();
}

} // namespace wizard
