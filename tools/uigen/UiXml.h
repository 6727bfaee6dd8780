// Just enough XML for Qt Designer's .ui files: elements, attributes, text and the five
// named entities plus character references. Comments, the declaration and processing
// instructions are skipped.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uigen {

struct XmlElement {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::string Text; // the element's own character data, concatenated
    std::vector<std::unique_ptr<XmlElement>> Children;

    // The attribute's value; empty when absent.
    std::string Attribute(std::string_view name) const;
    // The first child element called name; nullptr when none.
    const XmlElement* Child(std::string_view name) const;
};

class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document's root element. Throws XmlError with the byte offset of the fault.
std::unique_ptr<XmlElement> ParseXml(std::string_view text);

} // namespace uigen
