// Starts kvx_importer.exe as a user does, sees its window on the welcome page, closes it
// and expects the program to end by itself with status 0.
#pragma once

#include "StartTestProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace kvxtest {

struct FoundWindow {
    DWORD Process;
    HWND Window = nullptr;
};

inline BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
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

inline void ExpectWelcomePage(const std::wstring& program) {
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(kvxtest::StartTestProcess(command, FALSE, startup, process)) << GetLastError();
    FoundWindow found{process.dwProcessId};
    // The window exists a moment before it is shown.
    for (int i = 0; i < 300 && (found.Window == nullptr || !IsWindowVisible(found.Window)); ++i) {
        Sleep(100);
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&found));
    }
    // Page 0: the welcome text shows.
    bool welcome = false;
    if (found.Window != nullptr) {
        for (HWND child = GetWindow(found.Window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[128] = {};
            GetWindowTextW(child, text, 128);
            if (std::wstring(text) == L"Welcome to the contacts import wizard.")
                welcome = IsWindowVisible(child) != FALSE;
        }
        PostMessageW(found.Window, WM_CLOSE, 0, 0);
    }
    EXPECT_NE(found.Window, nullptr) << "the wizard showed no window";
    EXPECT_TRUE(welcome) << "the wizard is not on its welcome page";
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        EXPECT_EQ(code, 0u);
    } else {
        ADD_FAILURE() << "the wizard did not end when its window closed";
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace kvxtest
