/*
 * Builds, searches and tears down the XML tree in memory: texts, attributes, child lists and the
 * prolog. Attributes form a linked chain inside their node, while children sit in a list that the
 * node creates on first use and that remembers the document. A node finds its document through up_
 * or its ancestors' lists; the document supplies the table its names are interned in and the
 * AutoCreate option, which turns a failed non-const lookup into an insertion. Where a name occurs
 * twice, lookups return the last match.
 */
#include "contacts/NameTable.h"
#include "contacts/XmlDocument.h"
#include "contacts/XmlText.h"

#include <limits>
#include <new>
#include <utility>

namespace contacts {

namespace {

// Prefix "a" and name "b" give "a:b"; an empty prefix gives "b" without a colon.
std::string JoinFullName(const std::string& nameSpace, const std::string& name) {
    if (nameSpace.empty())
        return name;
    std::string full;
    full.reserve(nameSpace.size() + 1 + name.size());
    full.append(nameSpace).append(1, ':').append(name);
    return full;
}

// Goes through Document(), which is null for prolog items, so a lookup on those does not create
// anything.
bool AutoCreate(const XmlNode* owner) {
    const XmlDocument* document = owner != nullptr ? owner->Document() : nullptr;
    return document != nullptr && document->Options().Contains(XmlOption::AutoCreate);
}

} // namespace

// ---- NodeText

namespace {
// Lets String() return a reference for an empty text without allocating.
const std::string kNoText;

// The memory comes from contacts::Allocate, so plain delete must not be used on the result;
// NodeText::Free is the counterpart.
std::string* NewString(std::string text) {
    return new (contacts::Allocate(sizeof(std::string))) std::string(std::move(text));
}
} // namespace

// Turns a view into an owned string on first use and keeps it, so even this const call changes the
// object. The reference stays good only until the text is freed.
const std::string& NodeText::String() const {
    if (owned_)
        return *ref_.string;
    if (size_ == 0)
        return kNoText;
    ref_.string = NewString(std::string(ref_.data, size_));
    size_ = 0;
    owned_ = true;
    return *ref_.string;
}

// An owned string is reused, even for empty text; otherwise a string is allocated only when there
// is something to store.
void NodeText::Assign(std::string text) {
    if (owned_) {
        *ref_.string = std::move(text);
    } else if (!text.empty()) {
        ref_.string = NewString(std::move(text));
        size_ = 0;
        owned_ = true;
    } else {
        Clear();
    }
}

void NodeText::ReferSlow(const char* data, std::size_t size) {
    // size_ has 32 bits: a text of 4294967296 bytes would wrap to 0, so one that long is copied
    // instead of referred to.
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        Assign(std::string(data, size));
        return;
    }
    Release();
    ref_.data = data;
    size_ = static_cast<std::uint32_t>(size);
    owned_ = false;
}

void NodeText::Swap(NodeText& other) noexcept {
    std::swap(ref_, other.ref_);
    std::swap(size_, other.size_);
    std::swap(owned_, other.owned_);
}

// Call only while owned_ is set. String and Assign left size_ at 0, so what remains reads as an
// empty text.
void NodeText::Free() noexcept {
    ref_.string->~basic_string();
    contacts::Release(ref_.string, sizeof(std::string));
    owned_ = false;
    ref_.data = nullptr;
}

// ---- XmlAttribute

std::string XmlAttribute::FullName() const {
    return JoinFullName(qname_->nameSpace, qname_->name);
}

// ---- XmlAttributes

XmlNode& XmlAttributes::Owner() {
    // Valid only because an attribute list exists as the base part of an XmlNode; a list standing
    // alone would break this cast.
    return static_cast<XmlNode&>(*this);
}

int XmlAttributes::Count() const {
    int count = 0;
    for (const XmlAttribute* prop = first_; prop != nullptr; prop = prop->next_)
        ++count;
    return count;
}

// Walks the chain, so the cost grows with index. With two attributes, index 2 steps past both and
// yields null, as a negative index does.
XmlAttribute* XmlAttributes::Item(int index) const {
    if (index < 0)
        return nullptr;
    XmlAttribute* prop = first_;
    for (; prop != nullptr && index > 0; --index)
        prop = prop->next_;
    return prop;
}

