#include "NameTable.h"

#include <mutex>

namespace {
const std::string kEmpty;
std::mutex gGlobalLock;
} // namespace

const std::string* TJvNameTable::Empty() {
    return &kEmpty;
}

const std::string* TJvNameTable::Intern(std::string_view name) {
    if (name.empty())
        return &kEmpty;
    std::unique_lock<std::mutex> lock(gGlobalLock, std::defer_lock);
    if (this == &Global())
        lock.lock();
    auto it = names_.find(name);
    if (it == names_.end())
        it = names_.emplace(name).first;
    return &*it;
}

TJvNameTable& TJvNameTable::Global() {
    // Never destroyed: nodes made on their own may outlive any static destructor order.
    static TJvNameTable* global = new TJvNameTable;
    return *global;
}
