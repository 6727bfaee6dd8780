// The interned names of one document.
#pragma once

#include "contacts/XmlDocument.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace contacts {

class NameTable {
public:
    // The one stored copy of the pair; it lives as long as the table.
    const QualifiedName* Intern(std::string_view nameSpace, std::string_view name);
    static const QualifiedName* Empty();
    // For nodes made without a document; shared by the whole program and locked.
    static NameTable& Global();

private:
    struct View {
        std::string_view nameSpace;
        std::string_view name;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const View& v) const {
            return std::hash<std::string_view>{}(v.name) * 31 + std::hash<std::string_view>{}(v.nameSpace);
        }
        std::size_t operator()(const QualifiedName& q) const { return (*this)(View{q.nameSpace, q.name}); }
    };
    struct Equal {
        using is_transparent = void;
        static View Of(const View& v) { return v; }
        static View Of(const QualifiedName& q) { return {q.nameSpace, q.name}; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return Of(a).name == Of(b).name && Of(a).nameSpace == Of(b).nameSpace;
        }
    };
    std::unordered_set<QualifiedName, Hash, Equal> names_;
};

} // namespace contacts
