/*
 * Builds, searches and frees the in-memory tree: texts, attribute chains, child lists and prolog
 * items. A node reaches its document through up_ and its ancestors' child lists; the document
 * supplies the table in which new names are interned and the option that lets a failed look-up add
 * an entry. Additions pass from a node through Items or Properties to the list's Add, which
 * creates the object and appends it. Texts may point into the document's store until they are
 * changed or asked for as strings, so that store must outlive them.
 */
#include "contacts/JvSimpleXml.h"
#include "contacts/NameTable.h"
#include "contacts/XmlText.h"

#include <limits>
#include <new>
#include <utility>

namespace {

std::string JoinFullName(const std::string& nameSpace, const std::string& name) {
    if (nameSpace.empty())
        return name;
    std::string full;
    full.reserve(nameSpace.size() + 1 + name.size());
    full.append(nameSpace).append(1, ':').append(name);
    return full;
}

// Asks Document rather than Owner, so prolog items and nodes made on their own never grow by a
// look-up.
bool AutoCreate(const TJvSimpleXMLElem* owner) {
    const TJvSimpleXML* document = owner != nullptr ? owner->Document() : nullptr;
    return document != nullptr && document->Options().Contains(sxoAutoCreate);
}

} // namespace

// ---- TJvText

namespace {
const std::string kNoText;

// The string lives in pool memory, so it must be freed by TJvText::Free and never by a plain
// delete.
std::string* NewString(std::string text) {
    return new (jvpool::Allocate(sizeof(std::string))) std::string(std::move(text));
}
} // namespace

// An empty text that is not owned returns the shared empty string and allocates nothing.
const std::string& TJvText::String() const {
    if (owned_)
        return *ref_.string;
    if (size_ == 0)
        return kNoText;
    // The copy is complete before the assignment overwrites the pointer it was read from, as both
    // share one union. If an allocation throws, the text still refers to the old bytes.
    ref_.string = NewString(std::string(ref_.data, size_));
    size_ = 0;
    owned_ = true;
    return *ref_.string;
}

void TJvText::Assign(std::string text) {
    // A string already owned is kept and reused, even for an empty text; only a text that was not
    // owned goes back to the cleared state.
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

void TJvText::ReferSlow(const char* data, std::size_t size) {
    // size_ has 32 bits: a size of 4294967296 would be stored as 0, so a text this long is copied
    // into its own string instead.
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        Assign(std::string(data, size));
        return;
    }
    // Must precede the write to ref_, which would otherwise lose the only pointer to the owned
    // string.
    Release();
    ref_.data = data;
    size_ = static_cast<std::uint32_t>(size);
    owned_ = false;
}

// Exchanges the representations without copying characters, so pointers into either text stay
// valid but now belong to the other.
void TJvText::Swap(TJvText& other) noexcept {
    std::swap(ref_, other.ref_);
    std::swap(size_, other.size_);
    std::swap(owned_, other.owned_);
}

// Undoes NewString: destructor first, then the block back to the pool with the size it was
// allocated with. size_ is already 0 while a string is owned, so the text ends up empty.
void TJvText::Free() noexcept {
    ref_.string->~basic_string();
    jvpool::Release(ref_.string, sizeof(std::string));
    owned_ = false;
    ref_.data = nullptr;
}

// ---- TJvSimpleXMLProp

std::string TJvSimpleXMLProp::FullName() const {
    return JoinFullName(qname_->nameSpace, qname_->name);
}

// ---- TJvSimpleXMLProps

TJvSimpleXMLElem& TJvSimpleXMLProps::Owner() {
    // The cast holds because the list's constructor is protected and a node is the class that
    // derives from it.
    return static_cast<TJvSimpleXMLElem&>(*this);
}

// Walks the whole chain, as does Item up to its index. To visit all attributes use First and Next,
// which avoids quadratic time.
int TJvSimpleXMLProps::Count() const {
    int count = 0;
    for (const TJvSimpleXMLProp* prop = first_; prop != nullptr; prop = prop->next_)
        ++count;
    return count;
}

TJvSimpleXMLProp* TJvSimpleXMLProps::Item(int index) const {
    if (index < 0)
        return nullptr;
    TJvSimpleXMLProp* prop = first_;
    // Running off the chain ends the loop with null, so index 2 in a chain of two returns null
    // without a call to Count.
    for (; prop != nullptr && index > 0; --index)
        prop = prop->next_;
    return prop;
}