const XmlAttribute* XmlAttributes::ItemNamed(std::string_view name) const {
    const XmlAttribute* found = nullptr;
    for (const XmlAttribute* prop = first_; prop != nullptr; prop = prop->next_) {
        if (contacts::SameText(prop->qname_->name, name))
            found = prop;
    }
    return found;
}

XmlAttribute* XmlAttributes::ItemNamed(std::string_view name) {
    XmlAttribute* found = nullptr;
    for (XmlAttribute* prop = first_; prop != nullptr; prop = prop->next_) {
        if (contacts::SameText(prop->qname_->name, name))
            found = prop;
    }
    // Under AutoCreate a miss appends an attribute with an empty value, so merely looking can
    // alter what is saved.
    if (found == nullptr && AutoCreate(&Owner()))
        found = &Add(name, {});
    return found;
}

XmlAttribute& XmlAttributes::Add(std::string_view name, std::string_view value, std::string_view nameSpace) {
    NameTable& names = Owner().Names();
    auto* prop = new XmlAttribute(names.Intern(nameSpace, name), value);
    // link points at the pointer to fill, first_ or some next_, so an empty list needs no special
    // case. Duplicates are not refused; the newer one hides the older from ItemNamed.
    XmlAttribute** link = &first_;
    while (*link != nullptr)
        link = &(*link)->next_;
    *link = prop;
    return *prop;
}

void XmlAttributes::Clear() {
    XmlAttribute* prop = first_;
    first_ = nullptr;
    while (prop != nullptr) {
        // Read before the delete, as the link dies with its attribute.
        XmlAttribute* next = prop->next_;
        delete prop;
        prop = next;
    }
}

// ---- XmlNodeList

XmlNodeList::~XmlNodeList() {
    Clear();
}

const XmlNode* XmlNodeList::ItemNamed(std::string_view name) const {
    // Contacts have a handful of children, so a scan from the end (last match wins) is the fast way.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (contacts::SameText((*it)->qname_->name, name))
            return it->get();
    }
    return nullptr;
}

XmlNode* XmlNodeList::ItemNamed(std::string_view name) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (contacts::SameText((*it)->qname_->name, name))
            return it->get();
    }
    if (AutoCreate(owner_))
        return &Add(name);
    return nullptr;
}

XmlElement& XmlNodeList::Add(std::string_view name) {
    auto node = std::make_unique<XmlElement>(owner_);
    node->qname_ = node->Names().Intern({}, name);
    // Taken before the move empties node. The element itself stays put on the heap, so the
    // reference survives later growth of the list.
    XmlElement& result = *node;
    items_.push_back(std::move(node));
    return result;
}

XmlElement& XmlNodeList::Add(std::string_view name, std::string_view value) {
    XmlElement& result = Add(name);
    result.value_.Assign(std::string(value));
    return result;
}

// Takes ownership but leaves up_ alone: the node must already have been built with this list's
// owner as its parent.
XmlNode& XmlNodeList::Add(std::unique_ptr<XmlNode> node) {
    items_.push_back(std::move(node));
    return *items_.back();
}

void XmlNodeList::Clear() {
    // Destroying a node destroys its child list, which would recurse once per level; a
    // million nested elements would overflow the stack. Detach every subtree first.
    decltype(items_) pending = std::move(items_);
    items_.clear();
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->items_) {
            for (auto& child : node->items_->items_)
                pending.push_back(std::move(child));
            // Moving the children out leaves null pointers behind. Without this, the node's own
            // destructor would run Clear over them and dereference null.
            node->items_->items_.clear();
        }
    }
}

// ---- XmlNode

static_assert(alignof(XmlNode) >= 4 && alignof(XmlDocument) >= 4, "up_ keeps two flags in its low bits");

XmlNode::XmlNode(XmlNode* parent) : qname_(NameTable::Empty()), up_(reinterpret_cast<std::uintptr_t>(parent)) {}

