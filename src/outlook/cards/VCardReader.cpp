#include "outlook/cards/VCardReader.h"

#include <sstream>
#include <utility>
#include <vector>

namespace outlook::cards {
namespace {

// Lines longer than this are photos, sounds or junk; only their head is kept.
constexpr std::size_t kLongLine = 64 * 1024;
constexpr std::size_t kKeptHead = 1024;
// A value we read that grows beyond this is not a name, address or number.
constexpr std::size_t kLongValue = 64 * 1024;

struct Param {
    std::string Key;   // upper case
    std::string Value; // unquoted; one entry per comma-separated value
};

struct Property {
    std::string Group; // upper case, without the dot
    std::string Name;  // upper case
    std::vector<Param> Params;
    std::string_view Value;

    bool Has(std::string_view key, std::string_view value) const {
        for (const Param& p : Params)
            if (p.Key == key && EqualsNoCase(p.Value, value))
                return true;
        return false;
    }
    const std::string* Get(std::string_view key) const {
        for (const Param& p : Params)
            if (p.Key == key)
                return &p.Value;
        return nullptr;
    }
};

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The position of the first `stop` outside double quotes, or npos.
std::size_t FindUnquoted(std::string_view text, char stop, std::size_t from = 0) {
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == stop && !quoted)
            return i;
    }
    return std::string_view::npos;
}

std::string Unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

void AddParamValues(std::vector<Param>& params, std::string key, std::string_view values) {
    // TYPE=HOME,WORK and TYPE="home,work" alike give one entry per value.
    std::string all = Unquote(values);
    std::string_view rest = all;
    while (true) {
        const std::size_t comma = rest.find(',');
        params.push_back({key, std::string(rest.substr(0, comma))});
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
}

bool ParseProperty(std::string_view line, Property& out) {
    const std::size_t colon = FindUnquoted(line, ':');
    if (colon == std::string_view::npos)
        return false;
    out.Value = line.substr(colon + 1);
    std::string_view head = line.substr(0, colon);
    std::size_t semi = FindUnquoted(head, ';');
    std::string_view name = head.substr(0, semi);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        out.Group = UpperAscii(name.substr(0, dot));
        name.remove_prefix(dot + 1);
    }
    if (name.empty())
        return false;
    for (char c : name)
        if (!IsNameChar(c))
            return false;
    for (char c : out.Group)
        if (!IsNameChar(c) && c != '.')
            return false;
    out.Name = UpperAscii(name);
    while (semi != std::string_view::npos) {
        const std::size_t from = semi + 1;
        semi = FindUnquoted(head, ';', from);
        std::string_view param =
            head.substr(from, semi == std::string_view::npos ? std::string_view::npos : semi - from);
        while (!param.empty() && (param.front() == ' ' || param.front() == '\t'))
            param.remove_prefix(1);
        while (!param.empty() && (param.back() == ' ' || param.back() == '\t'))
            param.remove_suffix(1);
        if (param.empty())
            continue;
        const std::size_t eq = param.find('=');
        if (eq != std::string_view::npos) {
            AddParamValues(out.Params, UpperAscii(param.substr(0, eq)), param.substr(eq + 1));
            continue;
        }
        // Version 2.1 names types and encodings bare: TEL;HOME;VOICE, ;QUOTED-PRINTABLE.
        const std::string bare = UpperAscii(param);
        if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT")
            out.Params.push_back({"ENCODING", bare});
        else
            out.Params.push_back({"TYPE", bare});
    }
    return true;
}

std::string DecodeQuotedPrintable(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size()) {
            const int hi = HexDigitValue(value[i + 1]);
            const int lo = HexDigitValue(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        if (value[i] == '=' && i + 1 == value.size())
            break; // a soft break left at the very end
        out.push_back(value[i]);
    }
    return out;
}

// The value as text, with transfer encoding and character set undone but escapes kept.
std::u16string DecodeValue(const Property& p) {
    const std::string* encoding = p.Get("ENCODING");
    if (encoding && (EqualsNoCase(*encoding, "QUOTED-PRINTABLE") || EqualsNoCase(*encoding, "Q"))) {
        const std::string* charset = p.Get("CHARSET");
        return DecodeCharset(DecodeQuotedPrintable(p.Value), charset ? *charset : std::string_view{});
    }
    return DecodeUtf8Or1252(p.Value);
}

