// kvx-import on vCard and CSV files: each file a store with one contact folder, imported
// like any contacts; a file of neither kind is a data file that cannot be read.
#include "ExampleContacts.h"

#include "ProgramRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace kvxtest;
using namespace std::string_literals;

// Each test runs the real program on files it writes into a temporary folder of its own.
class CardFilesCli : public ::testing::Test {
protected:
    // Builds one shell command line from quoted words, so a path with spaces stays one argument.
    // `timeout` ends a program that hangs after 120 seconds and then exits with 124, a status no
    // test here expects.
    Result Run(const std::vector<std::string>& args) {
        std::string command = "timeout 120 " + Quote(KVX_IMPORT);
        for (const auto& a : args)
            command += " " + Quote(a);
        return RunCaptured(command, dir_);
    }

    // Returns the full path as text, the form in which the program repeats it in its listing and
    // messages.
    std::string File(const std::string& name, const std::string& bytes) {
        WriteFile(dir_ / name, bytes);
        return (dir_ / name).string();
    }

    // Must stay declared before dir_, since members are initialised in order of declaration and
    // dir_ is taken from it.
    kvxtest::TempFolder temp_;
    const fs::path dir_ = temp_.Path();
};

// Together with kZoe this must import as exactly kExampleContactsFile, so a change to either text
// needs the same change there.
const std::string kAnn = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nFN:Ann Lee\r\nEMAIL;INTERNET:ann.lee\r\n"
                         "ADR;HOME:;;12 Mill Road Springfield;;;;\r\nTEL;HOME;VOICE:01 23 45 67 89\r\n"
                         "TEL;CELL:06 12 34 56 78\r\nEND:VCARD\r\n";
// Windows-1252, separated by semicolons, as a spreadsheet saves it.
const std::string kZoe = "First Name;Last Name;Business Street;Business Phone\r\n"
                         "Zo\xE9;O'Hara;\"Smith & Sons, 4 Quay Street\";01 98 76 54 32\r\n";

TEST_F(CardFilesCli, OneCardAndOneRowGiveTheExampleFile) {
    const std::string ann = File("Ann.vcf", kAnn);
    const std::string zoe = File("Zoe.csv", kZoe);
    // Neither file names a folder, so the listing takes the file's stem for it: Ann.vcf becomes
    // \Ann\Contacts. The number in the first column runs on from one file to the next.
    Result listed = Run({"--list-folders", ann, zoe});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(Lines(listed.out),
              (std::vector<std::string>{"0\t0\t\\Ann\\Contacts\t" + ann, "1\t0\t\\Zoe\\Contacts\t" + zoe}));

    Result printed = Run({"--print", "--duplicates", "skip", ann, zoe});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, kvxtest::kExampleContactsFile);
    // The single byte E9 of the CSV file is C3 A9 here, because the log is printed in UTF-8.
    EXPECT_NE(printed.err.find(" - Adding contact Zo\xC3\xA9 O'Hara"), std::string::npos) << printed.err;

    fs::create_directories(dir_ / "out");
    Result saved = Run({"--duplicates", "skip", "-o", (dir_ / "out").string(), ann, zoe});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(ReadFile(dir_ / "out" / "CONTACTS.XML"), kvxtest::kExampleContactsFile);
}