// A parent takes precedence; the document is stored, tagged, only in a node without one.
XmlNode::XmlNode(XmlNode* parent, XmlDocument* document)
    : qname_(NameTable::Empty()), up_(parent != nullptr ? reinterpret_cast<std::uintptr_t>(parent) : Tagged(document)) {
}

XmlNode::~XmlNode() = default;

// A node that reaches no document interns in the global table.
NameTable& XmlNode::Names() const {
    XmlDocument* owner = Owner();
    return owner != nullptr ? owner->Names() : NameTable::Global();
}

XmlDocument* XmlNode::Owner() const {
    // Up to the first ancestor whose child list knows the document; a loop, not recursion,
    // as a chain of nodes not yet in a list can be long.
    const XmlNode* node = this;
    for (;;) {
        if ((node->up_ & kDocumentBit) != 0)
            return reinterpret_cast<XmlDocument*>(node->up_ & ~(kDocumentBit | kElementBit));
        const XmlNode* parent = node->Parent();
        if (parent == nullptr)
            return nullptr;
        // The list's answer is final, even when it is null; ancestors further up are not asked.
        if (parent->items_)
            return parent->items_->document_;
        node = parent;
    }
}

XmlDocument* XmlNode::Document() const {
    // The prolog items are the nodes without parent that are not the root element.
    XmlDocument* owner = Owner();
    if (owner == nullptr || (Parent() == nullptr && this != &owner->Root()))
        return nullptr;
    return owner;
}

// Interned names are shared between nodes, so the node is pointed at another entry instead of the
// entry being edited.
void XmlNode::SetNameSpace(std::string_view nameSpace) {
    qname_ = Names().Intern(nameSpace, qname_->name);
}

std::string XmlNode::FullName() const {
    return JoinFullName(qname_->nameSpace, qname_->name);
}

// The name and the value stay, as does the emptied child list.
void XmlNode::ClearElement() {
    if (items_)
        items_->Clear();
    XmlAttributes::Clear();
}

void XmlNode::SetElementName(std::string_view name) {
    // The lookup by name scans the parent's list, so a rename needs no re-keying of its own.
    if (name.empty() || name == qname_->name)
        return;
    qname_ = Names().Intern(qname_->nameSpace, name);
}

XmlNode* XmlNode::FindChild(std::string_view name) {
    // Returns early so that a failed lookup does not leave an empty list behind.
    if (!items_ && !AutoCreate(this))
        return nullptr;
    return Items().ItemNamed(name);
}

const XmlNode* XmlNode::FindChild(std::string_view name) const {
    const XmlNodeList* items = items_.get();
    return items != nullptr ? items->ItemNamed(name) : nullptr;
}

XmlElement& XmlNode::AddChild(std::string_view name) {
    return Items().Add(name);
}

XmlElement& XmlNode::AddChildWithValue(std::string_view name, std::string_view value) {
    return Items().Add(name, value);
}

XmlAttribute& XmlNode::AddAttribute(std::string_view name, std::string_view value) {
    return Properties().Add(name, value);
}

// The document is looked up once, here, and kept in the list; Owner() relies on that for the
// children.
XmlNodeList& XmlNode::Items() {
    if (!items_)
        items_ = std::make_unique<XmlNodeList>(this, Owner());
    return *items_;
}

XmlAttributes& XmlNode::Properties() {
    return *this;
}

// ---- XmlProlog

XmlNode* XmlProlog::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

XmlNode& XmlProlog::Add(std::unique_ptr<XmlNode> item) {
    items_.push_back(std::move(item));
    return *items_.back();
}

XmlDeclaration& XmlProlog::EnsureHeader() {
    for (auto& item : items_) {
        if (item->Kind() == XmlNodeKind::Declaration)
            return static_cast<XmlDeclaration&>(*item);
    }
    // An XML declaration must come first in a file, so it goes in front and the indices of
    // existing items shift by one.
    items_.insert(items_.begin(), std::make_unique<XmlDeclaration>());
    return static_cast<XmlDeclaration&>(*items_.front());
}

} // namespace contacts