const TJvSimpleXMLProp* TJvSimpleXMLProps::ItemNamed(std::string_view name) const {
    const TJvSimpleXMLProp* found = nullptr;
    // Goes on after a match so that the last one wins. The prefix is not compared.
    for (const TJvSimpleXMLProp* prop = first_; prop != nullptr; prop = prop->next_) {
        if (jvxml::SameText(prop->qname_->name, name))
            found = prop;
    }
    return found;
}

TJvSimpleXMLProp* TJvSimpleXMLProps::ItemNamed(std::string_view name) {
    TJvSimpleXMLProp* found = nullptr;
    for (TJvSimpleXMLProp* prop = first_; prop != nullptr; prop = prop->next_) {
        if (jvxml::SameText(prop->qname_->name, name))
            found = prop;
    }
    // The added attribute has an empty value and no prefix; null comes back only when the option
    // is off or there is no document.
    if (found == nullptr && AutoCreate(&Owner()))
        found = &Add(name, {});
    return found;
}

TJvSimpleXMLProp& TJvSimpleXMLProps::Add(std::string_view name, std::string_view value, std::string_view nameSpace) {
    TJvNameTable& names = Owner().Names();
    // The attribute is complete before it is linked, so an exception here leaves the chain as it
    // was.
    auto* prop = new TJvSimpleXMLProp(names.Intern(nameSpace, name), value);
    // Points at the link to fill, first_ or some next_, so an empty chain needs no case of its
    // own.
    TJvSimpleXMLProp** link = &first_;
    while (*link != nullptr)
        link = &(*link)->next_;
    *link = prop;
    return *prop;
}

// Also runs from the base destructor, when the node's own part is already gone, so it must not
// call Owner.
void TJvSimpleXMLProps::Clear() {
    TJvSimpleXMLProp* prop = first_;
    first_ = nullptr;
    while (prop != nullptr) {
        TJvSimpleXMLProp* next = prop->next_;
        delete prop;
        prop = next;
    }
}

// ---- TJvSimpleXMLElems

TJvSimpleXMLElems::~TJvSimpleXMLElems() {
    Clear();
}

const TJvSimpleXMLElem* TJvSimpleXMLElems::ItemNamed(std::string_view name) const {
    // Contacts have a handful of children, so a scan from the end (last match wins) is the fast way.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (jvxml::SameText((*it)->qname_->name, name))
            return it->get();
    }
    return nullptr;
}

TJvSimpleXMLElem* TJvSimpleXMLElems::ItemNamed(std::string_view name) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (jvxml::SameText((*it)->qname_->name, name))
            return it->get();
    }
    if (AutoCreate(owner_))
        return &Add(name);
    return nullptr;
}

TJvSimpleXMLElemClassic& TJvSimpleXMLElems::Add(std::string_view name) {
    // The parent is given before the name is interned, because Names finds the right table by way
    // of the parent.
    auto node = std::make_unique<TJvSimpleXMLElemClassic>(owner_);
    node->qname_ = node->Names().Intern({}, name);
    // Stays valid after the move and when items_ grows, since the vector moves pointers and not
    // nodes.
    TJvSimpleXMLElemClassic& result = *node;
    items_.push_back(std::move(node));
    return result;
}

TJvSimpleXMLElemClassic& TJvSimpleXMLElems::Add(std::string_view name, std::string_view value) {
    TJvSimpleXMLElemClassic& result = Add(name);
    result.value_.Assign(std::string(value));
    return result;
}

TJvSimpleXMLElem& TJvSimpleXMLElems::Add(std::unique_ptr<TJvSimpleXMLElem> node) {
    items_.push_back(std::move(node));
    return *items_.back();
}

