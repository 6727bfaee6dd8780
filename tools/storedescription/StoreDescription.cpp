// The description format
// ======================
//
// UTF-8 text (a leading byte-order mark is skipped), one statement per line, lines ended
// by LF or CR LF. Blank lines are ignored; a '#' outside quotes starts a comment that runs
// to the end of the line. Nesting is by indentation with blanks (a tab in the indentation
// is an error): a line belongs to the nearest line above it that is indented less.
//
//   store TEXT [CLASS]        a store; TEXT is the name of its root folder, CLASS the
//                             root folder's container class
//   folder TEXT [CLASS]       a folder, inside a store or a folder; CLASS is its container
//                             class ("IPF.Contact", "IPF.Note", ...) and decides its
//                             default item type
//   contact [associated]      an item of message class "IPM.Contact"
//   item CLASS [associated]   an item of any message class ("IPM.DistList", "IPM.Note",
//                             "IPM.Contact.Custom", ...)
//   PROPERTY TEXT             inside an item: one of the contact properties, spelled as
//                             Outlook spells them (FullName, FileAs, Email1Address, ...)
//   Subject TEXT              inside an item: its subject
//
// "associated" marks a hidden item of the folder's associated contents, which the
// folder's Items do not list. A property that is not given is absent and reads as "".
//
// TEXT is always quoted: "..." with the escapes \\ \" \n (LF) \r (CR) \t (tab) and \uXXXX
// (one UTF-16 code unit in hexadecimal, so that even an unpaired surrogate can be written).
// Any other character, tabs included, may stand in the quotes as it is. CLASS is a bare
// word (no blanks or quotes) or a quoted TEXT; left out, it is empty.
//
//   # A store with one contact folder holding a contact and a distribution list.
//   store "Personal Folders"
//     folder "Contacts" IPF.Contact
//       contact
//         FullName "Ivan Petrov"
//         Email1Address "ivan@example.com"
//         HomeAddress "Main Street 1\r\nSpringfield"
//       item IPM.DistList
//         Subject "Friends"
//
// Errors are reported as std::invalid_argument with the text "line N: what is wrong".
#include "storedescription/StoreDescription.h"

#include "outlook/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <variant>

namespace outlook::fake {

const std::u16string* ItemDescription::Find(ContactProperty p) const {
    for (const auto& [property, value] : Properties) {
        if (property == p) {
            return &value;
        }
    }
    return nullptr;
}

bool operator==(const ItemDescription& a, const ItemDescription& b) {
    return a.MessageClass == b.MessageClass && a.Associated == b.Associated && a.Subject == b.Subject &&
           a.Properties == b.Properties;
}

bool operator==(const FolderDescription& a, const FolderDescription& b) {
    return a.Name == b.Name && a.ContainerClass == b.ContainerClass && a.Folders == b.Folders && a.Items == b.Items;
}

bool operator==(const StoreDescription& a, const StoreDescription& b) {
    // The root's own Name is not part of a store: DisplayName stands for it.
    return a.DisplayName == b.DisplayName && a.Root.ContainerClass == b.Root.ContainerClass &&
           a.Root.Folders == b.Root.Folders && a.Root.Items == b.Root.Items;
}

bool operator==(const OutlookDescription& a, const OutlookDescription& b) {
    return a.Stores == b.Stores;
}

namespace {

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
    throw std::invalid_argument("line " + std::to_string(line) + ": " + what);
}

struct Token {
    bool quoted = false;
    std::string word;    // a bare word as written
    std::u16string text; // a quoted text, unescaped
};

// The escapes that stand for one character each; that of a UTF-16 unit (u and four hex
// digits) is read apart.
constexpr std::pair<char, char16_t> kEscapes[] = {
    {'\\', u'\\'}, {'"', u'"'}, {'n', u'\n'}, {'r', u'\r'}, {'t', u'\t'},
};

std::vector<Token> Tokenize(std::string_view line, std::size_t lineNo) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i >= line.size() || line[i] == '#') {
            return tokens;
        }
        Token token;
        if (line[i] != '"') {
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"') {
                ++i;
            }
            token.word = std::string(line.substr(start, i - start));
            tokens.push_back(std::move(token));
            continue;
        }
        token.quoted = true;
        ++i;
        while (true) {
            // Escapes are ASCII, so the plain stretches between them are whole UTF-8 sequences.
            const std::size_t plain = line.find_first_of("\\\"", i);
            if (plain == std::string_view::npos) {
                Fail(lineNo, "unterminated text");
            }
            token.text += Utf8ToUtf16(line.substr(i, plain - i));
            i = plain;
            if (line[i] == '"') {
                ++i;
                break;
            }
            if (i + 1 >= line.size()) {
                Fail(lineNo, "unterminated text");
            }
            const char e = line[i + 1];
            i += 2;
            const auto* single = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                              [e](const std::pair<char, char16_t>& x) { return x.first == e; });
            if (single != std::end(kEscapes)) {
                token.text.push_back(single->second);
                continue;
            }
            switch (e) {
            case 'u': {
                unsigned value = 0;
                for (int k = 0; k < 4; ++k) {
                    const int digit = i < line.size() ? HexDigitValue(line[i]) : -1;
                    if (digit < 0) {
                        Fail(lineNo, "\\u needs four hexadecimal digits");
                    }
                    value = value * 16 + static_cast<unsigned>(digit);
                    ++i;
                }
                token.text.push_back(static_cast<char16_t>(value));
                break;
            }
            default:
                Fail(lineNo, std::string("unknown escape \\") + e);
            }
        }
        if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') {
            Fail(lineNo, "blank expected after a quoted text");
        }
        tokens.push_back(std::move(token));
    }
}

