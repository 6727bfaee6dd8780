/*
 * Pins the text format that describes fake Outlook stores: how it is parsed, how it is written and
 * how bad input is reported. The rule behind most tests is that formatting a description and
 * parsing the result gives an equal description. It is tried on a sample file, on hand-picked
 * awkward values, on random descriptions and on whatever damaged text the parser still accepts.
 * Text that it rejects must give std::invalid_argument with a message that begins with the line
 * number.
 */
#include "storedescription/StoreDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

using namespace outlook;
using namespace outlook::fake;
using namespace std::string_literals;

namespace {

// Fills in the properties in the order given and leaves the other fields at their defaults.
ItemDescription Contact(std::vector<std::pair<ContactProperty, std::u16string>> properties) {
    ItemDescription item;
    item.Properties = std::move(properties);
    return item;
}

// Returns the parser's message, or "(parsed)" when the text is accepted. No expected message reads
// like that, so a wrongly accepted text shows up as a plain mismatch. Any other exception type
// passes through and fails the test.
std::string ParseError(const std::string& text) {
    try {
        ParseOutlookDescription(text);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(parsed)";
}

} // namespace

TEST(StoreDescription, ExampleFileReadsAsWritten) {
    // The macro must be a string literal, since it is joined to the file name at compile time.
    const OutlookDescription d = LoadOutlookDescription(KVX_OUTLOOK_TEST_DATA "/example.store");
    // The sizes are asserted, not just expected, because the lines after them index into the
    // vectors.
    ASSERT_EQ(d.Stores.size(), 2u);

    const StoreDescription& personal = d.Stores[0];
    EXPECT_EQ(personal.DisplayName, u"Personal Folders");
    // A class on the store line belongs to the root folder. This store has none, while the archive
    // below gives IPF.Contact.
    EXPECT_EQ(personal.Root.ContainerClass, "");
    ASSERT_EQ(personal.Root.Folders.size(), 2u);
    EXPECT_EQ(personal.Root.Folders[0].Name, u"Inbox");
    EXPECT_EQ(personal.Root.Folders[0].ContainerClass, "IPF.Note");
    ASSERT_EQ(personal.Root.Folders[0].Items.size(), 1u);
    EXPECT_EQ(personal.Root.Folders[0].Items[0].MessageClass, "IPM.Note");
    EXPECT_EQ(personal.Root.Folders[0].Items[0].Subject, u"Welcome");

    const FolderDescription& contacts = personal.Root.Folders[1];
    EXPECT_EQ(contacts.ContainerClass, "IPF.Contact");
    ASSERT_EQ(contacts.Items.size(), 5u);
    const ItemDescription& ivan = contacts.Items[0];
    EXPECT_EQ(ivan.MessageClass, "IPM.Contact");
    EXPECT_FALSE(ivan.Associated);
    ASSERT_EQ(ivan.Properties.size(), 6u);
    EXPECT_EQ(ivan.Properties[0], std::make_pair(ContactProperty::FullName, std::u16string(u"Ivan Petrov")));
    EXPECT_EQ(*ivan.Find(ContactProperty::HomeAddress), u"Main Street 1\r\nSpringfield");
    // Find returns null for a property the item does not have, so the dereferences around this
    // line hold only for values the sample file contains.
    EXPECT_EQ(ivan.Find(ContactProperty::BusinessAddress), nullptr);
    EXPECT_EQ(*contacts.Items[1].Find(ContactProperty::FullName), u"Иван Петров");
    // Blanks and tabs inside the quotes belong to the value and are not trimmed.
    EXPECT_EQ(*contacts.Items[1].Find(ContactProperty::BusinessAddress), u"  blanks around, a\ttab inside  ");
    EXPECT_EQ(*contacts.Items[2].Find(ContactProperty::FullName), u"Smile \U0001F600 \U0001F600");
    EXPECT_EQ(contacts.Items[3].MessageClass, "IPM.DistList");
    EXPECT_EQ(contacts.Items[3].Subject, u"Friends");
    EXPECT_TRUE(contacts.Items[4].Associated);
    ASSERT_EQ(contacts.Folders.size(), 1u);
    EXPECT_EQ(contacts.Folders[0].Name, u"Family");
    EXPECT_EQ(*contacts.Folders[0].Items[0].Find(ContactProperty::FullName), u"Łódź Müller");

    const StoreDescription& archive = d.Stores[1];
    EXPECT_EQ(archive.DisplayName, u"Archive");
    EXPECT_EQ(archive.Root.ContainerClass, "IPF.Contact");
    ASSERT_EQ(archive.Root.Items.size(), 1u);
    ASSERT_EQ(archive.Root.Folders.size(), 1u);
    EXPECT_EQ(archive.Root.Folders[0].ContainerClass, "IPF.Appointment");
}

TEST(StoreDescription, FormatThenParseGivesTheSameDescription) {
    OutlookDescription d;
    StoreDescription store;
    // The quote and the backslash need escaping, and a # inside quotes must not start a comment.
    store.DisplayName = u"Store \"one\" \\ # not a comment";
    store.Root.ContainerClass = "IPF.Contact";
    store.Root.Items.push_back(Contact({{ContactProperty::FullName, u"Root contact"}}));

    FolderDescription odd;
    // An empty name still has to be written as a quoted text, because a folder line without one is
    // an error.
    odd.Name = u"";
    // Unquoted, this class would end at the first blank and the next word would be rejected as
    // unexpected.
    odd.ContainerClass = "Class with blanks";
    // CarTelephoneNumber comes before FullName to show that the order of the properties survives.
    // The s suffix on the last value keeps its \0 and what follows; a plain literal would be cut
    // off there when converted to a string.
    ItemDescription tricky = Contact({
        {ContactProperty::CarTelephoneNumber, u"first in the list"},
        {ContactProperty::FullName, u"  lead and trail\t "},
        {ContactProperty::HomeAddress, u"line 1\r\nline 2\nline 3\r"},
        // Control characters, a byte-order mark, unpaired surrogates and a paired one.
        {ContactProperty::FileAs,
         std::u16string(u"\u0001\u007F\uFEFF") + char16_t(0xD800) + u"x" + char16_t(0xDC00) + u"\U0001F600"},
        {ContactProperty::Email1Address, u""},
        {ContactProperty::Email1DisplayName, u"Ελληνικά 中文 \0 end"s},
    });
    tricky.Subject = u"subject\\";
    odd.Items.push_back(tricky);
    ItemDescription hidden;
    hidden.MessageClass = "associated"; // a class that looks like the keyword
    hidden.Associated = true;
    odd.Items.push_back(hidden);
    ItemDescription noClass;
    // An empty class is not the same as a missing one: an item line without a class is an error,
    // so the writer has to put something there.
    noClass.MessageClass = "";
    odd.Items.push_back(noClass);
    FolderDescription deep;
    deep.Name = u"deep";
    // Without quotes the # would turn the class into a comment.
    deep.ContainerClass = "#hash";
    odd.Folders.push_back(deep);
    store.Root.Folders.push_back(odd);
    d.Stores.push_back(store);
    d.Stores.push_back(StoreDescription{u"Empty store", {}});

    const std::string text = FormatOutlookDescription(d);
    EXPECT_EQ(ParseOutlookDescription(text), d) << text;
    // Parsing and writing again must give the same text, so the written form is stable and not
    // merely equivalent.
    EXPECT_EQ(FormatOutlookDescription(ParseOutlookDescription(text)), text);

    const OutlookDescription example = LoadOutlookDescription(KVX_OUTLOOK_TEST_DATA "/example.store");
    EXPECT_EQ(ParseOutlookDescription(FormatOutlookDescription(example)), example);
}

TEST(StoreDescription, LineEndsByteOrderMarkCommentsAndBlankLines) {
    // One text gathers the lenient cases: a byte-order mark, CRLF line ends, a comment after a
    // value, a line of blanks and a tab, and a last line without a line break. The tab is accepted
    // there, though in front of a keyword it is an error.
    const std::string text = "\xEF\xBB\xBF# comment\r\n"
                             "store \"S\"  # trailing comment\r\n"
                             "\r\n"
                             "   \t  \r\n"
                             "  folder \"F#1\" IPF.Contact\r\n"
                             "      contact\r\n"
                             "        FullName \"a\\\"b\\\\c\\u00e9\"\r\n"
                             "  folder \"G\"";
    const OutlookDescription d = ParseOutlookDescription(text);
    ASSERT_EQ(d.Stores.size(), 1u);
    // Nesting follows relative indentation, not a fixed step. The contact at six blanks is inside
    // the folder at two, and the return to two blanks makes G a sibling of F#1.
    ASSERT_EQ(d.Stores[0].Root.Folders.size(), 2u);
    EXPECT_EQ(d.Stores[0].Root.Folders[0].Name, u"F#1");
    EXPECT_EQ(*d.Stores[0].Root.Folders[0].Items.at(0).Find(ContactProperty::FullName), u"a\"b\\cé");
    EXPECT_EQ(d.Stores[0].Root.Folders[1].Name, u"G");
    // Empty text is a valid description with no stores.
    EXPECT_TRUE(ParseOutlookDescription("").Stores.empty());
}

TEST(StoreDescription, MalformedLinesAreReportedWithTheirNumber) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"folder \"F\"", "line 1: a folder must be inside a store or a folder"},
        {"store \"S\"\n  store \"T\"", "line 2: a store must not be indented"},
        {"store S", "line 1: the store's name must follow as a quoted text"},
        {"store \"S\"\n  folder", "line 2: the folder's name must follow as a quoted text"},
        {"store \"S\" IPF.Note extra", "line 1: unexpected \"extra\""},
        {"store \"S\"\n  contact\n    FullName \"a\" \"b\"", "line 3: unexpected quoted text"},
        {"contact", "line 1: an item must be inside a store or a folder"},
        {"store \"S\"\n  item", "line 2: the message class is missing"},
        {"store \"S\"\n  contact hidden", "line 2: unexpected \"hidden\""},
        {"store \"S\"\n  FullName \"x\"", "line 2: a property must be inside an item"},
        {"store \"S\"\n  contact\n    FullName \"x\"\n      FileAs \"y\"", "line 4: a property must be inside an item"},
        {"store \"S\"\n  contact\n    folder \"F\"", "line 3: a folder must be inside a store or a folder"},
        {"store \"S\"\n  contact\n    Fullname \"x\"", "line 3: unknown keyword or property \"Fullname\""},
        {"shop \"S\"", "line 1: unknown keyword or property \"shop\""},
        {"\"S\"", "line 1: a line must begin with a keyword or a property name"},
        {"store \"S\"\n  contact\n    FullName \"x\"\n    FullName \"y\"", "line 4: property FullName given twice"},
        {"store \"S\"\n  contact\n    FullName", "line 3: the value must follow as a quoted text"},
        {"store \"S\n", "line 1: unterminated text"},
        {"store \"S\\", "line 1: unterminated text"},
        {"store \"S\\q\"", "line 1: unknown escape \\q"},
        {"store \"S\\u12\"", "line 1: \\u needs four hexadecimal digits"},
        {"store \"S\\u12G4\"", "line 1: \\u needs four hexadecimal digits"},
        {"store \"S\"x", "line 1: blank expected after a quoted text"},
        {"store \"S\"\n\t folder \"F\"", "line 2: tab in indentation"},
        {"# one\n\nstore \"S\xC3\"", "line 3: invalid UTF-8"},
        {"store \"S\"\n  folder \"F\" IPF.\xED\xA0\x80", "line 2: invalid UTF-8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseError(c.text), c.message) << c.text;
    }
}

