// kvx_importer.exe as a program: it starts on the welcome page and ends when its window closes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

struct FoundWindow {
    DWORD Process;
    HWND Window = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<FoundWindow*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    if (process == found->Process && std::wstring(title) == L"Outlook To Velmora contacts importer") {
        found->Window = window;
        return FALSE;
    }
    return TRUE;
}

TEST(Program, StartsOnTheWelcomePageAndEndsWithItsWindow) {
    std::wstring command = L"\"" KVX_IMPORTER_EXE L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    FoundWindow found{process.dwProcessId};
    // The window exists a moment before it is shown.
    for (int i = 0; i < 300 && (found.Window == nullptr || !IsWindowVisible(found.Window)); ++i) {
        Sleep(100);
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&found));
    }
    ASSERT_NE(found.Window, nullptr) << "no main window";
    EXPECT_TRUE(IsWindowVisible(found.Window));
    // Page 0: the welcome text shows, the header band does not.
    bool welcome = false;
    for (HWND child = GetWindow(found.Window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[128] = {};
        GetWindowTextW(child, text, 128);
        if (std::wstring(text) == L"Welcome to the contacts import wizard.")
            welcome = IsWindowVisible(child) != FALSE;
    }
    EXPECT_TRUE(welcome);
    PostMessageW(found.Window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace
