#include "outlook/cards/CsvReader.h"

#include <csv.h>

#include <algorithm>
#include <sstream>

namespace outlook::cards {
namespace {

using F = CsvField;

// The parts of the numbered web-mail columns, "<Kind> N - <Part>".
struct NumberedPart {
    std::string_view Kind;
    std::string_view Part;
    F Field;
};
constexpr NumberedPart kNumberedParts[] = {
    {"E-MAIL", "VALUE", F::EmailAddress},
    {"E-MAIL", "TYPE", F::EmailType},
    {"E-MAIL", "LABEL", F::EmailType},
    {"PHONE", "VALUE", F::PhoneNumber},
    {"PHONE", "TYPE", F::PhoneType},
    {"PHONE", "LABEL", F::PhoneType},
    {"ADDRESS", "FORMATTED", F::AddressFormatted},
    {"ADDRESS", "STREET", F::AddressStreet},
    {"ADDRESS", "EXTENDED ADDRESS", F::AddressStreetMore},
    {"ADDRESS", "PO BOX", F::AddressPoBox},
    {"ADDRESS", "CITY", F::AddressCity},
    {"ADDRESS", "REGION", F::AddressRegion},
    {"ADDRESS", "POSTAL CODE", F::AddressPostalCode},
    {"ADDRESS", "COUNTRY", F::AddressCountry},
    {"ADDRESS", "TYPE", F::AddressType},
    {"ADDRESS", "LABEL", F::AddressType},
};

// Web mail puts several values of one kind into one cell: "a@x.org ::: b@y.org".
std::vector<std::u16string> SplitValues(const std::u16string& cell) {
    std::vector<std::u16string> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = cell.find(u" ::: ", from);
        std::u16string value =
            TrimBlanks(cell.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
        if (!value.empty())
            out.push_back(std::move(value));
        if (at == std::u16string::npos)
            return out;
        from = at + 5;
    }
}

// "* Home" marks the preferred entry; the rest names its use.
std::vector<std::string> TypeWords(const std::u16string& cell, bool& preferred) {
    std::string text;
    AppendUtf16AsUtf8(cell, text);
    std::string_view view = TrimAsciiBlanks(text);
    preferred = !view.empty() && view.front() == '*';
    if (preferred)
        view.remove_prefix(1);
    return LabelWords(view);
}

int NoSpace(unsigned char) {
    return 0;
}

void OnField(void* field, std::size_t length, void* data);
void OnRow(int terminator, void* data);

} // namespace

struct CsvContactReader::Parser {
    csv_parser Csv{};
    char Separator = ',';
    Row Current;
    std::deque<Row> Rows;
    bool SkipToLineEnd = false;