void TJvSimpleXMLElems::Clear() {
    // Destroying a node destroys its child list, which would recurse once per level; a
    // million nested elements would overflow the stack. Detach every subtree first.
    decltype(items_) pending = std::move(items_);
    items_.clear();
    while (!pending.empty()) {
        // Each node is freed only after its children have moved to pending. For a chain A, B, C,
        // pending holds A, then B, then C, one at a time.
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

static_assert(alignof(TJvSimpleXMLElem) >= 4 && alignof(TJvSimpleXML) >= 4, "up_ keeps two flags in its low bits");

// The flag bits start clear; an element sets its own later through MarkElement. A null parent
// leaves up_ at 0, which marks a node made on its own.
TJvSimpleXMLElem::TJvSimpleXMLElem(TJvSimpleXMLElem* parent)
    : qname_(TJvNameTable::Empty()), up_(reinterpret_cast<std::uintptr_t>(parent)) {}

// The document is recorded only when there is no parent; otherwise it is found through the parent.
TJvSimpleXMLElem::TJvSimpleXMLElem(TJvSimpleXMLElem* parent, TJvSimpleXML* document)
    : qname_(TJvNameTable::Empty()),
      up_(parent != nullptr ? reinterpret_cast<std::uintptr_t>(parent) : Tagged(document)) {}

TJvSimpleXMLElem::~TJvSimpleXMLElem() = default;

TJvNameTable& TJvSimpleXMLElem::Names() const {
    TJvSimpleXML* owner = Owner();
    // Nodes that reach no document take their names from the global table.
    return owner != nullptr ? owner->Names() : TJvNameTable::Global();
}

TJvSimpleXML* TJvSimpleXMLElem::Owner() const {
    // Up to the first ancestor whose child list knows the document; a loop, not recursion,
    // as a chain of nodes not yet in a list can be long.
    const TJvSimpleXMLElem* node = this;
    for (;;) {
        if ((node->up_ & kDocumentBit) != 0)
            return reinterpret_cast<TJvSimpleXML*>(node->up_ & ~(kDocumentBit | kElementBit));
        const TJvSimpleXMLElem* parent = node->Parent();
        if (parent == nullptr)
            return nullptr;
        // The list recorded its document when it was made. That may be null, and it is returned
        // without looking further up.
        if (parent->items_)
            return parent->items_->document_;
        node = parent;
    }
}

TJvSimpleXML* TJvSimpleXMLElem::Document() const {
    // The prolog items are the nodes without parent that are not the root element.
    TJvSimpleXML* owner = Owner();
    // A node with a parent passes; one without passes only if it is the root element.
    if (owner == nullptr || (Parent() == nullptr && this != &owner->Root()))
        return nullptr;
    return owner;
}

void TJvSimpleXMLElem::SetNameSpace(std::string_view nameSpace) {
    // A TJvQName is shared by all nodes of that name, so it is exchanged for another one and never
    // edited. An empty prefix is accepted and removes the old one.
    qname_ = Names().Intern(nameSpace, qname_->name);
}

std::string TJvSimpleXMLElem::FullName() const {
    return JoinFullName(qname_->nameSpace, qname_->name);
}

void TJvSimpleXMLElem::ClearElement() {
    // The child list is emptied but kept, along with the document it recorded.
    if (items_)
        items_->Clear();
    TJvSimpleXMLProps::Clear();
}

void TJvSimpleXMLElem::SetElementName(std::string_view name) {
    // The lookup by name scans the parent's list, so a rename needs no re-keying of its own.
    if (name.empty() || name == qname_->name)
        return;
    // The comparison above is exact, so a change of case alone, "Item" to "item", still renames.
    qname_ = Names().Intern(qname_->nameSpace, name);
}

TJvSimpleXMLElem* TJvSimpleXMLElem::FindChild(std::string_view name) {
    // Returns before Items would allocate a list, so a miss on a leaf costs no memory.
    if (!items_ && !AutoCreate(this))
        return nullptr;
    return Items().ItemNamed(name);
}

const TJvSimpleXMLElem* TJvSimpleXMLElem::FindChild(std::string_view name) const {
    const TJvSimpleXMLElems* items = items_.get();
    return items != nullptr ? items->ItemNamed(name) : nullptr;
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
    // The list is made on first use and records the document reachable at that moment, which ends
    // later searches by Owner from the children here.
    if (!items_)
        items_ = std::make_unique<TJvSimpleXMLElems>(this, Owner());
    return *items_;
}

TJvSimpleXMLProps& TJvSimpleXMLElem::Properties() {
    return *this;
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
        // The kind check is what makes the static_cast valid.
        if (item->Kind() == TJvSimpleXMLElemKind::Header)
            return static_cast<TJvSimpleXMLElemHeader&>(*item);
    }
    // The XML declaration must come before everything else in a file, so the new one goes to the
    // front and later calls find it there.
    items_.insert(items_.begin(), std::make_unique<TJvSimpleXMLElemHeader>());
    return static_cast<TJvSimpleXMLElemHeader&>(*items_.front());
}
