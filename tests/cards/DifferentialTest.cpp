// One table of contacts written as a vCard file, as a CSV file in Outlook's layout and
// as an Outlook data file: through the import they give the same CONTACTS.XML bytes,
// log and duplicate questions.
#include "PstTestSupport.h"

#include "import/ImportRun.h"
#include "outlook/CodePage.h"
#include "outlook/cards/CardContact.h"
#include "outlook/files/DataFiles.h"

#include "ImportAll.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

using namespace outlook;
using outlook::cards::PhoneKind;

namespace {

struct Address {
    std::string Street, City, Region, PostalCode, Country;
    // The fields are joined into one string, so the address counts as empty only when all five
    // fields are. AsVCardFile uses this to leave out the whole ADR line.
    bool Empty() const { return (Street + City + Region + PostalCode + Country).empty(); }
};

struct Person {
    // Either name may be empty: FullName and the file-as text then use the family name alone,
    // without a space or comma.
    std::string Given, Family;
    // The first one is the preferred address. At most three fit: AsOutlookStore indexes arrays of
    // three properties by position, and the CSV layout has three pairs of columns.
    std::vector<std::string> Emails;
    // Order matters for a repeated kind: the first Home or Work number goes to the main field and
    // the next one to the second field. PhoneKind::Other has no field of its own in the other
    // writers, so the table does without it.
    std::vector<std::pair<PhoneKind, std::string>> Phones; // Home and Work may come twice
    Address Home, Work;
    // One of "2.1", "3.0" or "4.0". It selects the escaping, folding, encoding and parameter style
    // in AsVCardFile; the other two writers don't read it.
    const char* Version; // of its vCard
};

// The rows are built on the first call and shared by the three writers, so a change here reaches
// all the formats at once. Two rows are named Ann Lee, which gives the single duplicate question
// the test counts. The row with nine phones lists them out of column order: the vCard and the data
// file keep that order while the CSV file sorts them into fixed columns, and the results must
// still be equal.
const std::vector<Person>& People() {
    static const std::vector<Person> people = {
        {"Ann",
         "Lee",
         {"ann.lee@example.com", "ann@home.example"},
         {{PhoneKind::Home, "01 23 45 67 89"}, {PhoneKind::Mobile, "06 12 34 56 78"}},
         {"12 Mill Road", "Springfield", "IL", "62701", "USA"},
         {},
         "3.0"},
        {"Zoë",
         "O'Hara",
         {"zoe@example.ie"},
         {{PhoneKind::Work, "01 98 76 54 32"}},
         {},
         {"Smith & Sons, 4 Quay Street", "Cork", "", "T12; X", "Ireland"},
         "2.1"},
        {"Иван",
         "Петров",
         {"ivan@example.ru"},
         {{PhoneKind::Mobile, "+7 900 000"}},
         {"ул. Ленина 1", "Москва", "", "101000", "Россия"},
         {},
         "4.0"},
        {"Łukasz", "Żółkiewski", {"lz@example.pl"}, {}, {}, {"Rynek 1\nPiętro 2", "Kraków", "", "", ""}, "3.0"},
        {"太郎", "山田", {}, {{PhoneKind::Car, "090"}, {PhoneKind::CompanyMain, "03 0000"}}, {}, {}, "4.0"},
        {"Nine",
         "Phones",
         {"nine@x.example"},
         {{PhoneKind::CompanyMain, "8"},
          {PhoneKind::WorkFax, "6"},
          {PhoneKind::Car, "9"},
          {PhoneKind::Home, "1"},
          {PhoneKind::HomeFax, "7"},
          {PhoneKind::Work, "3"},
          {PhoneKind::Home, "4"},
          {PhoneKind::Mobile, "2"},
          {PhoneKind::Work, "5"}},
         {},
         {},
         "2.1"},
        {"Ann", "Lee", {"second.ann@example.com"}, {}, {}, {"1 Work Way", "Leeds", "", "LS1", ""}, "3.0"},
        {"Tri", "Mail", {"a@x.example", "b@x.example", "c@x.example"}, {{PhoneKind::HomeFax, "7"}}, {}, {}, "4.0"},
        {"", "Solo", {"solo@x.example"}, {}, {}, {}, "2.1"},
    };
    return people;
}

std::string FullName(const Person& p) {
    // Without a given name there must be no leading space: the last row gives "Solo", which the
    // test looks for between its name tags.
    return p.Given.empty() ? p.Family : p.Given + " " + p.Family;
}

// Outlook's way: street, "city, region  postal code", country, with CR LF.
std::string AddressText(const Address& a) {
    std::string street;
    // The table keeps a bare line feed in a street, so "Rynek 1\nPiętro 2" becomes two lines
    // parted by CR LF, like the breaks between the parts of the address.
    for (char c : a.Street)
        street += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // A separator is added only when something stands before it. "Springfield", "IL", "62701" give
    // "Springfield, IL  62701"; "Cork" without a region gives "Cork  T12; X"; a postal code alone
    // would stand without leading spaces.
    std::string city = a.City;
    if (!a.Region.empty())
        city += (city.empty() ? "" : ", ") + a.Region;
    if (!a.PostalCode.empty())
        city += (city.empty() ? "" : "  ") + a.PostalCode;
    // Empty parts leave no blank line, and an address with no fields gives an empty string, which
    // add in AsOutlookStore then drops.
    std::string out;
    for (const std::string& line : {street, city, a.Country})
        if (!line.empty())
            out += (out.empty() ? "" : "\r\n") + line;
    return out;
}

// --- as Outlook holds them -------------------------------------------------------

fake::OutlookDescription AsOutlookStore() {
    fake::FolderDescription contacts{u"Contacts", "IPF.Contact", {}, {}};
    for (const Person& p : People()) {
        fake::ItemDescription item;
        // Empty values are left out, so a missing field is an absent property rather than one
        // holding an empty string. The lambda refers to the item of the current pass, which is
        // moved into the folder only after the last add.
        auto add = [&item](ContactProperty property, const std::string& value) {
            if (!value.empty())
                item.Properties.emplace_back(property, Utf8ToUtf16(value));
        };
        add(ContactProperty::FullName, FullName(p));
        // "Lee, Ann" for a full name, plain "Solo" when there is no given name.
        add(ContactProperty::FileAs, p.Given.empty() ? p.Family : p.Family + ", " + p.Given);
        const ContactProperty addresses[] = {ContactProperty::Email1Address, ContactProperty::Email2Address,
                                             ContactProperty::Email3Address};
        const ContactProperty names[] = {ContactProperty::Email1DisplayName, ContactProperty::Email2DisplayName,
                                         ContactProperty::Email3DisplayName};
        for (std::size_t i = 0; i < p.Emails.size(); ++i) {
            add(addresses[i], p.Emails[i]);
            add(names[i], FullName(p) + " (" + p.Emails[i] + ")");
        }
        add(ContactProperty::HomeAddress, AddressText(p.Home));
        add(ContactProperty::BusinessAddress, AddressText(p.Work));
        // Each flag turns true after the first number of its kind, which sends the next one to the
        // second property. They start afresh for each person.
        bool secondHome = false;
        bool secondWork = false;
        for (const auto& [kind, number] : p.Phones) {
            switch (kind) {
            case PhoneKind::Home:
                add(secondHome ? ContactProperty::Home2TelephoneNumber : ContactProperty::HomeTelephoneNumber, number);
                secondHome = true;
                break;
            case PhoneKind::Work:
                add(secondWork ? ContactProperty::Business2TelephoneNumber : ContactProperty::BusinessTelephoneNumber,
                    number);
                secondWork = true;
                break;
            case PhoneKind::Mobile:
                add(ContactProperty::MobileTelephoneNumber, number);
                break;
            case PhoneKind::Car:
                add(ContactProperty::CarTelephoneNumber, number);
                break;
            case PhoneKind::CompanyMain:
                add(ContactProperty::CompanyMainTelephoneNumber, number);
                break;
            case PhoneKind::HomeFax:
                add(ContactProperty::HomeFaxNumber, number);
                break;
            case PhoneKind::WorkFax:
                add(ContactProperty::BusinessFaxNumber, number);
                break;
            case PhoneKind::Other:
                break;
            }
        }
        contacts.Items.push_back(std::move(item));
    }
    fake::OutlookDescription description;
    // The contacts folder sits below an unnamed root folder. It is copied into the description
    // here, so its items have to be complete by now.
    description.Stores.push_back({u"people", fake::FolderDescription{u"", "", {contacts}, {}}});
    return description;
}

// --- as a vCard file ---------------------------------------------------------------

std::string QuotedPrintable(const std::string& text) {
    // The hex digits are upper case, as quoted-printable asks for.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    std::size_t lineLength = 0;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes are encoded one at a time, so "ë", which is C3 AB in UTF-8, becomes "=C3=AB". The
        // equals sign is encoded because it starts an escape, and CR and LF because a bare one
        // would end the property.
        std::string piece = b >= 0x80 || c == '=' || c == '\n' || c == '\r'
                                ? std::string{'=', hex[b >> 4], hex[b & 0x0F]}
                                : std::string(1, c);
        // The length is tested before the piece is added, so a break can't fall inside an "=XX"
        // group, though it can part the bytes of one character. The count covers the value only,
        // not the property name in front of it.
        if (lineLength + piece.size() > 60) {
            out += "=\r\n"; // a soft line break
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    }
    return out;
}

// Version 2.1 escapes the semicolon but leaves commas and backslashes as they are; the later
// versions escape all three. So in the 2.1 card "T12; X" becomes "T12\; X" while the comma in
// "Smith & Sons, 4 Quay Street" stays bare. A line feed becomes a backslash and the letter n in
// each version.
std::string Escaped(const std::string& text, bool version21) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == ';' || (!version21 && (c == ',' || c == '\\')))
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