TEST(StoreDescription, MissingFileIsAnError) {
    // std::invalid_argument is not a std::runtime_error, so this also keeps an unreadable file
    // distinct from malformed text.
    EXPECT_THROW(LoadOutlookDescription(KVX_OUTLOOK_TEST_DATA "/no-such.store"), std::runtime_error);
}

namespace {

// Random descriptions drawn from the characters and names that need quoting or escaping.
class RandomDescriptions {
public:
    // The same seed repeats the same descriptions with one standard library; another may differ,
    // since the standard does not fix how std::shuffle uses the generator.
    explicit RandomDescriptions(unsigned seed) : random_(seed) {}

    OutlookDescription Make() {
        OutlookDescription d;
        for (int s = Below(4); s > 0; --s) {
            StoreDescription store;
            store.DisplayName = Text();
            store.Root = Folder(0);
            d.Stores.push_back(std::move(store));
        }
        return d;
    }

private:
    // Gives 0 to n - 1, so Below(4) is 0, 1, 2 or 3. n must be positive, as it is the divisor.
    int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    std::u16string Text() {
        // The two surrogate halves are separate pieces: alone they are unpaired, and drawn one
        // after the other they form a valid pair. The NUL piece is built with a count because a
        // plain literal would give an empty string.
        static const std::u16string pieces[] = {u"a",
                                                u"Z",
                                                u" ",
                                                u"\t",
                                                u"\r",
                                                u"\n",
                                                u"\"",
                                                u"\\",
                                                u"#",
                                                u"é",
                                                u"€",
                                                u"Ж",
                                                u"中",
                                                u"\U0001F600",
                                                u"\uFEFF",
                                                u"\u007F",
                                                u"\u0001",
                                                std::u16string(1, u'\0'),
                                                std::u16string(1, char16_t(0xD800)),
                                                std::u16string(1, char16_t(0xDC00))};
        std::u16string text;
        for (int n = Below(8); n > 0; --n) {
            text += pieces[Below(static_cast<int>(std::size(pieces)))];
        }
        return text;
    }