// Splits on unescaped `separator` and undoes the escapes \\ \, \; \n \N in each part.
std::vector<std::u16string> SplitValue(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string> parts(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const char16_t next = text[++i];
            if (next == u'n' || next == u'N')
                parts.back() += u"\r\n";
            else if (next == u',' || next == u';' || next == u'\\' || next == u':')
                parts.back().push_back(next);
            else {
                parts.back().push_back(c);
                parts.back().push_back(next);
            }
        } else if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

std::u16string Unescape(std::u16string_view text) {
    return SplitValue(text, 0xFFFF).front();
}

// Splits on unescaped `separator`, leaving the escapes for the parts' own reading.
std::vector<std::u16string> SplitRaw(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string> parts(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            parts.back().push_back(text[i]);
            parts.back().push_back(text[++i]);
        } else if (text[i] == separator) {
            parts.emplace_back();
        } else {
            parts.back().push_back(text[i]);
        }
    }
    return parts;
}

std::u16string Component(const std::vector<std::u16string>& parts, std::size_t i) {
    return i < parts.size() ? Unescape(parts[i]) : std::u16string{};
}

// A name part; after version 2.1 a part may list several values ("Ann,Marie"), read as
// one text.
std::u16string NamePart(const std::vector<std::u16string>& parts, std::size_t i, bool lists) {
    if (i >= parts.size())
        return {};
    if (!lists)
        return Unescape(parts[i]);
    std::u16string out;
    for (const std::u16string& v : SplitValue(parts[i], u',')) {
        if (v.empty())
            continue;
        if (!out.empty())
            out += u' ';
        out += v;
    }
    return out;
}

int PreferenceOf(const Property& p) {
    if (const std::string* pref = p.Get("PREF")) {
        int n = 0;
        for (char c : *pref) {
            if (c < '0' || c > '9')
                return 1;
            n = n * 10 + (c - '0');
            if (n > 100)
                return 100;
        }
        return n > 0 ? n : 1;
    }
    return p.Has("TYPE", "PREF") ? 1 : 0;
}

std::vector<std::string> TypeWords(const Property& p) {
    std::vector<std::string> words;
    for (const Param& param : p.Params)
        if (param.Key == "TYPE")
            words.push_back(UpperAscii(param.Value));
    return words;
}

bool AddressKindOf(const std::vector<std::string>& words, AddressKind& kind) {
    for (const std::string& w : words) {
        if (w == "HOME") {
            kind = AddressKind::Home;
            return true;
        }
        if (w == "WORK") {
            kind = AddressKind::Work;
            return true;
        }
        if (w == "OTHER") {
            kind = AddressKind::Other;
            return true;
        }
    }
    return false;
}

// A card being read, with what its grouped labels may still decide.
struct CardBuilder {
    bool Version21 = false;
    CardContact Card;
    std::vector<std::pair<std::size_t, std::string>> UnsurePhones;    // index, group
    std::vector<std::pair<std::size_t, std::string>> UnsureAddresses; // index, group
    std::vector<std::pair<std::string, std::string>> Labels;          // group, label