    explicit Parser(char separator) : Separator(separator) { Start(); }
    ~Parser() { csv_free(&Csv); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void Start() {
        csv_init(&Csv, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_delim(&Csv, static_cast<unsigned char>(Separator));
        // Blanks around unquoted values belong to them.
        csv_set_space_func(&Csv, NoSpace);
    }

    // A row the tokenizer cannot read is left out as damaged; reading starts afresh at
    // the next line.
    void Damaged() {
        Current = Row{};
        Rows.push_back(Row{{}, true});
        csv_free(&Csv);
        Start();
    }

    void Parse(std::string_view bytes) {
        while (!bytes.empty()) {
            if (SkipToLineEnd) {
                const std::size_t nl = bytes.find('\n');
                if (nl == std::string_view::npos)
                    return;
                bytes.remove_prefix(nl + 1);
                SkipToLineEnd = false;
                continue;
            }
            const std::size_t used = csv_parse(&Csv, bytes.data(), bytes.size(), OnField, OnRow, this);
            if (used >= bytes.size())
                return;
            Damaged();
            bytes.remove_prefix(used);
            SkipToLineEnd = true;
        }
    }

    void Finish() {
        if (csv_fini(&Csv, OnField, OnRow, this) != 0)
            Damaged();
    }
};

namespace {

void OnField(void* field, std::size_t length, void* data) {
    auto* parser = static_cast<CsvContactReader::Parser*>(data);
    parser->Current.Fields.emplace_back(field ? static_cast<const char*>(field) : "", field ? length : 0);
}

void OnRow(int, void* data) {
    auto* parser = static_cast<CsvContactReader::Parser*>(data);
    parser->Rows.push_back(std::move(parser->Current));
    parser->Current = CsvContactReader::Row{};
}

} // namespace

bool RecogniseCsvHeader(std::string_view rawHeader, CsvColumn& column) {
    // Localized exports name their columns in the system's code page or in UTF-8.
    std::string utf8;
    AppendUtf16AsUtf8(DecodeUtf8Or1252(rawHeader), utf8);
    const std::string_view header = TrimAsciiBlanks(utf8);
    for (const NamedColumn& named : NamedColumns()) {
        if (EqualsNoCase(named.Header, header)) {
            column = named.Column;
            return true;
        }
    }
    // "<Kind> N - <Part>"
    const std::string upper = UpperAscii(header);
    const std::size_t dash = upper.find(" - ");
    if (dash == std::string::npos)
        return false;
    const std::string head = upper.substr(0, dash);
    const std::string part = upper.substr(dash + 3);
    const std::size_t blank = head.rfind(' ');
    if (blank == std::string::npos || blank + 1 == head.size())
        return false;
    int number = 0;
    for (char c : head.substr(blank + 1)) {
        if (c < '0' || c > '9' || number > 1000)
            return false;
        number = number * 10 + (c - '0');
    }
    const std::string kind = head.substr(0, blank);
    for (const NumberedPart& p : kNumberedParts) {
        if (p.Kind == kind && p.Part == part) {
            // Numbered groups lie apart from the named ones of the same kind.
            column = CsvColumn{p.Field, 100 + number, false, PhoneKind::Other, AddressKind::Work};
            return true;
        }
    }
    return false;
}

char DetectSeparator(std::string_view line) {
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    std::size_t tabs = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted)
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
        else if (!quoted && c == '\t')
            ++tabs;
    }
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

CsvContactReader::CsvContactReader(std::istream& in, std::string charset) : source_(in, std::move(charset)) {}
CsvContactReader::~CsvContactReader() = default;

bool CsvContactReader::Feed() {
    if (ended_)
        return false;
    std::string piece;
    piece.swap(pending_);
    if (piece.empty() && !source_.ReadPiece(piece)) {
        parser_->Finish();
        ended_ = true;
        return true;
    }
    parser_->Parse(piece);
    return true;
}

bool CsvContactReader::ReadRow(Row& row) {
    while (parser_->Rows.empty())
        if (!Feed())
            return false;
    row = std::move(parser_->Rows.front());
    parser_->Rows.pop_front();
    return true;
}

namespace {

// Some exports put notes before the header (three lines in one network's export); a
// header further down than this is not looked for.
constexpr int kLeadingLines = 8;
constexpr std::size_t kHeaderBytes = 64 * 1024;

bool NamesAContact(CsvField field) {
    switch (field) {
    case F::FullName:
    case F::Given:
    case F::Middle:
    case F::Family:
    case F::FileAs:
    case F::Company:
    case F::EmailAddress:
        return true;
    default:
        return false;
    }
}

// The cells of one line read on its own; empty when it is no row of cells.
std::vector<std::string> CellsOfLine(std::string_view line, char separator) {
    CsvContactReader::Parser parser(separator);
    parser.Parse(line);
    parser.Parse("\n");
    parser.Finish();
    if (parser.Rows.empty() || parser.Rows.front().Damaged)
        return {};
    return std::move(parser.Rows.front().Fields);
}

} // namespace

bool CsvContactReader::ReadHeader() {
    // Each candidate line is read whole, with its own separator.
    std::size_t from = 0;
    for (int n = 0; n < kLeadingLines; ++n) {
        while (pending_.find('\n', from) == std::string::npos && pending_.size() < kHeaderBytes)
            if (!source_.ReadPiece(pending_))
                break;
        std::size_t end = pending_.find('\n', from);
        const std::size_t next = end == std::string::npos ? pending_.size() : end + 1;
        if (end == std::string::npos)
            end = pending_.size();
        const std::string_view line = std::string_view(pending_).substr(from, end - from);
        const char separator = DetectSeparator(line);
        const std::vector<std::string> cells = CellsOfLine(line, separator);
        std::vector<int> columns(cells.size(), -1);
        std::vector<CsvColumn> defs;
        bool names = false;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // A name given twice keeps its first column: Outlook in French calls the job
            // title "Titre", as it calls the title before the names.
            bool repeated = false;
            for (std::size_t j = 0; j < i && !repeated; ++j)
                repeated = columns[j] >= 0 && EqualsNoCase(TrimAsciiBlanks(cells[j]), TrimAsciiBlanks(cells[i]));
            CsvColumn column{};
            if (!repeated && RecogniseCsvHeader(cells[i], column)) {
                columns[i] = static_cast<int>(defs.size());
                defs.push_back(column);
                names = names || NamesAContact(column.Field);
            }
        }
        if (names) {
            pending_.erase(0, next);
            parser_ = std::make_unique<Parser>(separator);
            columns_ = std::move(columns);
            columnDefs_ = std::move(defs);
            return true;
        }
        if (next >= pending_.size())
            return false;
        from = next;
    }
    return false;
}

CsvContactReader::Result CsvContactReader::Next(CardContact& card) {
    Row row;
    // A row of empty cells is a spacer, not a contact.
    const auto blank = [](const std::string& cell) { return TrimAsciiBlanks(cell).empty(); };
    do {
        if (!ReadRow(row))
            return Result::End;
    } while (!row.Damaged && std::all_of(row.Fields.begin(), row.Fields.end(), blank));
    if (row.Damaged)
        return Result::Damaged;
    // Values beyond the header's columns mean the row's quoting went astray.
    for (std::size_t i = columns_.size(); i < row.Fields.size(); ++i)
        if (!row.Fields[i].empty())
            return Result::Damaged;
    card = ToContact(row);
    return Result::Card;
}

CardContact CsvContactReader::ToContact(const Row& row) const {
    struct Group {
        int Id;
        std::vector<std::pair<F, std::u16string>> Cells;
        const CsvColumn* Column;
    };
    CardContact card;
    std::vector<Group> groups; // in the order of their first column
    const std::size_t n = std::min(row.Fields.size(), columns_.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (columns_[i] < 0 || row.Fields[i].empty())
            continue;
        const CsvColumn& column = columnDefs_[static_cast<std::size_t>(columns_[i])];
        std::u16string value = DecodeUtf8Or1252(row.Fields[i]);
        switch (column.Field) {
        case F::FullName:
            card.FormattedName = std::move(value);
            continue;
        case F::Given:
            card.Given = std::move(value);
            continue;
        case F::Middle:
            card.Middle = std::move(value);
            continue;
        case F::Family:
            card.Family = std::move(value);
            continue;
        case F::Prefix:
            card.Prefix = std::move(value);
            continue;
        case F::Suffix:
            card.Suffix = std::move(value);
            continue;
        case F::FileAs:
            card.FileAs = std::move(value);
            continue;
        case F::Company:
            card.Organization = std::move(value);
            continue;
        default:
            break;
        }
        // A fixed-kind phone column is a group of its own.
        const int id = column.Field == F::PhoneNumber && column.KindFixed ? column.Group
                       : column.Field <= F::EmailType                     ? column.Group
                       : column.Field <= F::PhoneType                     ? 5000 + column.Group
                                                                          : 10000 + column.Group;
        auto found = std::find_if(groups.begin(), groups.end(), [id](const Group& g) { return g.Id == id; });
        if (found == groups.end()) {
            groups.push_back(Group{id, {}, &column});
            found = groups.end() - 1;
        }
        found->Cells.emplace_back(column.Field, std::move(value));
    }
    for (const Group& g : groups) {
        std::vector<std::u16string> values;
        std::u16string name;
        std::u16string type;
        bool isEmail = false;
        bool isPhone = false;
        CardAddress address;
        address.Kind = g.Column->KindFixed ? g.Column->Address : AddressKind::Work;
        std::vector<std::u16string> streetMore;
        for (const auto& [field, value] : g.Cells) {
            switch (field) {
            case F::EmailAddress:
                isEmail = true;
                values = SplitValues(value);
                break;
            case F::EmailName:
                name = value;
                break;
            case F::EmailType:
            case F::PhoneType:
            case F::AddressType:
                type = value;
                break;
            case F::PhoneNumber:
                isPhone = true;
                values = g.Column->KindFixed ? std::vector<std::u16string>{value} : SplitValues(value);
                break;
            case F::AddressFormatted:
                address.Formatted = value;
                break;
            case F::AddressStreet:
                address.Street = value;
                break;
            case F::AddressStreetMore:
            case F::AddressPoBox:
                streetMore.push_back(value);
                break;
            case F::AddressCity:
                address.City = value;
                break;
            case F::AddressRegion:
                address.Region = value;
                break;
            case F::AddressPostalCode:
                address.PostalCode = value;
                break;
            case F::AddressCountry:
                address.Country = value;
                break;
            default:
                break;
            }
        }
        bool preferred = false;
        const std::vector<std::string> words = TypeWords(type, preferred);
        if (isEmail) {
            for (std::size_t i = 0; i < values.size(); ++i)
                card.Emails.push_back(
                    CardEmail{values[i], i == 0 ? name : std::u16string{}, i == 0 && preferred ? 1 : 0});
        } else if (isPhone) {
            PhoneKind kind = g.Column->Phone;
            if (!g.Column->KindFixed && !PhoneKindOfWords(words, kind))
                kind = PhoneKind::Other;
            for (std::size_t i = 0; i < values.size(); ++i)
                card.Phones.push_back(CardPhone{values[i], kind, i == 0 && preferred ? 1 : 0});
        } else {
            for (const std::u16string& more : streetMore)
                address.Street += (address.Street.empty() ? u"" : u"\r\n") + more;
            if (!g.Column->KindFixed) {
                for (const std::string& w : words) {
                    if (w == "HOME")
                        address.Kind = AddressKind::Home;
                    else if (w == "WORK")
                        address.Kind = AddressKind::Work;
                    else if (w == "OTHER")
                        address.Kind = AddressKind::Other;
                }
            }
            // Web mail gives the parts and the text they make; the parts are laid out as
            // Outlook lays them out, so the text is used only without them.
            address.Preference = preferred ? 1 : 0;
            card.Addresses.push_back(std::move(address));
        }
    }
    return card;
}

std::vector<std::string> CsvColumnNames(std::string_view head) {
    std::istringstream in{std::string(head)};
    Utf8Source source(in, CharsetOfHead(head).Name);
    std::string text;
    while (source.ReadPiece(text) && text.find('\n') == std::string::npos) {
    }
    const std::string_view line = std::string_view(text).substr(0, text.find('\n'));
    std::vector<std::string> names;
    for (const std::string& cell : CellsOfLine(line, DetectSeparator(line))) {
        std::string name;
        AppendUtf16AsUtf8(TrimBlanks(DecodeUtf8Or1252(cell)), name);
        names.push_back(std::move(name));
    }
    return names.size() >= 2 ? names : std::vector<std::string>{};
}

bool LooksLikeCsvContacts(std::string_view head) {
    // Only whole lines: a head cut inside a row could still name its columns.
    std::istringstream in{std::string(head)};
    CsvContactReader reader(in, CharsetOfHead(head).Name);
    return reader.ReadHeader();
}

} // namespace outlook::cards
