#include "ReaderCheck.h"

#include "contacts/XmlDocument.h"

#include <string_view>
#include <utility>
#include <vector>

namespace {

bool SurvivesEncoding(const contacts::XmlDocument& document, const std::string& name) {
    return document.EncodeText(name) == name;
}

// A tree of the kind a round trip must give back unchanged: no names that escaping
// changes (names are read as they stand), no text run among other children (it gains
// the indentation around it).
bool IsPlain(const contacts::XmlDocument& document) {
    std::vector<const contacts::XmlNode*> stack{&document.Root()};
    while (!stack.empty()) {
        const contacts::XmlNode* node = stack.back();
        stack.pop_back();
        if (node->Kind() == contacts::XmlNodeKind::Text)
            return false;
        if (node->Kind() != contacts::XmlNodeKind::Element)
            continue;
        if (!SurvivesEncoding(document, node->Name()) || !SurvivesEncoding(document, node->NameSpace()))
            return false;
        for (int i = 0; i < node->ChildCount(); ++i)
            stack.push_back(node->ChildAt(i));
    }
    return true;
}

std::string DescribeProps(const contacts::XmlNode& node) {
    std::string out;
    if (const contacts::XmlAttributes* props = node.PropertiesOrNull()) {
        for (const contacts::XmlAttribute* p = props->First(); p != nullptr; p = contacts::XmlAttributes::Next(*p))
            out += p->NameSpace() + ":" + p->Name() + "=" + p->Value() + "\n";
    }
    return out;
}

std::string Differs(const contacts::XmlNode& a, const contacts::XmlNode& b) {
    if (a.Kind() != b.Kind())
        return "kind";
    if (a.Name() != b.Name() || a.NameSpace() != b.NameSpace())
        return "name " + a.FullName() + " / " + b.FullName();
    if (a.Value() != b.Value())
        return "value of " + a.FullName();
    if (DescribeProps(a) != DescribeProps(b))
        return "attributes of " + a.FullName();
    if (a.ChildCount() != b.ChildCount())
        return "child count of " + a.FullName();
    if (a.Kind() == contacts::XmlNodeKind::Declaration) {
        const auto& ha = static_cast<const contacts::XmlDeclaration&>(a);
        const auto& hb = static_cast<const contacts::XmlDeclaration&>(b);
        if (ha.Version() != hb.Version() || ha.Encoding() != hb.Encoding() || ha.StandAlone() != hb.StandAlone())
            return "declaration";
    }
    return {};
}

std::string CompareTrees(const contacts::XmlDocument& first, const contacts::XmlDocument& second) {
    if (first.Prolog().Count() != second.Prolog().Count())
        return "prolog length";
    for (int i = 0; i < first.Prolog().Count(); ++i) {
        std::string d = Differs(*first.Prolog().Item(i), *second.Prolog().Item(i));
        if (!d.empty())
            return "prolog: " + d;
    }
    std::vector<std::pair<const contacts::XmlNode*, const contacts::XmlNode*>> stack{{&first.Root(), &second.Root()}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        std::string d = Differs(*a, *b);
        if (!d.empty())
            return d;
        for (int i = 0; i < a->ChildCount(); ++i)
            stack.emplace_back(a->ChildAt(i), b->ChildAt(i));
    }
    return {};
}

} // namespace

std::string CheckReader(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    contacts::XmlDocument first;
    first.SetIndentString("    ");
    try {
        first.ReadDocument(bytes);
    } catch (const contacts::XmlError&) {
        return {}; // refusing malformed bytes is fine; any other exception is a fault
    }
    const std::string written = first.WriteDocumentToString();
    contacts::XmlDocument second;
    second.SetIndentString("    ");
    try {
        second.ReadDocument(written);
    } catch (const contacts::XmlError& e) {
        return std::string("what was written does not read back: ") + e.what() + "\n" + written;
    }
    const std::string rewritten = second.WriteDocumentToString();
    if (!IsPlain(first)) {
        // Whatever changes on the way, what is written must keep reading back.
        contacts::XmlDocument third;
        try {
            third.ReadDocument(rewritten);
        } catch (const contacts::XmlError& e) {
            return std::string("what was written a second time does not read back: ") + e.what() + "\n" + rewritten;
        }
        return {};
    }
    std::string difference = CompareTrees(first, second);
    if (!difference.empty())
        return "the tree changed in a round trip: " + difference + "\n" + written;
    if (rewritten != written)
        return "writing the tree read back gives other bytes\n" + written;
    return {};
}