    void Apply(const Property& p) {
        if (p.Name == "FN") {
            Card.FormattedName = TrimBlanks(Unescape(DecodeValue(p)));
        } else if (p.Name == "N") {
            const auto parts = SplitRaw(DecodeValue(p), u';');
            Card.Family = NamePart(parts, 0, !Version21);
            Card.Given = NamePart(parts, 1, !Version21);
            Card.Middle = NamePart(parts, 2, !Version21);
            Card.Prefix = NamePart(parts, 3, !Version21);
            Card.Suffix = NamePart(parts, 4, !Version21);
            // SORT-AS="Lee,Ann" names the family name, then the given name, to sort by.
            std::u16string fileAs;
            for (const Param& param : p.Params)
                if (param.Key == "SORT-AS" && !param.Value.empty())
                    fileAs += (fileAs.empty() ? u"" : u", ") + DecodeUtf8Or1252(param.Value);
            if (!fileAs.empty())
                Card.FileAs = fileAs;
        } else if (p.Name == "SORT-STRING") {
            Card.FileAs = Unescape(DecodeValue(p));
        } else if (p.Name == "ORG") {
            Card.Organization = Component(SplitRaw(DecodeValue(p), u';'), 0);
        } else if (p.Name == "EMAIL") {
            CardEmail email;
            email.Address = TrimBlanks(Unescape(DecodeValue(p)));
            if (email.Address.size() > 7 &&
                EqualsNoCase(std::string(email.Address.begin(), email.Address.begin() + 7), "mailto:"))
                email.Address.erase(0, 7);
            email.Preference = PreferenceOf(p);
            if (!email.Address.empty())
                Card.Emails.push_back(std::move(email));
        } else if (p.Name == "TEL") {
            CardPhone phone;
            phone.Number = TrimBlanks(Unescape(DecodeValue(p)));
            if (phone.Number.size() > 4 &&
                EqualsNoCase(std::string(phone.Number.begin(), phone.Number.begin() + 4), "tel:"))
                phone.Number.erase(0, 4);
            phone.Preference = PreferenceOf(p);
            if (phone.Number.empty())
                return;
            if (!PhoneKindOfWords(TypeWords(p), phone.Kind) && !p.Group.empty())
                UnsurePhones.emplace_back(Card.Phones.size(), p.Group);
            Card.Phones.push_back(std::move(phone));
        } else if (p.Name == "ADR") {
            const auto parts = SplitRaw(DecodeValue(p), u';');
            CardAddress address;
            std::u16string street = Component(parts, 2);
            for (std::size_t i : {std::size_t{1}, std::size_t{0}}) {
                const std::u16string extra = Component(parts, i);
                if (!extra.empty())
                    street += (street.empty() ? u"" : u"\r\n") + extra;
            }
            address.Street = street;
            address.City = Component(parts, 3);
            address.Region = Component(parts, 4);
            address.PostalCode = Component(parts, 5);
            address.Country = Component(parts, 6);
            if (const std::string* label = p.Get("LABEL"))
                address.Formatted = Unescape(DecodeUtf8Or1252(*label));
            address.Preference = PreferenceOf(p);
            // Without a type an address is a work address, as versions 2.1 and 3.0 define.
            if (!AddressKindOf(TypeWords(p), address.Kind) && !p.Group.empty())
                UnsureAddresses.emplace_back(Card.Addresses.size(), p.Group);
            Card.Addresses.push_back(std::move(address));
        } else if (p.Name == "X-ABLABEL" && !p.Group.empty()) {
            std::string label;
            AppendUtf16AsUtf8(Unescape(DecodeValue(p)), label);
            Labels.emplace_back(p.Group, label);
        }
    }

    CardContact Finish() && {
        for (const auto& [group, label] : Labels) {
            const std::vector<std::string> words = LabelWords(label);
            for (const auto& [index, g] : UnsurePhones)
                if (g == group)
                    PhoneKindOfWords(words, Card.Phones[index].Kind);
            for (const auto& [index, g] : UnsureAddresses)
                if (g == group)
                    AddressKindOf(words, Card.Addresses[index].Kind);
        }
        return std::move(Card);
    }
};

// Properties whose values are read; the values of all others are skipped unread.
bool IsRead(std::string_view name) {
    static constexpr std::string_view kRead[] = {"BEGIN", "END", "VERSION", "FN",        "N",          "ORG",
                                                 "EMAIL", "TEL", "ADR",     "X-ABLABEL", "SORT-STRING"};
    for (std::string_view r : kRead)
        if (EqualsNoCase(name, r))
            return true;
    return false;
}

// The property name of a raw line, without group or parameters.
std::string_view NameOf(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';')
        ++end;
    std::string_view name = line.substr(0, end);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

bool IsQuotedPrintableLine(std::string_view line) {
    const std::size_t colon = FindUnquoted(line, ':');
    const std::string head = UpperAscii(line.substr(0, colon));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

} // namespace

bool LineReader::Fill() {
    if (ended_)
        return false;
    if (pos_ > 0) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    if (!source_.ReadPiece(buffer_)) {
        ended_ = true;
        return false;
    }
    return true;
}