std::optional<ContactProperty> PropertyByName(std::string_view name) {
    for (int i = 0; i < kContactPropertyCount; ++i) {
        const auto p = static_cast<ContactProperty>(i);
        if (name == ContactPropertyName(p)) {
            return p;
        }
    }
    return std::nullopt;
}

// A line that others can nest in, and what it stands for.
struct Frame {
    std::size_t indent = 0;
    std::variant<StoreDescription*, FolderDescription*, ItemDescription*, std::monostate> node;
};

FolderDescription* AsFolder(const Frame& frame) {
    if (auto* store = std::get_if<StoreDescription*>(&frame.node)) {
        return &(*store)->Root;
    }
    if (auto* folder = std::get_if<FolderDescription*>(&frame.node)) {
        return *folder;
    }
    return nullptr;
}

class Parser {
public:
    OutlookDescription Parse(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            text.remove_prefix(3);
        }
        std::size_t lineNo = 0;
        for (std::size_t pos = 0;;) {
            ++lineNo;
            const std::size_t end = text.find('\n', pos);
            std::string_view line =
                text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            // A round trip through UTF-16 changes exactly the lines that are not UTF-8.
            if (Utf16ToUtf8(Utf8ToUtf16(line)) != line) {
                Fail(lineNo, "invalid UTF-8");
            }
            ParseLine(line, lineNo);
            if (end == std::string_view::npos) {
                break;
            }
            pos = end + 1;
        }
        return std::move(result_);
    }

private:
    void ParseLine(std::string_view line, std::size_t lineNo) {
        std::size_t indent = 0;
        while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) {
            if (line[indent] == '\t') {
                std::vector<Token> rest = Tokenize(line, lineNo);
                if (rest.empty()) {
                    return; // a blank line, whatever its blanks
                }
                Fail(lineNo, "tab in indentation");
            }
            ++indent;
        }
        std::vector<Token> tokens = Tokenize(line.substr(indent), lineNo);
        if (tokens.empty()) {
            return;
        }
        while (!stack_.empty() && stack_.back().indent >= indent) {
            stack_.pop_back();
        }
        const Token& head = tokens.front();
        if (head.quoted) {
            Fail(lineNo, "a line must begin with a keyword or a property name");
        }
        const Frame* parent = stack_.empty() ? nullptr : &stack_.back();
        if (head.word == "store") {
            if (parent) {
                Fail(lineNo, "a store must not be indented");
            }
            StoreDescription store;
            store.DisplayName = QuotedArgument(tokens, 1, lineNo, "the store's name");
            store.Root.Name = store.DisplayName;
            store.Root.ContainerClass = ClassArgument(tokens, 2, lineNo, false);
            NoMoreTokens(tokens, 3, lineNo);
            result_.Stores.push_back(std::move(store));
            stack_.push_back({indent, &result_.Stores.back()});
        } else if (head.word == "folder") {
            FolderDescription* into = parent ? AsFolder(*parent) : nullptr;
            if (!into) {
                Fail(lineNo, "a folder must be inside a store or a folder");
            }
            FolderDescription folder;
            folder.Name = QuotedArgument(tokens, 1, lineNo, "the folder's name");
            folder.ContainerClass = ClassArgument(tokens, 2, lineNo, false);
            NoMoreTokens(tokens, 3, lineNo);
            into->Folders.push_back(std::move(folder));
            stack_.push_back({indent, &into->Folders.back()});
        } else if (head.word == "contact" || head.word == "item") {
            FolderDescription* into = parent ? AsFolder(*parent) : nullptr;
            if (!into) {
                Fail(lineNo, "an item must be inside a store or a folder");
            }
            ItemDescription item;
            std::size_t next = 1;
            if (head.word == "item") {
                item.MessageClass = ClassArgument(tokens, 1, lineNo, true);
                next = 2;
            }
            if (next < tokens.size() && !tokens[next].quoted && tokens[next].word == "associated") {
                item.Associated = true;
                ++next;
            }
            NoMoreTokens(tokens, next, lineNo);
            into->Items.push_back(std::move(item));
            stack_.push_back({indent, &into->Items.back()});
        } else {
            auto* const* item = parent ? std::get_if<ItemDescription*>(&parent->node) : nullptr;
            const std::optional<ContactProperty> property = PropertyByName(head.word);
            if (!property && head.word != "Subject") {
                Fail(lineNo, "unknown keyword or property \"" + head.word + "\"");
            }
            if (!item) {
                Fail(lineNo, "a property must be inside an item");
            }
            std::u16string value = QuotedArgument(tokens, 1, lineNo, "the value");
            NoMoreTokens(tokens, 2, lineNo);
            if (!property) {
                (*item)->Subject = std::move(value);
            } else {
                if ((*item)->Find(*property)) {
                    Fail(lineNo, "property " + head.word + " given twice");
                }
                (*item)->Properties.emplace_back(*property, std::move(value));
            }
            stack_.push_back({indent, std::monostate()});
        }
    }

    static std::u16string QuotedArgument(const std::vector<Token>& tokens, std::size_t index, std::size_t lineNo,
                                         const char* what) {
        if (index >= tokens.size() || !tokens[index].quoted) {
            Fail(lineNo, std::string(what) + " must follow as a quoted text");
        }
        return tokens[index].text;
    }

    static std::string ClassArgument(const std::vector<Token>& tokens, std::size_t index, std::size_t lineNo,
                                     bool required) {
        if (index >= tokens.size()) {
            if (required) {
                Fail(lineNo, "the message class is missing");
            }
            return {};
        }
        const Token& token = tokens[index];
        return token.quoted ? Utf16ToUtf8(token.text) : token.word;
    }

    static void NoMoreTokens(const std::vector<Token>& tokens, std::size_t count, std::size_t lineNo) {
        if (tokens.size() > count) {
            const Token& extra = tokens[count];
            Fail(lineNo, "unexpected " + (extra.quoted ? std::string("quoted text") : "\"" + extra.word + "\""));
        }
    }

    OutlookDescription result_;
    std::vector<Frame> stack_;
};