// Folded at 40 bytes for lines of versions 3.0 and 4.0.
std::string Line(const std::string& text, bool fold) {
    if (!fold || text.size() <= 40)
        return text + "\r\n";
    // The cut is made by bytes, not characters. In the Russian card the ADR line has 39 bytes
    // before the second letter of "Москва", so the fold falls between the two bytes of that
    // letter, and a reader must join the lines before it decodes UTF-8.
    std::string out = text.substr(0, 40);
    for (std::size_t at = 40; at < text.size(); at += 40)
        out += "\r\n " + text.substr(at, 40);
    return out + "\r\n";
}

// Returns the parameters with their leading semicolon, ready to follow "TEL". A home number gives
// ;HOME;VOICE in 2.1, ;TYPE=HOME,VOICE in 3.0 and ;TYPE="home,voice" in 4.0.
std::string PhoneTypes(PhoneKind kind, const std::string& version) {
    std::vector<std::string> types;
    switch (kind) {
    case PhoneKind::Home:
        types = {"HOME", "VOICE"};
        break;
    case PhoneKind::Work:
        types = {"WORK", "VOICE"};
        break;
    case PhoneKind::Mobile:
        types = {"CELL"};
        break;
    case PhoneKind::Car:
        types = {"CAR"};
        break;
    case PhoneKind::CompanyMain:
        types = {"WORK", "MAIN"};
        break;
    case PhoneKind::HomeFax:
        types = {"HOME", "FAX"};
        break;
    case PhoneKind::WorkFax:
        types = {"WORK", "FAX"};
        break;
    case PhoneKind::Other:
        break;
    }
    std::string out;
    if (version == "2.1") {
        for (const std::string& t : types)
            out += ";" + t;
        return out;
    }
    // Taken by value, since the loop below changes the letters in place.
    for (std::string t : types) {
        if (version == "4.0") // written in lower case there
            for (char& c : t)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out += (out.empty() ? "" : ",") + t;
    }
    return version == "4.0" ? ";TYPE=\"" + out + "\"" : ";TYPE=" + out;
}

