// The fake Outlook running in a process of its own (fake_outlook_host), registered as the
// running Outlook, for tests that attach to it from this process or from a child.
#pragma once

#include "StartTestProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include <fstream>
#include <string>

namespace kvxtest {

// Starts fake_outlook_host as a child process, waits for it to signal that it is up, and stops it
// when the owning object goes away. Two named events carry the handshake: the host's ready signal
// and the test's stop signal. The store description travels in a temporary file, and counters are
// read back over COM automation through the running object table. Names derive from this process's
// id, so only one instance should live at a time; COM must be initialized on the thread before
// counters are read.
inline const CLSID kOutlookClass = {0x0006F03A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Keeps the trailing separator: "C:\bin\a.exe" gives "C:\bin\". Without a separator, npos + 1
// wraps to 0 and the result is empty.
inline std::wstring Folder(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

inline std::wstring ExecutableFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Folder(std::wstring(path, length));
}

// The hosted Outlook lives for the lifetime of the object.
class HostedOutlook {
public:
    // Failure rules are those of fake_outlook_host: CALL=HRESULT[@NTH][/plain], space-separated.
    explicit HostedOutlook(const char* description, const std::wstring& failures = L"") {
        const std::wstring tag = std::to_wstring(GetCurrentProcessId());
        const std::wstring readyName = L"kvx-fake-outlook-ready-" + tag;
        const std::wstring stopName = L"kvx-fake-outlook-stop-" + tag;
        // Manual-reset and initially unsignalled; both events exist before the host starts, so
        // their names are already there for it.
        ready_ = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        stop_ = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());

        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        descriptionFile_ = std::wstring(temp) + L"kvx-fake-outlook-" + tag + L".store";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the host is launched.
        std::ofstream(descriptionFile_.c_str(), std::ios::binary) << description;

        // The failure rules go last and unquoted, so each space-separated rule arrives as its own
        // argument.
        std::wstring command = L"\"" + ExecutableFolder() + L"fake_outlook_host.exe\" \"" + descriptionFile_ + L"\" " +
                               readyName + L" " + stopName + L" " + failures;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!StartTestProcess(command, FALSE, startup, process_)) {
            ADD_FAILURE() << "cannot start fake_outlook_host: " << GetLastError();
            return;
        }
        // Waiting on the process too ends the wait early if the host dies: that gives
        // WAIT_OBJECT_0 + 1 and fails the check.
        HANDLE waits[] = {ready_, process_.hProcess};
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, 60000);
        EXPECT_EQ(woken, WAIT_OBJECT_0) << "fake_outlook_host did not come up";
    }
    HostedOutlook(const HostedOutlook&) = delete;
    HostedOutlook& operator=(const HostedOutlook&) = delete;
    ~HostedOutlook() {
        SetEvent(stop_);
        // Null when the start failed, since the constructor then returns early and this destructor
        // still runs.
        if (process_.hProcess != nullptr) {
            EXPECT_EQ(WaitForSingleObject(process_.hProcess, 60000), WAIT_OBJECT_0);
            // Starts as a failure, so an exit code that cannot be read does not pass for success.
            DWORD status = 1;
            GetExitCodeProcess(process_.hProcess, &status);
            EXPECT_EQ(status, 0u) << "fake_outlook_host failed";
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        CloseHandle(ready_);
        CloseHandle(stop_);
        DeleteFileW(descriptionFile_.c_str());
    }

    // One of the host's counters, read through the running object as a client would.
    long Counter(const wchar_t* name) {
        IUnknown* running = nullptr;
        if (FAILED(GetActiveObject(kOutlookClass, nullptr, &running))) {
            ADD_FAILURE() << "no running Outlook";
            return -1;
        }
        IDispatch* application = nullptr;
        HRESULT hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&application));
        running->Release();
        EXPECT_EQ(hr, S_OK);
        if (FAILED(hr)) {
            return -1;
        }
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        hr = application->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS none{};
        if (SUCCEEDED(hr)) {
            hr = application->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                     nullptr);
        }
        application->Release();
        EXPECT_EQ(hr, S_OK);
        // A failed lookup or call leaves the variant without a VT_I4, so -1 is returned.
        const long value = V_VT(&result) == VT_I4 ? V_I4(&result) : -1;
        VariantClear(&result);
        return value;
    }

private:
    HANDLE ready_ = nullptr;
    HANDLE stop_ = nullptr;
    std::wstring descriptionFile_;
    PROCESS_INFORMATION process_{};
};

} // namespace kvxtest
