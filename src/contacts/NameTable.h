// The interned names of one document.
#pragma once

#include "contacts/JvSimpleXml.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

class TJvNameTable {
public:
    // The one stored copy of the pair; it lives as long as the table.
    const TJvQName* Intern(std::string_view nameSpace, std::string_view name);
    static const TJvQName* Empty();
    // For nodes made without a document; shared by the whole program and locked.
    static TJvNameTable& Global();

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
        std::size_t operator()(const TJvQName& q) const { return (*this)(View{q.nameSpace, q.name}); }
    };
    struct Equal {
        using is_transparent = void;
        static View Of(const View& v) { return v; }
        static View Of(const TJvQName& q) { return {q.nameSpace, q.name}; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return Of(a).name == Of(b).name && Of(a).nameSpace == Of(b).nameSpace;
        }
    };
    std::unordered_set<TJvQName, Hash, Equal> names_;
};
