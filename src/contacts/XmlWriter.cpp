#include "XmlIo.h"
#include "XmlText.h"

#include <vector>

namespace {

constexpr std::size_t kFlushThreshold = 1 << 16;
constexpr std::string_view kLineBreak = "\r\n";

} // namespace

TJvSimpleXMLWriter::TJvSimpleXMLWriter(std::string& out, TByteSink* sink, const TJvSimpleXML* document)
    : out_(out), sink_(sink), document_(document),
      options_(document != nullptr ? document->Options() : TJvSimpleXMLOptions::Default()),
      indent_(document != nullptr ? std::string_view(document->IndentString()) : std::string_view("  ")) {
    if (!options_.Contains(sxoAutoIndent))
        indent_ = {};
}

void TJvSimpleXMLWriter::Flush() {
    if (sink_ != nullptr && !out_.empty()) {
        sink_->Write(out_.data(), out_.size());
        out_.clear();
    }
}

void TJvSimpleXMLWriter::MaybeFlush() {
    if (sink_ != nullptr && out_.size() >= kFlushThreshold)
        Flush();
}

void TJvSimpleXMLWriter::Encode(std::string_view text) {
    if (document_ != nullptr)
        document_->EncodeTextTo(out_, text);
    else
        jvxml::EncodeAppend(out_, text, options_);
}

void TJvSimpleXMLWriter::WriteNode(const TJvSimpleXMLElem& node, std::string_view prefix) {
    if (node.Kind() == TJvSimpleXMLElemKind::Classic)
        WriteElementTree(node, prefix);
    else
        WriteLeaf(node, prefix);
    MaybeFlush();
}

void TJvSimpleXMLWriter::WriteFullName(const TJvSimpleXMLElem& elem) {
    const std::string& nameSpace = elem.NameSpace();
    if (!nameSpace.empty()) {
        Encode(nameSpace);
        out_.push_back(':');
    }
    Encode(elem.Name());
}

void TJvSimpleXMLWriter::WriteStartTag(const TJvSimpleXMLElem& elem) {
    out_.push_back('<');
    WriteFullName(elem);
    if (const TJvSimpleXMLProps* props = elem.PropertiesOrNull()) {
        for (const TJvSimpleXMLProp* p = props->First(); p != nullptr; p = TJvSimpleXMLProps::Next(*p)) {
            const TJvSimpleXMLProp& prop = *p;
            out_.push_back(' ');
            if (!prop.NameSpace().empty())
                out_.append(prop.NameSpace()).push_back(':');
            out_.append(prop.Name()).append("=\"");
            Encode(prop.Value());
            out_.push_back('"');
        }
    }
}

void TJvSimpleXMLWriter::WriteElementTree(const TJvSimpleXMLElem& top, std::string_view prefix) {
    struct Frame {
        const TJvSimpleXMLElem* elem;
        int next;
        std::size_t prefixLength; // of the element's own prefix
    };
    std::string linePrefix(prefix);
    std::vector<Frame> stack;

    auto open = [&](const TJvSimpleXMLElem& elem) {
        const bool named = !elem.Name().empty();
        if (elem.ChildCount() > 0) {
            if (named) {
                out_.append(linePrefix);
                WriteStartTag(elem);
                out_.append(">\r\n");
            }
            stack.push_back({&elem, 0, linePrefix.size()});
            linePrefix.append(indent_);
        } else if (named) {
            out_.append(linePrefix);
            WriteStartTag(elem);
            if (elem.Value().empty()) {
                out_.append("/>\r\n");
            } else {
                out_.push_back('>');
                Encode(elem.Value());
                out_.append("</");
                WriteFullName(elem);
                out_.append(">\r\n");
            }
        }
        // Without a name and without children there is nothing to write at all.
    };

    open(top);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.elem->ChildCount()) {
            const TJvSimpleXMLElem& child = *frame.elem->ChildAt(frame.next++);
            if (child.Kind() == TJvSimpleXMLElemKind::Classic)
                open(child); // may grow the stack; `frame` is not used after this
            else
                WriteLeaf(child, linePrefix);
            MaybeFlush();
            continue;
        }
        const TJvSimpleXMLElem& elem = *frame.elem;
        linePrefix.resize(frame.prefixLength);
        stack.pop_back();
        if (!elem.Name().empty()) {
            out_.append(linePrefix).append("</");
            WriteFullName(elem);
            out_.append(">\r\n");
        }
    }
}

void TJvSimpleXMLWriter::WriteRawValue(std::string_view value) {
    // Prolog values are written as they are. One holding a double quote could only have
    // come in apostrophes, and in double quotes it would make the file unreadable.
    const char quote =
        value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos ? '\'' : '"';
    out_.push_back(quote);
    out_.append(value);
    out_.push_back(quote);
}

void TJvSimpleXMLWriter::WriteRawAttributes(const TJvSimpleXMLElem& node) {
    if (const TJvSimpleXMLProps* props = node.PropertiesOrNull()) {
        for (const TJvSimpleXMLProp* p = props->First(); p != nullptr; p = TJvSimpleXMLProps::Next(*p)) {
            const TJvSimpleXMLProp& prop = *p;
            out_.push_back(' ');
            if (!prop.NameSpace().empty())
                out_.append(prop.NameSpace()).push_back(':');
            out_.append(prop.Name()).push_back('=');
            WriteRawValue(prop.Value());
        }
    }
}

void TJvSimpleXMLWriter::WriteLeaf(const TJvSimpleXMLElem& node, std::string_view prefix) {
    switch (node.Kind()) {
    case TJvSimpleXMLElemKind::Classic:
        WriteElementTree(node, prefix);
        break;
    case TJvSimpleXMLElemKind::Text:
        if (!node.Value().empty()) {
            out_.append(prefix);
            Encode(node.Value());
            out_.append(kLineBreak);
        }
        break;
    case TJvSimpleXMLElemKind::Comment:
        out_.append(prefix).append("<!--").append(node.Value()).append("-->").append(kLineBreak);
        break;
    case TJvSimpleXMLElemKind::CData:
        out_.append(prefix).append("<![CDATA[").append(node.Value()).append("]]>").append(kLineBreak);
        break;
    case TJvSimpleXMLElemKind::Header: {
        const auto& header = static_cast<const TJvSimpleXMLElemHeader&>(node);
        out_.append(prefix).append("<?xml version=");
        WriteRawValue(header.Version());
        if (!header.Encoding().empty()) {
            out_.append(" encoding=");
            WriteRawValue(header.Encoding());
        }
        if (header.StandAlone())
            out_.append(" standalone=\"yes\"");
        out_.append("?>").append(kLineBreak);
        break;
    }
    case TJvSimpleXMLElemKind::DocType:
        out_.append("<!DOCTYPE ").append(node.Value()).append(">").append(kLineBreak);
        break;
    case TJvSimpleXMLElemKind::Sheet:
        out_.append(prefix).append("<?xml-stylesheet");
        WriteRawAttributes(node);
        out_.append("?>").append(kLineBreak);
        break;
    }
}