std::string AsVCardFile() {
    std::string file;
    for (const Person& p : People()) {
        const std::string version = p.Version;
        const bool v21 = version == "2.1";
        // Writes one property in the form its version needs: quoted-printable for a 2.1 value that
        // isn't plain ASCII, otherwise a plain line, folded in 3.0 and 4.0. The value must already
        // be escaped, because its structural semicolons can't be told from data here.
        auto text = [&](const std::string& head, const std::string& value) {
            bool ascii = true;
            for (char c : value)
                ascii = ascii && static_cast<unsigned char>(c) < 0x80 && c != '\n';
            if (v21 && !ascii)
                file += head + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + QuotedPrintable(value) + "\r\n";
            else
                file += Line(head + ":" + value, !v21);
        };
        file += "BEGIN:VCARD\r\nVERSION:" + version + "\r\n";
        // Each name is escaped before the separators are added, so only semicolons from the data
        // get a backslash. The three empty components at the end complete the five that N has.
        text("N", Escaped(p.Family, v21) + ";" + Escaped(p.Given, v21) + ";;;");
        text("FN", Escaped(FullName(p), v21));
        // A long property that the other two formats have no counterpart for, so it must leave no
        // trace in the result. It is written directly, without folding, in each version.
        file += "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(300, 'A') + "\r\n";
        // Only the first address is marked as preferred, and each version spells the mark
        // differently.
        for (std::size_t i = 0; i < p.Emails.size(); ++i)
            file += "EMAIL" +
                    std::string(i == 0 ? (version == "4.0" ? ";PREF=1"
                                          : v21            ? ";PREF"
                                                           : ";TYPE=pref")
                                       : "") +
                    ":" + p.Emails[i] + "\r\n";
        for (const auto& [kind, number] : p.Phones)
            file += "TEL" + PhoneTypes(kind, version) + ":" + number + "\r\n";
        // The pairs hold pointers into the table, so no address is copied.
        for (const auto& [address, type] : {std::pair{&p.Home, "HOME"}, std::pair{&p.Work, "WORK"}}) {
            if (address->Empty())
                continue;
            const Address& a = *address;
            // The two empty components before the street are the post office box and the extended
            // address, for which the table has no fields.
            text(std::string("ADR") + (v21 ? ";" : ";TYPE=") + type,
                 ";;" + Escaped(a.Street, v21) + ";" + Escaped(a.City, v21) + ";" + Escaped(a.Region, v21) + ";" +
                     Escaped(a.PostalCode, v21) + ";" + Escaped(a.Country, v21));
        }
        // An unknown property with an unknown parameter has to be skipped without changing the
        // document, the log or the warnings.
        file += "X-UNKNOWN;X-P=1:ignored\r\nEND:VCARD\r\n";
    }
    return file;
}

