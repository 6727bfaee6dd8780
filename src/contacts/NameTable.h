// The interned names of one document.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

class TJvNameTable {
public:
    // The one stored copy of name; it lives as long as the table.
    const std::string* Intern(std::string_view name);
    static const std::string* Empty();
    // For nodes made without a document; shared by the whole program and locked.
    static TJvNameTable& Global();

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> names_;
};
