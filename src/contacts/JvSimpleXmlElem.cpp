#include "JvSimpleXml.h"
#include "XmlText.h"

#include <utility>

namespace {

const std::string kNoNameSpace;

std::string JoinFullName(const std::string& nameSpace, const std::string& name) {
    if (nameSpace.empty())
        return name;
    std::string full;
    full.reserve(nameSpace.size() + 1 + name.size());
    full.append(nameSpace).append(1, ':').append(name);
    return full;
}

bool AutoCreate(const TJvSimpleXMLElem* owner) {
    return owner != nullptr && owner->Document() != nullptr && owner->Document()->Options().Contains(sxoAutoCreate);
}

} // namespace

// ---- TJvSimpleXMLProp

TJvSimpleXMLProp::TJvSimpleXMLProp(std::string_view name, std::string_view value, std::string_view nameSpace)
    : name_(name), value_(value) {
    SetNameSpace(nameSpace);
}

const std::string& TJvSimpleXMLProp::NameSpace() const {
    return nameSpace_ ? *nameSpace_ : kNoNameSpace;
}

void TJvSimpleXMLProp::SetNameSpace(std::string_view nameSpace) {
    if (nameSpace.empty())
        nameSpace_.reset();
    else
        nameSpace_ = std::make_unique<std::string>(nameSpace);
}

std::string TJvSimpleXMLProp::FullName() const {
    return JoinFullName(NameSpace(), name_);
}

// ---- TJvSimpleXMLProps

TJvSimpleXMLProp* TJvSimpleXMLProps::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

TJvSimpleXMLProp* TJvSimpleXMLProps::ItemNamed(std::string_view name) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (jvxml::SameText((*it)->Name(), name))
            return it->get();
    }
    if (AutoCreate(owner_))
        return &Add(name, {});
    return nullptr;
}

TJvSimpleXMLProp& TJvSimpleXMLProps::Add(std::string_view name, std::string_view value) {
    items_.push_back(std::make_unique<TJvSimpleXMLProp>(name, value));
    return *items_.back();
}

// ---- TJvSimpleXMLElems

TJvSimpleXMLElems::~TJvSimpleXMLElems() {
    Clear();
}

TJvSimpleXMLElem* TJvSimpleXMLElems::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

TJvSimpleXMLElem* TJvSimpleXMLElems::ItemNamed(std::string_view name) {
    // Contacts have a handful of children, so a scan from the end (last match wins) is the fast way.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (jvxml::SameText((*it)->Name(), name))
            return it->get();
    }
    if (AutoCreate(owner_))
        return &Add(name);
    return nullptr;
}

TJvSimpleXMLElemClassic& TJvSimpleXMLElems::Add(std::string_view name) {
    auto node = std::make_unique<TJvSimpleXMLElemClassic>(owner_);
    node->name_ = name;
    TJvSimpleXMLElemClassic& result = *node;
    items_.push_back(std::move(node));
    return result;
}

TJvSimpleXMLElemClassic& TJvSimpleXMLElems::Add(std::string_view name, std::string_view value) {
    TJvSimpleXMLElemClassic& result = Add(name);
    result.value_ = value;
    return result;
}

TJvSimpleXMLElem& TJvSimpleXMLElems::Add(std::unique_ptr<TJvSimpleXMLElem> node) {
    items_.push_back(std::move(node));
    return *items_.back();
}

void TJvSimpleXMLElems::Clear() {
    // Destroying a node destroys its child list, which would recurse once per level; a
    // million nested elements would overflow the stack. Detach every subtree first.
    std::vector<std::unique_ptr<TJvSimpleXMLElem>> pending = std::move(items_);
    items_.clear();
    while (!pending.empty()) {
        std::unique_ptr<TJvSimpleXMLElem> node = std::move(pending.back());
        pending.pop_back();
        if (node->items_) {
            for (auto& child : node->items_->items_)
                pending.push_back(std::move(child));
            node->items_->items_.clear();
        }
    }
}

// ---- TJvSimpleXMLElem

TJvSimpleXMLElem::TJvSimpleXMLElem(TJvSimpleXMLElem* parent)
    : parent_(parent), document_(parent != nullptr ? parent->document_ : nullptr) {}

TJvSimpleXMLElem::TJvSimpleXMLElem(TJvSimpleXMLElem* parent, TJvSimpleXML* document)
    : parent_(parent), document_(document) {}

TJvSimpleXMLElem::~TJvSimpleXMLElem() = default;

const std::string& TJvSimpleXMLElem::NameSpace() const {
    return nameSpace_ ? *nameSpace_ : kNoNameSpace;
}

void TJvSimpleXMLElem::SetNameSpace(std::string_view nameSpace) {
    if (nameSpace.empty())
        nameSpace_.reset();
    else if (nameSpace_)
        nameSpace_->assign(nameSpace);
    else
        nameSpace_ = std::make_unique<std::string>(nameSpace);
}

std::string TJvSimpleXMLElem::FullName() const {
    return JoinFullName(NameSpace(), name_);
}

void TJvSimpleXMLElem::ClearElement() {
    if (items_)
        items_->Clear();
    if (props_)
        props_->Clear();
}

void TJvSimpleXMLElem::SetElementName(std::string_view name) {
    // The lookup by name scans the parent's list, so a rename needs no re-keying of its own.
    if (name.empty() || name == name_)
        return;
    name_ = name;
}

TJvSimpleXMLElem* TJvSimpleXMLElem::FindChild(std::string_view name) const {
    // With sxoAutoCreate a miss adds a child; the lists are never const in practice.
    return const_cast<TJvSimpleXMLElem*>(this)->Items().ItemNamed(name);
}

TJvSimpleXMLElemClassic& TJvSimpleXMLElem::AddChild(std::string_view name) {
    return Items().Add(name);
}

TJvSimpleXMLElemClassic& TJvSimpleXMLElem::AddChildWithValue(std::string_view name, std::string_view value) {
    return Items().Add(name, value);
}

TJvSimpleXMLProp& TJvSimpleXMLElem::AddAttribute(std::string_view name, std::string_view value) {
    return Properties().Add(name, value);
}

TJvSimpleXMLElems& TJvSimpleXMLElem::Items() {
    if (!items_)
        items_ = std::make_unique<TJvSimpleXMLElems>(this);
    return *items_;
}

TJvSimpleXMLProps& TJvSimpleXMLElem::Properties() {
    if (!props_)
        props_ = std::make_unique<TJvSimpleXMLProps>(this);
    return *props_;
}

// ---- TJvSimpleXMLElemsProlog

TJvSimpleXMLElem* TJvSimpleXMLElemsProlog::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

TJvSimpleXMLElem& TJvSimpleXMLElemsProlog::Add(std::unique_ptr<TJvSimpleXMLElem> item) {
    items_.push_back(std::move(item));
    return *items_.back();
}

TJvSimpleXMLElemHeader& TJvSimpleXMLElemsProlog::EnsureHeader() {
    for (auto& item : items_) {
        if (item->Kind() == TJvSimpleXMLElemKind::Header)
            return static_cast<TJvSimpleXMLElemHeader&>(*item);
    }
    items_.insert(items_.begin(), std::make_unique<TJvSimpleXMLElemHeader>());
    return static_cast<TJvSimpleXMLElemHeader&>(*items_.front());
}