bool LineReader::Next(std::string& line, bool& cut) {
    cut = false;
    std::size_t searched = pos_;
    while (true) {
        // A line ends at LF, CR LF, a lone CR (older systems) or CR CR LF (some phones).
        const std::size_t brk = buffer_.find_first_of("\r\n", searched);
        if (brk != std::string::npos) {
            std::size_t next = brk;
            while (next < buffer_.size() && buffer_[next] == '\r')
                ++next;
            if (next == buffer_.size() && !ended_) {
                // The LF that may follow is in the next piece.
                const std::size_t offset = brk - pos_;
                Fill();
                searched = pos_ + offset;
                continue;
            }
            if (next < buffer_.size() && buffer_[next] == '\n')
                ++next;
            line.assign(buffer_, pos_, brk - pos_);
            pos_ = next;
            return true;
        }
        if (buffer_.size() - pos_ > kLongLine) {
            // Keep the head, then let the rest of the line stream by unheld.
            line.assign(buffer_, pos_, kKeptHead);
            cut = true;
            while (true) {
                buffer_.clear();
                pos_ = 0;
                if (!Fill())
                    return true;
                const std::size_t end = buffer_.find_first_of("\r\n");
                if (end != std::string::npos) {
                    pos_ = end + 1;
                    return true;
                }
            }
        }
        searched = buffer_.size();
        const std::size_t before = pos_;
        if (!Fill()) {
            if (pos_ >= buffer_.size())
                return false;
            line.assign(buffer_, pos_, std::string::npos);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pos_ = buffer_.size();
            return true;
        }
        searched -= before;
    }
}

bool VCardReader::PeekPhysical() {
    if (havePeek_)
        return true;
    if (peekEnded_)
        return false;
    if (!lines_.Next(peek_, peekCut_)) {
        peekEnded_ = true;
        return false;
    }
    havePeek_ = true;
    return true;
}

bool VCardReader::NextLogical(Line& out) {
    if (!PeekPhysical())
        return false;
    havePeek_ = false;
    out.Text.swap(peek_);
    out.Cut = peekCut_;
    const bool read = IsRead(NameOf(out.Text));
    const bool quotedPrintable = IsQuotedPrintableLine(out.Text);
    bool softBreak = quotedPrintable && !out.Cut && !out.Text.empty() && out.Text.back() == '=';
    if (!read) {
        // Only the name and parameters matter; the value streams by.
        const std::size_t colon = FindUnquoted(out.Text, ':');
        if (colon != std::string::npos)
            out.Text.resize(colon + 1);
    }
    while (PeekPhysical()) {
        const bool folded = !peek_.empty() && (peek_[0] == ' ' || peek_[0] == '\t');
        if (!folded && !softBreak)
            break;
        havePeek_ = false;
        if (read && !out.Cut) {
            if (softBreak)
                out.Text.pop_back();
            // Folding removes the line break and, after version 2.1, the one blank after it.
            out.Text.append(peek_, folded && !version21_ && !softBreak ? 1 : 0, std::string::npos);
            if (peekCut_ || out.Text.size() > kLongValue)
                out.Cut = true;
        }
        softBreak = quotedPrintable && !peekCut_ && !peek_.empty() && peek_.back() == '=';
    }
    return true;
}

VCardReader::Result VCardReader::Next(CardContact& card) {
    Line line;
    CardBuilder builder;
    bool inCard = resumeInCard_;
    bool damaged = false;
    resumeInCard_ = false;
    while (NextLogical(line)) {
        if (!inCard) {
            Property p;
            if (ParseProperty(line.Text, p) && p.Name == "BEGIN" && EqualsNoCase(TrimAsciiBlanks(p.Value), "VCARD")) {
                inCard = true;
                version21_ = false;
            }
            continue;
        }
        if (line.Text.find(':') == std::string::npos)
            continue; // bare lines of a 2.1 binary value and blank lines
        Property p;
        if (!ParseProperty(line.Text, p)) {
            damaged = true;
            continue;
        }
        if (p.Name == "BEGIN") {
            // A card left open: it is lost, the new one is read.
            resumeInCard_ = true;
            version21_ = false;
            return Result::Damaged;
        }
        if (p.Name == "END") {
            if (damaged)
                return Result::Damaged;
            card = std::move(builder).Finish();
            return Result::Card;
        }
        if (p.Name == "VERSION") {
            version21_ = p.Value.starts_with("2.1") || p.Value.starts_with("2.0");
            continue;
        }
        if (line.Cut)
            continue; // no value we read is that long
        builder.Version21 = version21_;
        builder.Apply(p);
    }
    return inCard ? Result::Damaged : Result::End;
}

bool LooksLikeVCard(std::string_view head) {
    std::istringstream in{std::string(head)};
    Utf8Source source(in);
    std::string text;
    while (source.ReadPiece(text)) {
    }
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    std::string_view rest = std::string_view(text).substr(i);
    return rest.size() >= 11 && EqualsNoCase(rest.substr(0, 11), "BEGIN:VCARD");
}

} // namespace outlook::cards
