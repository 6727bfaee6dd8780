#include "contacts/XmlDocument.h"
#include "contacts/FileSystem.h"
#include "contacts/NameTable.h"
#include "contacts/XmlIo.h"
#include "contacts/XmlText.h"

namespace contacts {

XmlDocument::XmlDocument() : names_(new NameTable), root_(new XmlElement(nullptr, this)) {}

XmlDocument::~XmlDocument() = default;

void XmlDocument::LoadFile(const std::filesystem::path& fileName) {
    fileName_ = fileName;
    ReadDocumentFile(fileName);
}

void XmlDocument::ReadDocumentFile(const std::filesystem::path& fileName) {
    std::string bytes = contacts::ReadWholeFile(fileName);
    ReadDocument(bytes);
}

void XmlDocument::ReadDocument(std::string_view bytes) {
    root_->ClearElement();
    root_->SetValue({});
    ClearProlog();
    // Every node that pointed into the store is gone now.
    texts_.Clear();
    XmlReader::ReadDocument(*this, bytes);
    // A file without root element (or with a nameless one) would otherwise leave a root
    // that writes no tags of its own, and a later save would put the contacts at top level.
    if (root_->Name().empty())
        root_->SetElementName("contacts");
}

void XmlDocument::WriteDocument(ByteSink& sink) {
    XmlWriter writer(sink, this);
    if (!options_.Contains(XmlOption::DoNotSaveProlog)) {
        EnsureHeader();
        for (int i = 0; i < prolog_.Count(); ++i)
            writer.WriteNode(*prolog_.Item(i), {});
    }
    writer.WriteNode(*root_, {});
    writer.Flush();
}

std::string XmlDocument::WriteDocumentToString() {
    std::string out;
    StringSink sink(out);
    WriteDocument(sink);
    return out;
}

void XmlDocument::WriteDocumentFile(const std::filesystem::path& fileName) {
    contacts::ReplacingFileSink file(fileName);
    WriteDocument(file);
    file.Commit();
}

void XmlDocument::SetIndentString(std::string_view indent) {
    for (char c : indent) {
        if (c != ' ' && c != '\t')
            return;
    }
    indentString_ = indent;
}

std::string XmlDocument::EncodeText(std::string_view text) const {
    std::string out;
    contacts::EncodeAppend(out, text, options_);
    return out;
}

std::string XmlDocument::DecodeText(std::string_view text) const {
    std::string out;
    contacts::DecodeAppend(out, text, options_);
    return out;
}

// ---- reading and writing single nodes

std::size_t XmlNode::ReadNode(std::string_view data, std::size_t pos) {
    return XmlReader::ReadNode(*this, data, pos);
}

void XmlNode::WriteNode(ByteSink& sink, std::string_view prefix) const {
    XmlWriter writer(sink, Document());
    writer.WriteNode(*this, prefix);
    writer.Flush();
}

} // namespace contacts
