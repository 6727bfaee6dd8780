/*
 * Maps each namespace and name pair to one stored copy, added on first use.
 */
#include "contacts/NameTable.h"

#include <mutex>

namespace contacts {

namespace {
const QualifiedName kEmpty;
std::mutex gGlobalLock;
} // namespace

const QualifiedName* NameTable::Empty() {
    return &kEmpty;
}

const QualifiedName* NameTable::Intern(std::string_view nameSpace, std::string_view name) {
    // Shared by all tables with serial 0; stored pairs count from 1.
    if (name.empty() && nameSpace.empty())
        return &kEmpty;
    // Only the global table locks; callers must keep threads apart on any other.
    std::unique_lock<std::mutex> lock(gGlobalLock, std::defer_lock);
    if (this == &Global())
        lock.lock();
    auto it = names_.find(View{nameSpace, name});
    if (it == names_.end())
        it = names_
                 .insert(QualifiedName{std::string(name), std::string(nameSpace),
                                       static_cast<std::uint32_t>(names_.size() + 1)})
                 .first;
    // Rehashing never moves the set's elements, so this pointer survives later inserts.
    return &*it;
}

NameTable& NameTable::Global() {
    // Never destroyed: nodes made on their own may outlive any static destructor order.
    static NameTable* global = new NameTable;
    return *global;
}

} // namespace contacts
