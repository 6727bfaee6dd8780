#include "contacts/NameTable.h"

#include <mutex>

namespace {
const TJvQName kEmpty;
std::mutex gGlobalLock;
} // namespace

const TJvQName* TJvNameTable::Empty() {
    return &kEmpty;
}

const TJvQName* TJvNameTable::Intern(std::string_view nameSpace, std::string_view name) {
    if (name.empty() && nameSpace.empty())
        return &kEmpty;
    std::unique_lock<std::mutex> lock(gGlobalLock, std::defer_lock);
    if (this == &Global())
        lock.lock();
    auto it = names_.find(View{nameSpace, name});
    if (it == names_.end())
        it = names_
                 .insert(
                     TJvQName{std::string(name), std::string(nameSpace), static_cast<std::uint32_t>(names_.size() + 1)})
                 .first;
    return &*it;
}

TJvNameTable& TJvNameTable::Global() {
    // Never destroyed: nodes made on their own may outlive any static destructor order.
    static TJvNameTable* global = new TJvNameTable;
    return *global;
}
