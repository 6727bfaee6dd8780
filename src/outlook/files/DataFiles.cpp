#include "outlook/files/DataFiles.h"

#include "outlook/cards/CardStore.h"
#include "outlook/cards/CsvReader.h"
#include "outlook/cards/VCardReader.h"
#include "outlook/pst/PstOutlook.h"
#include "platform/SystemText.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace outlook::files {
namespace {

// Enough for a header row of a few hundred columns.
constexpr std::size_t kSniffBytes = 64 * 1024;

enum class FileKind { DataFile, VCard, Csv, Unknown };

// Decided by content; what cannot even be read goes to the data-file backend, whose
// messages say why (missing, a folder, no access).
FileKind KindOf(const std::filesystem::path& path, std::string& head) {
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

// Nothing but blanks, line ends and a byte-order mark, in any of the text encodings.
bool IsEmpty(std::string_view head) {
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        if (b != 0 && b != ' ' && b != '\t' && b != '\r' && b != '\n' && b != 0xEF && b != 0xBB && b != 0xBF &&
            b != 0xFE && b != 0xFF)
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<NameSpace> OpenDataFile(const std::filesystem::path& path, const Warn& warn) {
    const std::string shown = platform::PathText(path);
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
    std::string extension = platform::PathText(path.extension());
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".pst" || extension == ".ost")
        return pst::OpenPstStore(path, pst::PstOptions{}, warn);
    if (IsEmpty(head))
        throw OutlookError("\"" + shown + "\" is empty.", hresult::MAPI_E_CORRUPT_DATA_);
    // A table of other things, or an export in a layout not known here: its columns show which.
    const std::vector<std::string> columns = cards::CsvColumnNames(head);
    if (!columns.empty() && (extension == ".csv" || columns.size() >= 3)) {
        std::string list;
        for (const std::string& column : columns)
            list += (list.empty() ? "\"" : ", \"") + column + "\"";
        throw OutlookError("\"" + shown + "\" has no column of names or e-mail addresses; its columns are " + list +
                               ".",
                           hresult::MAPI_E_CORRUPT_DATA_);
    }
    throw OutlookError("\"" + shown + "\" is not an Outlook data file, a vCard file or a CSV file.",
                       hresult::MAPI_E_CORRUPT_DATA_);
}

std::unique_ptr<OutlookApplication> MakeDataFileApplication(std::vector<std::filesystem::path> paths) {
    return std::make_unique<DataFileApplication>(std::move(paths), OpenDataFile);
}

} // namespace outlook::files
