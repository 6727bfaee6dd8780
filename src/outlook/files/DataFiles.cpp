#include "outlook/files/DataFiles.h"

#include "outlook/pst/PstOutlook.h"

namespace outlook::files {

std::shared_ptr<NameSpace> OpenDataFile(const std::string& path, const Warn& warn) {
    return pst::OpenPstStore(path, pst::PstOptions{}, warn);
}

std::unique_ptr<OutlookApplication> MakeDataFileApplication(std::vector<std::string> paths) {
    return std::make_unique<DataFileApplication>(std::move(paths), OpenDataFile);
}

} // namespace outlook::files