    std::string Class() {
        // Serves folders and items alike. Apart from the ordinary classes, the entries are empty,
        // look like a keyword or hold characters that could be taken for syntax.
        static const char* const classes[] = {"",           "IPF.Contact",      "IPM.Contact", "IPM.DistList",
                                              "associated", "a blank",          "#hash",       "quote\"d",
                                              "tab\there",  "\xC3\xA9t\xC3\xA9"};
        return classes[Below(static_cast<int>(std::size(classes)))];
    }

    FolderDescription Folder(int depth) {
        FolderDescription folder;
        folder.Name = Text();
        folder.ContainerClass = Class();
        for (int i = Below(4); i > 0; --i) {
            ItemDescription item;
            item.MessageClass = Class();
            item.Associated = Below(4) == 0;
            item.Subject = Below(2) ? Text() : std::u16string();
            // Shuffling all property numbers and taking some of them gives a random order without
            // repeats. A repeat would make the round trip fail, since the parser rejects a
            // property given twice.
            std::vector<int> order(kContactPropertyCount);
            for (int p = 0; p < kContactPropertyCount; ++p) {
                order[static_cast<std::size_t>(p)] = p;
            }
            std::shuffle(order.begin(), order.end(), random_);
            // Takes none to five properties, from order[p] down to order[1], so there must be at
            // least six in the enum.
            for (int p = Below(6); p > 0; --p) {
                item.Properties.emplace_back(static_cast<ContactProperty>(order[static_cast<std::size_t>(p)]), Text());
            }
            folder.Items.push_back(std::move(item));
        }
        // Ends the recursion. Folders exist at depths 0 to 3 with at most three children each, so
        // a store has at most 1 + 3 + 9 + 27 = 40 folders.
        if (depth < 3) {
            for (int i = Below(4); i > 0; --i) {
                folder.Folders.push_back(Folder(depth + 1));
            }
        }
        return folder;
    }

