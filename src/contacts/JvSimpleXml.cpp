#include "contacts/JvSimpleXml.h"
#include "contacts/FileSystem.h"
#include "contacts/NameTable.h"
#include "contacts/XmlIo.h"
#include "contacts/XmlText.h"

TJvSimpleXML::TJvSimpleXML() : names_(new TJvNameTable), root_(new TJvSimpleXMLElemClassic(nullptr, this)) {}

TJvSimpleXML::~TJvSimpleXML() = default;

void TJvSimpleXML::SetFileName(const std::filesystem::path& fileName) {
    fileName_ = fileName;
    LoadDocumentFile(fileName);
}

void TJvSimpleXML::LoadDocumentFile(const std::filesystem::path& fileName) {
    std::string bytes = jvfs::ReadWholeFile(fileName);
    ReadDocument(bytes);
}

void TJvSimpleXML::ReadDocument(std::string_view bytes) {
    root_->ClearElement();
    root_->SetValue({});
    ClearProlog();
    // Every node that pointed into the store is gone now.
    texts_.Clear();
    TJvSimpleXMLReader::ReadDocument(*this, bytes);
    // A file without root element (or with a nameless one) would otherwise leave a root
    // that writes no tags of its own, and a later save would put the contacts at top level.
    if (root_->Name().empty())
        root_->SetElementName("contacts");
}

void TJvSimpleXML::WriteDocument(TByteSink& sink) {
    TJvSimpleXMLWriter writer(sink, this);
    if (!options_.Contains(sxoDoNotSaveProlog)) {
        EnsureHeader();
        for (int i = 0; i < prolog_.Count(); ++i)
            writer.WriteNode(*prolog_.Item(i), {});
    }
    writer.WriteNode(*root_, {});
    writer.Flush();
}

std::string TJvSimpleXML::WriteDocumentToString() {
    std::string out;
    TStringSink sink(out);
    WriteDocument(sink);
    return out;
}

void TJvSimpleXML::WriteDocumentFile(const std::filesystem::path& fileName) {
    jvfs::TReplaceFileSink file(fileName);
    WriteDocument(file);
    file.Commit();
}

void TJvSimpleXML::SetIndentString(std::string_view indent) {
    for (char c : indent) {
        if (c != ' ' && c != '\t')
            return;
    }
    indentString_ = indent;
}

std::string TJvSimpleXML::EncodeText(std::string_view text) const {
    std::string out;
    jvxml::EncodeAppend(out, text, options_);
    return out;
}

std::string TJvSimpleXML::DecodeText(std::string_view text) const {
    std::string out;
    jvxml::DecodeAppend(out, text, options_);
    return out;
}

// ---- reading and writing single nodes

std::size_t TJvSimpleXMLElem::ReadNode(std::string_view data, std::size_t pos) {
    return TJvSimpleXMLReader::ReadNode(*this, data, pos);
}

void TJvSimpleXMLElem::WriteNode(TByteSink& sink, std::string_view prefix) const {
    TJvSimpleXMLWriter writer(sink, Document());
    writer.WriteNode(*this, prefix);
    writer.Flush();
}