TEST_F(CardFilesCli, FiveThousandRows) {
    std::string csv = "\"Display Name\",\"Primary Email\",\"Mobile Number\"\r\n";
    for (int i = 0; i < 5000; ++i)
        csv += "\"Person " + std::to_string(i) + "\",p" + std::to_string(i) + "@example.com,\"06 " + std::to_string(i) +
               "\"\r\n";
    Result r = Run({"--print", "--duplicates", "skip", File("many.csv", csv)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t contacts = 0;
    // Stepping one character past a hit keeps the same tag from being found again. The closing
    // bracket in the search text keeps the root tag <contacts> out of the count.
    for (std::size_t at = 0; (at = r.out.find("<contact>", at)) != std::string::npos; ++at)
        ++contacts;
    EXPECT_EQ(contacts, 5000u);
    EXPECT_NE(r.out.find("<phone name=\"Mobile\">06 4999</phone>"), std::string::npos);
    EXPECT_NE(r.err.find("==> 5000 contacts added, 0 overwritten"), std::string::npos) << r.err;
}

// What the contacts file cannot hold is left out, and every contact left out is told of:
// the control characters of a phone's export, an address the code page lacks, a card with
// nothing to name it by.
TEST_F(CardFilesCli, WhatTheContactsFileCannotHoldIsLeftOutAndTold) {
    // The three cards end their lines in three ways: CR CR LF, CR alone and LF alone. The `s`
    // suffix keeps the length of the literal; without it the text would stop at the NUL inside the
    // first name.
    const std::string cards = File("phone.vcf", "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Ann\0Lee\x01\r\r\n"
                                                "TEL;VOICE:01\x02 23\r\r\nEND:VCARD\r\r\n"
                                                "BEGIN:VCARD\rVERSION:3.0\rEMAIL:ann@x.example\rEMAIL:"
                                                "\xE5\x90\x8D\xE7\x84\xA1\xE3\x81\x97@x.jp\rEND:VCARD\r"
                                                "BEGIN:VCARD\nVERSION:3.0\nTEL:1\nEND:VCARD\n"s);
    const std::string rows = File("rows.csv", "Name,E-mail Address\r\nBo\0,bo@x.example\r\n"s);
    Result r = Run({"--print", "--duplicates", "skip", cards, rows});
    // Leaving out an address or a whole card does not make the run a failure.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\0'), std::string::npos);
    EXPECT_EQ(r.out.find('\x01'), std::string::npos);
    // A control character vanishes without a space in its place: Ann, NUL, Lee, 01 gives "AnnLee",
    // while "01 23" keeps the space that was there already.
    EXPECT_NE(r.out.find("<name>AnnLee</name>"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<phone name=\"Home\">01 23</phone>"), std::string::npos) << r.out;
    // The second card has no FN line, so its first address serves as the name.
    EXPECT_NE(r.out.find("<name>ann@x.example</name>"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<name>Bo</name>"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("x.jp"), std::string::npos) << r.out;
    // Characters the code page lacks are written as code points, so the message stays readable in
    // any encoding: the bytes E5 90 8D become <U+540D>.
    EXPECT_NE(r.err.find("The e-mail address <U+540D><U+7121><U+3057>@x.jp of ann@x.example was left out"),
              std::string::npos)
        << r.err;
    // This is the third card, which holds nothing but a telephone number.
    EXPECT_NE(r.err.find("1 item of \"" + cards + "\" has neither a name nor an e-mail address and was left out."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("==> 3 contacts added, 0 overwritten"), std::string::npos) << r.err;
}

// The content decides and not the extension: a .vcf file without a card is refused. Status 3 means
// that no data file could be read.
TEST_F(CardFilesCli, AFileOfNoKnownKindCannotBeRead) {
    const std::string notes = File("notes.vcf", "Shopping list\r\nmilk, bread\r\n");
    Result r = Run({"--print", notes});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("\"" + notes + "\" is not an Outlook data file, a vCard file or a CSV file."),
              std::string::npos)
        << r.err;
    // The semicolons are recognised, so the message can name three separate columns. Both files go
    // into one run, which must report each of them.
    const std::string bank = File("bank.csv", "Date;Amount;Payee\r\n2024-01-01;5;Shop\r\n");
    const std::string empty = File("empty.vcf", "");
    r = Run({"--print", bank, empty});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(
        r.err.find("\"" + bank +
                   "\" has no column of names or e-mail addresses; its columns are \"Date\", \"Amount\", \"Payee\"."),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\"" + empty + "\" is empty."), std::string::npos) << r.err;
}

} // namespace