    std::mt19937 random_;
};

} // namespace

TEST(StoreDescription, RandomDescriptionsSurviveTheRoundTrip) {
    RandomDescriptions random(20261214);
    for (int i = 0; i < 200; ++i) {
        const OutlookDescription d = random.Make();
        const std::string text = FormatOutlookDescription(d);
        OutlookDescription back;
        // A rejected text is reported together with its content, which would be lost if the
        // exception simply left the test.
        ASSERT_NO_THROW(back = ParseOutlookDescription(text)) << text;
        ASSERT_EQ(back, d) << text;
    }
}

TEST(StoreDescription, DamagedTextIsReadOrRejectedButNeverMisread) {
    // Binary mode keeps the bytes as they are in the file, line ends included.
    std::ifstream file(KVX_OUTLOOK_TEST_DATA "/example.store", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size is a divisor below. As up to four edits may each remove a byte, the file needs at
    // least four.
    ASSERT_FALSE(original.empty());
    std::mt19937 random(7);
    // Edits use single bytes from this list, so they can break syntax and indentation as well as
    // split or spoil a UTF-8 sequence.
    const std::string alphabet = " \t\r\n\"\\#uUx0Fé\xFF\xC3\x80";
    for (int i = 0; i < 1000; ++i) {
        std::string text = original;
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            default:
                text.erase(at, 1);
                break;
            }
        }
        try {
            // Damage may leave valid text with another meaning, so the result is not compared with
            // the sample. It only has to survive being written and read again.
            const OutlookDescription d = ParseOutlookDescription(text);
            ASSERT_EQ(ParseOutlookDescription(FormatOutlookDescription(d)), d) << text;
        } catch (const std::invalid_argument& e) {
            // rfind with position 0 tests for a prefix and gives 0 only when the message begins
            // with "line ".
            ASSERT_EQ(std::string(e.what()).rfind("line ", 0), 0u) << e.what();
        }
    }
}
