#include "outlook/files/DataFiles.h"

#include "outlook/cards/CardStore.h"
#include "outlook/cards/CsvReader.h"
#include "outlook/cards/VCardReader.h"
#include "outlook/pst/PstOutlook.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace outlook::files {
namespace {

// Enough for a header row of a few hundred columns.
constexpr std::size_t kSniffBytes = 64 * 1024;

enum class FileKind { DataFile, VCard, Csv, Unknown };

// Decided by content; what cannot even be read goes to the data-file backend, whose
// messages say why (missing, a folder, no access).
FileKind KindOf(const std::string& path, std::string& head) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        return FileKind::DataFile;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileKind::DataFile;
    head.resize(kSniffBytes);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return FileKind::DataFile;
    if (head.size() >= 4 && std::memcmp(head.data(), "!BDN", 4) == 0)
        return FileKind::DataFile;
    if (cards::LooksLikeVCard(head))
        return FileKind::VCard;
    if (cards::LooksLikeCsvContacts(head))
        return FileKind::Csv;
    return FileKind::Unknown;
}

} // namespace

std::shared_ptr<NameSpace> OpenDataFile(const std::string& path, const Warn& warn) {
    std::string head;
    switch (KindOf(path, head)) {
    case FileKind::DataFile:
        return pst::OpenPstStore(path, pst::PstOptions{}, warn);
    case FileKind::VCard:
        return cards::OpenVCardStore(path, warn);
    case FileKind::Csv:
        return cards::OpenCsvStore(path, warn);
    case FileKind::Unknown:
        break;
    }
    // A file named as an Outlook data file was meant as one: the data-file backend's own
    // words say what is wrong with it.
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".pst" || extension == ".ost")
        return pst::OpenPstStore(path, pst::PstOptions{}, warn);
    throw OutlookError("\"" + path + "\" is not an Outlook data file, a vCard file or a CSV file.",
                       hresult::MAPI_E_CORRUPT_DATA_);
}

std::unique_ptr<OutlookApplication> MakeDataFileApplication(std::vector<std::string> paths) {
    return std::make_unique<DataFileApplication>(std::move(paths), OpenDataFile);
}

} // namespace outlook::files