// --- as a CSV file in Outlook's layout ---------------------------------------------

std::string Quoted(const std::string& value) {
    std::string out = "\"";
    // Quotes inside a value are doubled, and the surrounding quotes keep commas and line breaks
    // within one field, so the two-line street stays a single cell.
    for (char c : value)
        out += c == '"' ? std::string("\"\"") : c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out + "\"";
}

std::string AsCsvFile() {
    // The order has to match the way each row is put together below: twelve name and address
    // columns, nine phones, then three pairs of e-mail address and display name, 27 in all.
    const std::vector<std::string> header = {"First Name",
                                             "Last Name",
                                             "Home Street",
                                             "Home City",
                                             "Home State",
                                             "Home Postal Code",
                                             "Home Country/Region",
                                             "Business Street",
                                             "Business City",
                                             "Business State",
                                             "Business Postal Code",
                                             "Business Country/Region",
                                             "Home Phone",
                                             "Home Phone 2",
                                             "Mobile Phone",
                                             "Business Phone",
                                             "Business Phone 2",
                                             "Car Phone",
                                             "Company Main Phone",
                                             "Home Fax",
                                             "Business Fax",
                                             "E-mail Address",
                                             "E-mail Display Name",
                                             "E-mail 2 Address",
                                             "E-mail 2 Display Name",
                                             "E-mail 3 Address",
                                             "E-mail 3 Display Name"};
    std::string file;
    for (const std::string& h : header)
        file += (file.empty() ? "" : ",") + Quoted(h);
    file += "\r\n";
    for (const Person& p : People()) {
        std::vector<std::string> row = {p.Given,       p.Family,          p.Home.Street,     p.Home.City,
                                        p.Home.Region, p.Home.PostalCode, p.Home.Country,    p.Work.Street,
                                        p.Work.City,   p.Work.Region,     p.Work.PostalCode, p.Work.Country};
        std::vector<std::string> phones(9);
        bool secondHome = false;
        bool secondWork = false;
        for (const auto& [kind, number] : p.Phones) {
            // The index is the position among the nine phone columns of the header. The row with
            // nine phones comes out as 1, 4, 2, 3, 5, 9, 8, 7, 6. The last branch takes each kind
            // not named before it, here the work fax.
            const std::size_t column = kind == PhoneKind::Home          ? (secondHome ? 1 : 0)
                                       : kind == PhoneKind::Mobile      ? 2
                                       : kind == PhoneKind::Work        ? (secondWork ? 4 : 3)
                                       : kind == PhoneKind::Car         ? 5
                                       : kind == PhoneKind::CompanyMain ? 6
                                       : kind == PhoneKind::HomeFax     ? 7
                                                                        : 8;
            // Updated after the column is chosen; set earlier, the first number would already land
            // in the second column.
            secondHome = secondHome || kind == PhoneKind::Home;
            secondWork = secondWork || kind == PhoneKind::Work;
            phones[column] = number;
        }
        row.insert(row.end(), phones.begin(), phones.end());
        // Missing addresses are padded with empty fields, so each row has as many fields as the
        // header.
        for (std::size_t i = 0; i < 3; ++i) {
            row.push_back(i < p.Emails.size() ? p.Emails[i] : "");
            row.push_back(i < p.Emails.size() ? FullName(p) + " (" + p.Emails[i] + ")" : "");
        }
        // An empty field is written as nothing between its commas, not as a pair of quotes.
        for (std::size_t i = 0; i < row.size(); ++i)
            file += (i == 0 ? "" : ",") + (row[i].empty() ? std::string() : Quoted(row[i]));
        file += "\r\n";
    }
    return file;
}

