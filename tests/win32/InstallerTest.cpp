// The installer as a user runs it: a silent install, the installed wizard started, the
// silent uninstall registered for the user, and nothing left behind.
#include "WelcomePage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace {

// Runs one installer through its whole life on the real machine: silent install, checks on files,
// Start-menu link, registry values and version information, a start of the wizard, then silent
// uninstall. The small helpers query Windows and report absence as false, an empty string or a
// bracketed text, so the single test at the end decides what counts as a failure. The order
// matters: the uninstall command is read from the registry entry that the install step wrote, and
// the last checks look for the same folder, link and key as the first.
const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\kvx_importer";

// True for a directory as well as for a file, which lets the test use it on the installation
// folder too.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs a command line and waits for its end; the exit status, or -1 when it did not end.
long RunCommand(std::wstring command, DWORD milliseconds) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The command is taken by value because CreateProcessW needs a writable buffer for its command
    // line.
    if (!kvxtest::StartTestProcess(command, FALSE, startup, process)) {
        ADD_FAILURE() << "cannot start the command: " << GetLastError();
        return -1;
    }
    // Stays at this value when the wait times out, which the return below turns into -1; a program
    // that exits with 3 gives 3.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == STILL_ACTIVE ? -1 : static_cast<long>(code);
}

std::wstring StartMenuLink() {
    PWSTR programs = nullptr;
    std::wstring link;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &programs))) {
        link = std::wstring(programs) + L"\\kvx_importer.lnk";
    }
    // Freed on the failure path too; CoTaskMemFree accepts null.
    CoTaskMemFree(programs);
    return link;
}

bool ReadUninstallValue(const wchar_t* name, std::wstring& value) {
    wchar_t data[1024] = {};
    // The size is in bytes, not characters. A string that does not fit in the 1024 characters
    // makes the call fail, so the value is reported as unreadable rather than cut.
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return false;
    }
    value = data;
    return true;
}

bool UninstallKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// One entry of a program's version information, in the French / Windows-1252 table.
std::wstring VersionText(const std::wstring& program, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) {
        return L"(no version information)";
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(program.c_str(), 0, size, data.data())) {
        return L"(unreadable version information)";
    }
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040C04E4\\") + name;
    if (!VerQueryValueW(data.data(), path.c_str(), &value, &length) || length == 0) {
        return L"(missing)";
    }
    // The pointer leads into data, so the text is copied into the returned string before that
    // buffer goes.
    return static_cast<const wchar_t*>(value);
}

TEST(Installer, InstallsSilentlyStartsTheWizardAndUninstallsWithoutTrace) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    // The process id keeps runs that overlap apart: process 4242 installs into
    // kvx-installer-test-4242\kvx_importer below the temporary folder.
    const std::wstring area = std::wstring(temp) + L"kvx-installer-test-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring folder = area + L"\\kvx_importer";
    const std::wstring link = StartMenuLink();
    // An empty path would make the final check that the link is gone pass without testing
    // anything.
    ASSERT_FALSE(link.empty());

    // /D must come last and unquoted, spaces and all.
    ASSERT_EQ(RunCommand(L"\"" KVX_INSTALLER_EXE L"\" /S /D=" + folder, 120000), 0) << "the installer failed";

    std::vector<std::wstring> files = {L"kvx_importer.exe", L"kvx-import.exe", L"uninstall.exe"};
#ifdef KVX_INSTALLER_HAS_PSTREAD
    files.push_back(L"kvx-pstread.exe"); // beside the programs that start it
#endif
    for (const std::wstring& file : files) {
        EXPECT_TRUE(Exists(folder + L"\\" + file)) << "not installed: " << std::string(file.begin(), file.end());
    }
    EXPECT_TRUE(Exists(link)) << "no Start-menu entry";
    std::wstring uninstall;
    // Stops the test here on failure, since this string is the command run later to uninstall.
    ASSERT_TRUE(ReadUninstallValue(L"UninstallString", uninstall)) << "no uninstaller registered";
    EXPECT_EQ(uninstall, L"\"" + folder + L"\\uninstall.exe\"");
    std::wstring version;
    EXPECT_TRUE(ReadUninstallValue(L"DisplayVersion", version));
    EXPECT_EQ(version, KVX_VERSION);

    struct Program {
        const wchar_t* file;
        const wchar_t* name;
        const wchar_t* description;
    };
    for (const Program& program :
         {Program{L"kvx_importer.exe", L"kvx_importer", L"Import your Outlook contacts in Velmora."},
          Program{L"kvx-import.exe", L"kvx-import",
                  L"Import your Outlook contacts in Velmora, from the command line."}}) {
        const std::wstring path = folder + L"\\" + program.file;
        EXPECT_EQ(VersionText(path, L"FileVersion"), KVX_VERSION L".0");
        EXPECT_EQ(VersionText(path, L"ProductVersion"), KVX_VERSION L".0");
        EXPECT_EQ(VersionText(path, L"ProductName"), L"kvx_importer");
        EXPECT_EQ(VersionText(path, L"InternalName"), program.name);
        EXPECT_EQ(VersionText(path, L"FileDescription"), program.description);
        // With index -1 and no output arrays, the call returns the number of icons in the program.
        EXPECT_EQ(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1u) << "no program icon";
    }

    kvxtest::ExpectWelcomePage(folder + L"\\kvx_importer.exe");

    // The registered uninstaller copies itself away and returns at once; the files go
    // when that copy has run.
    EXPECT_EQ(RunCommand(uninstall + L" /S", 60000), 0);
    // Polls for up to 600 times 100 ms, about a minute, and stops as soon as the folder is gone.
    for (int i = 0; i < 600 && Exists(folder); ++i) {
        Sleep(100);
    }
    EXPECT_FALSE(Exists(folder)) << "the installation folder is still there";
    EXPECT_FALSE(Exists(link)) << "the Start-menu entry is still there";
    EXPECT_FALSE(UninstallKeyExists()) << "the uninstaller is still registered";
    // Removes only an empty directory, so anything left inside keeps the area in place.
    RemoveDirectoryW(area.c_str());
}

} // namespace
