#include "PstTestSupport.h"

#include "outlook/CodePage.h"

#include <fstream>
#include <random>
#include <sstream>

namespace psttest {

namespace {

void DumpFolders(outlook::OutlookFolders& folders, int depth, bool allItems, std::ostringstream& out) {
    for (auto f = folders.GetFirst(); f; f = folders.GetNext()) {
        auto sub = f->Folders();
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << "folder " << outlook::Utf16ToUtf8(f->Name())
            << " type=" << f->DefaultItemType() << " subfolders=" << sub->Count() << '\n';
        if (!allItems && f->DefaultItemType() != outlook::olContactItem) {
            DumpFolders(*sub, depth + 1, allItems, out);
            continue;
        }
        auto items = f->Items();
        for (auto item = items->GetFirst(); item; item = items->GetNext()) {
            auto contact = item->QueryContact();
            out << std::string(static_cast<std::size_t>(depth) * 2 + 2, ' ') << (contact ? "contact" : "item") << '\n';
            if (!contact)
                continue;
            for (int p = 0; p < outlook::kContactPropertyCount; ++p) {
                auto property = static_cast<outlook::ContactProperty>(p);
                std::u16string value = contact->Get(property);
                if (!value.empty())
                    out << std::string(static_cast<std::size_t>(depth) * 2 + 4, ' ')
                        << outlook::ContactPropertyName(property) << '=' << outlook::Utf16ToUtf8(value) << '\n';
            }
        }
        DumpFolders(*sub, depth + 1, allItems, out);
    }
}

} // namespace

std::string Dump(outlook::OutlookApplication& app, bool allItems) {
    app.Connect();
    auto session = app.Session();
    auto roots = session->Folders();
    std::ostringstream out;
    out << "stores=" << roots->Count() << '\n';
    DumpFolders(*roots, 0, allItems, out);
    return out.str();
}

std::vector<std::string> WriteStores(const ScratchDir& dir, const outlook::fake::OutlookDescription& description,
                                     const std::string& name) {
    return pstwriter::WriteDescription(description, dir.File(name));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace psttest
