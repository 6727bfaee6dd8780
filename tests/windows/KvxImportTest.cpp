// kvx-import.exe run as a user runs it, against the fake Outlook registered as the
// running Outlook of another process.
#include "HostedOutlook.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the native in-memory Outlook gave for a case: the document, without the log that
// the reference file appends.
std::string ExpectedXml(const char* caseName) {
    const std::string reference = ReadFile(std::string(KVX_DIFFERENTIAL_EXPECTED) + "/" + caseName + ".xml");
    const auto log = reference.find("-- log --\n");
    EXPECT_NE(log, std::string::npos) << caseName;
    return reference.substr(0, log);
}

// The reference run's closing count ("==> N contacts added, M overwritten").
std::string ExpectedSummary(const char* caseName) {
    const std::string reference = ReadFile(std::string(KVX_DIFFERENTIAL_EXPECTED) + "/" + caseName + ".xml");
    const auto start = reference.find("==> ");
    EXPECT_NE(start, std::string::npos) << caseName;
    return start == std::string::npos ? "==> " : reference.substr(start, reference.find('\n', start) - start);
}

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

struct Outcome {
    DWORD Status = 0xFFFFFFFF;
    std::string Out;
    std::string Err;
};

// Runs a program of the build with the arguments, its input empty and its outputs caught
// in files.
Outcome RunProgram(const wchar_t* program, const std::wstring& arguments) {
    // A file of its own for each run: a Wine process that a run starts (its desktop, say)
    // may hold the inherited handles for a while after the run.
    static int serial = 0;
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
    const std::wstring outFile = TempFolder() + L"kvx-import-out-" + tag;
    const std::wstring errFile = TempFolder() + L"kvx-import-err-" + tag;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE in =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_NE(err, INVALID_HANDLE_VALUE) << GetLastError();

    Outcome outcome;
    std::wstring command = L"\"" + kvxtest::ExecutableFolder() + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    if (kvxtest::StartTestProcess(command, TRUE, startup, process)) {
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0) << "the program did not end";
        GetExitCodeProcess(process.hProcess, &outcome.Status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        ADD_FAILURE() << "cannot start the program: " << GetLastError();
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    outcome.Out = ReadFile(outFile);
    outcome.Err = ReadFile(errFile);
    DeleteFileW(outFile.c_str());
    DeleteFileW(errFile.c_str());
    return outcome;
}

Outcome RunKvxImport(const std::wstring& arguments) {
    return RunProgram(L"kvx-import.exe", arguments);
}

// The command-line counterparts of the differential cases.
const struct {
    const char* Case;
    const wchar_t* Arguments;
} kOptionCases[] = {
    {"plain", L"--print --skip-without-email --duplicates overwrite"},
    {"no-email-contacts-and-addresses-as-names", L"--print --use-email-as-name --duplicates overwrite"},
    {"duplicates-kept", L"--print --duplicates skip"},
};

class KvxImportTest : public ::testing::Test {
protected:
    static std::string Description() { return ReadFile(std::string(KVX_DIFFERENTIAL_DESCRIPTION)); }
};

TEST_F(KvxImportTest, PrintGivesTheBytesOfTheInMemoryImportForEachChoice) {
    const std::string description = Description();
    kvxtest::HostedOutlook outlook(description.c_str());
    for (const auto& c : kOptionCases) {
        SCOPED_TRACE(c.Case);
        const Outcome run = RunKvxImport(c.Arguments);
        EXPECT_EQ(run.Status, 0u) << run.Err;
        EXPECT_EQ(run.Out, ExpectedXml(c.Case));
        // With --print the log moves to standard error.
        EXPECT_NE(run.Err.find("Folder \\Contacts\\Family :"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(ExpectedSummary(c.Case)), std::string::npos) << run.Err;
    }
}

TEST_F(KvxImportTest, SavesTheSameBytesIntoTheOutputFolder) {
    const std::string description = Description();
    kvxtest::HostedOutlook outlook(description.c_str());
    kvxtest::TempFolder temp;
    const std::wstring folder = temp.Path().wstring();
    const std::wstring saved = folder + L"\\CONTACTS.XML";

    const Outcome run = RunKvxImport(L"--skip-without-email --duplicates overwrite -o \"" + folder + L"\"");
    EXPECT_EQ(run.Status, 0u) << run.Err;
    EXPECT_EQ(ReadFile(saved), ExpectedXml("plain"));

    // An existing file is kept unless --force: NUL as input is no console to ask on.
    const Outcome again = RunKvxImport(L"--duplicates overwrite -o \"" + folder + L"\"");
    EXPECT_EQ(again.Status, 4u);
    EXPECT_NE(again.Err.find("--force"), std::string::npos) << again.Err;
    EXPECT_EQ(ReadFile(saved), ExpectedXml("plain"));
}

TEST_F(KvxImportTest, ListsTheContactFoldersOfTheRunningOutlook) {
    const std::string description = Description();
    kvxtest::HostedOutlook outlook(description.c_str());
    const Outcome run = RunKvxImport(L"--list-folders");
    EXPECT_EQ(run.Status, 0u) << run.Err;
    // The tree as the wizard builds it (a folder's path starts again after a folder without
    // subfolders), each with the store it belongs to, since a live Outlook has no data
    // files to name; standard output is in text mode, as for any Windows console program.
    EXPECT_EQ(run.Out, "0\t0\t\\Contacts\tPersonal Folders\r\n"
                       "1\t1\t\\Contacts\\Family\tPersonal Folders\r\n"
                       "2\t1\t\\Empty contacts\tPersonal Folders\r\n"
                       "3\t0\t\\Archive\tArchive\r\n"
                       "4\t0\t\\Old\tArchive\r\n");
}

TEST_F(KvxImportTest, SelectsAFolderWhoseNameIsOutsideAscii) {
    // The path arrives as the command line's UTF-16; the folder's name comes from Outlook as UTF-16.
    kvxtest::HostedOutlook outlook(R"store(
store "Personal Folders"
  folder "Família" IPF.Contact
    contact
      FullName "Ana Lima"
      Email1Address "ana@example.com"
  folder "Work" IPF.Contact
    contact
      FullName "Bob Stone"
      Email1Address "bob@example.com"
)store");
    const Outcome run = RunKvxImport(L"--print --duplicates cancel -f \"\\Personal Folders\\Fam\u00EDlia\"");
    EXPECT_EQ(run.Status, 0u) << run.Err;
    EXPECT_NE(run.Out.find("Ana Lima"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("Bob Stone"), std::string::npos) << run.Out;
}

TEST(KvxImportWithoutOutlookTest, ReportsThatOutlookCannotBeReached) {
    const Outcome run = RunKvxImport(L"--print");
    EXPECT_EQ(run.Status, 3u);
    EXPECT_NE(run.Err.find("Cannot access the Outlook Contacts Folders."), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
}

// Data files need no Outlook: the stores of the differential description, written as
// files by kvx-pstwrite.exe, give the bytes that the native import gives for the same
// stores in memory. No Outlook is registered while this runs.
TEST(KvxImportDataFileTest, DataFilesGiveTheBytesOfTheInMemoryImport) {
    kvxtest::TempFolder temp;
    const std::wstring folder = temp.Path().wstring();
    const std::wstring first = folder + L"\\Outlook.pst", second = folder + L"\\Outlook-2.pst";
    const Outcome written =
        RunProgram(L"kvx-pstwrite.exe", L"\"" KVX_DIFFERENTIAL_DESCRIPTION_W L"\" \"" + first + L"\"");
    ASSERT_EQ(written.Status, 0u) << written.Err;
    const std::wstring files = L" \"" + first + L"\" \"" + second + L"\"";
    for (const auto& c : kOptionCases) {
        SCOPED_TRACE(c.Case);
        const Outcome run = RunKvxImport(c.Arguments + files);
        EXPECT_EQ(run.Status, 0u) << run.Err;
        EXPECT_EQ(run.Out, ExpectedXml(c.Case));
        EXPECT_NE(run.Err.find(ExpectedSummary(c.Case)), std::string::npos) << run.Err;
    }

    // --list-folders names each folder's file; -f FILE:PATH picks by it.
    const Outcome listed = RunKvxImport(L"--list-folders" + files);
    EXPECT_EQ(listed.Status, 0u) << listed.Err;
    EXPECT_NE(listed.Out.find("\\Contacts\\Family\t"), std::string::npos) << listed.Out;
    EXPECT_NE(listed.Out.find("Outlook-2.pst"), std::string::npos) << listed.Out;

    // A file that cannot be read is named with the reason and left out; the others count.
    const Outcome mixed = RunKvxImport(L"--print --duplicates overwrite \"" + folder + L"\\missing.pst\"" + files);
    EXPECT_EQ(mixed.Status, 0u) << mixed.Err;
    EXPECT_NE(mixed.Err.find("missing.pst"), std::string::npos) << mixed.Err;
    EXPECT_FALSE(mixed.Out.empty());
    // With none readable, nothing is written and the status says the source was unreadable.
    const Outcome none = RunKvxImport(L"--print \"" + folder + L"\\missing.pst\"");
    EXPECT_EQ(none.Status, 3u);
    EXPECT_NE(none.Err.find("missing.pst"), std::string::npos) << none.Err;
    EXPECT_EQ(none.Out, "");
}

// A vCard file and an output folder whose names no ANSI code page holds: the command
// line reaches the program wide, and the names open as they are.
TEST(KvxImportDataFileTest, NamesOutsideTheAnsiCodePage) {
    kvxtest::TempFolder temp;
    const std::wstring name = L"Контакты-Επαφές-連絡先";
    const std::wstring card = temp.Path().wstring() + L"\\" + name + L".vcf";
    const std::wstring output = temp.Path().wstring() + L"\\" + name;
    ASSERT_TRUE(CreateDirectoryW(output.c_str(), nullptr));
    std::ofstream(card.c_str(), std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Lima\r\nEMAIL:ana@example.com\r\nEND:VCARD\r\n";

    const Outcome listed = RunKvxImport(L"--list-folders \"" + card + L"\"");
    EXPECT_EQ(listed.Status, 0u) << listed.Err;
    const Outcome run = RunKvxImport(L"--duplicates cancel -o \"" + output + L"\" \"" + card + L"\"");
    EXPECT_EQ(run.Status, 0u) << run.Err;
    EXPECT_NE(ReadFile(output + L"\\CONTACTS.XML").find("<name>Ana Lima</name>"), std::string::npos);
}

} // namespace