// --- the import -----------------------------------------------------------------------

struct RunResult {
    std::string Document;
    std::vector<std::string> Log;
    std::vector<std::string> Asked;
    // Collected from the application after the import has run.
    std::vector<std::string> Warnings;
};

RunResult Import(const std::string& path, bool useEmail) {
    // The three formats take this same route and differ only in the path, so a difference in the
    // results comes from how the file was read.
    auto app = files::MakeDataFileApplication({path});
    // A new document for each run, so a contact can only be a duplicate of one from the same file.
    contacts::XmlDocument document;
    // Answers each duplicate question with Overwrite, so the second Ann Lee replaces the first.
    kvxtest::RecordingSink sink(
        [](std::size_t) { return importer::DuplicateReply{importer::DuplicateAnswer::Overwrite}; });
    kvxtest::ImportAll(*app, document, sink, {true, useEmail});
    return {document.WriteDocumentToString(), sink.Lines, sink.Asked, app->TakeWarnings()};
}

std::string WriteIn(const psttest::ScratchDir& dir, const std::string& folder, const std::string& name,
                    const std::string& bytes) {
    std::filesystem::create_directories(dir.File(folder));
    const std::string path = dir.File(folder + "/" + name);
    // Binary mode keeps the CR LF pairs as the writers made them on each platform. The temporary
    // stream closes at the end of the statement, so the file is complete before its path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(CardDifferential, VCardCsvAndDataFileGiveTheSameContactsFileAndLog) {
    psttest::ScratchDir dir;
    std::filesystem::create_directories(dir.File("pst"));
    const std::vector<std::string> pst = psttest::WriteStores(dir, AsOutlookStore(), "pst/people.pst");
    // Fatal on failure, because the loop below reads pst[0].
    ASSERT_EQ(pst.size(), 1u);
    const std::string vcf = WriteIn(dir, "vcf", "people.vcf", AsVCardFile());
    const std::string csv = WriteIn(dir, "csv", "people.csv", AsCsvFile());
    for (bool useEmail : {false, true}) {
        SCOPED_TRACE(useEmail ? "e-mail as display name" : "Outlook's display names");
        // The data file's result is the reference that the vCard and CSV runs are compared with.
        const RunResult expected = Import(pst[0], useEmail);
        for (const std::string& path : {vcf, csv}) {
            SCOPED_TRACE(path);
            const RunResult actual = Import(path, useEmail);
            EXPECT_EQ(actual.Document, expected.Document);
            EXPECT_EQ(actual.Log, expected.Log);
            EXPECT_EQ(actual.Asked, expected.Asked);
            EXPECT_TRUE(actual.Warnings.empty());
        }
        // Every person is in, the duplicate overwritten; names outside the code page are
        // transliterated, those inside it are character references of their 8-bit bytes.
        EXPECT_EQ(expected.Asked.size(), 1u);
        // Equality alone would also hold if all three runs lost the same data, so some texts are
        // looked for literally. In the work address, two spaces stand where the address text has
        // CR LF, and the two before "T12; X" come from the address layout itself.
        for (const char* text :
             {"<name>Ann Lee</name>", "<name>Zo&#xEB; O&apos;Hara</name>", "<name>Ivan Petrov</name>",
              "<name>Lukasz Z&#xF3;lkiewski</name>", "[work] Smith &amp; Sons, 4 Quay Street  Cork  T12; X  Ireland",
              "<phone name=\"Home\">1</phone>", "<phone name=\"Mobile\">2</phone>", "<phone name=\"Work\">3</phone>",
              "<phone name=\"Company\">03 0000</phone>", "<phone name=\"Car\">090</phone>", "<name>Solo</name>"})
            EXPECT_NE(expected.Document.find(text), std::string::npos) << text;
    }
}

} // namespace