// Bare words survive a round trip only when they hold no blank, quote, control
// character or leading '#', and are not empty.
bool IsBareWord(std::string_view word) {
    if (word.empty() || word.front() == '#' || word == "associated") {
        return false;
    }
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"') {
            return false;
        }
    }
    return Utf16ToUtf8(Utf8ToUtf16(word)) == word;
}

void AppendQuoted(std::u16string_view text, std::string& out) {
    out.push_back('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (c) {
        case u'\\':
            out += "\\\\";
            continue;
        case u'"':
            out += "\\\"";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool paired = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (paired) {
            out += Utf16ToUtf8(text.substr(i, 2));
            ++i;
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += Utf16ToUtf8(text.substr(i, 1));
        }
    }
    out.push_back('"');
}

void AppendClass(const std::string& containerClass, std::string& out) {
    out.push_back(' ');
    if (IsBareWord(containerClass)) {
        out += containerClass;
    } else {
        AppendQuoted(Utf8ToUtf16(containerClass), out);
    }
}

void AppendIndent(int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void AppendContents(const FolderDescription& folder, int depth, std::string& out) {
    for (const ItemDescription& item : folder.Items) {
        AppendIndent(depth, out);
        if (item.MessageClass == "IPM.Contact") {
            out += "contact";
        } else {
            out += "item";
            AppendClass(item.MessageClass, out);
        }
        out += item.Associated ? " associated\n" : "\n";
        if (!item.Subject.empty()) {
            AppendIndent(depth + 1, out);
            out += "Subject ";
            AppendQuoted(item.Subject, out);
            out.push_back('\n');
        }
        for (const auto& [property, value] : item.Properties) {
            AppendIndent(depth + 1, out);
            out += ContactPropertyName(property);
            out.push_back(' ');
            AppendQuoted(value, out);
            out.push_back('\n');
        }
    }
    for (const FolderDescription& sub : folder.Folders) {
        AppendIndent(depth, out);
        out += "folder ";
        AppendQuoted(sub.Name, out);
        if (!sub.ContainerClass.empty()) {
            AppendClass(sub.ContainerClass, out);
        }
        out.push_back('\n');
        AppendContents(sub, depth + 1, out);
    }
}

} // namespace

OutlookDescription ParseOutlookDescription(std::string_view text) {
    return Parser().Parse(text);
}

OutlookDescription LoadOutlookDescription(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("Cannot open file \"" + path + "\".");
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw std::runtime_error("Cannot read file \"" + path + "\".");
    }
    return ParseOutlookDescription(text);
}

std::string FormatOutlookDescription(const OutlookDescription& description) {
    std::string out;
    for (const StoreDescription& store : description.Stores) {
        out += "store ";
        AppendQuoted(store.DisplayName, out);
        if (!store.Root.ContainerClass.empty()) {
            AppendClass(store.Root.ContainerClass, out);
        }
        out.push_back('\n');
        AppendContents(store.Root, 1, out);
    }
    return out;
}

} // namespace outlook::fake
