// Runs the fake Outlook as the running Outlook of its own process, the way a user's
// Outlook is found by a program that attaches to it.
// Usage: fake_outlook_host DESCRIPTION_FILE READY_EVENT STOP_EVENT [CALL=HRESULT[@NTH][/plain] ...]
// Signals READY_EVENT once registered, serves until STOP_EVENT is set, then leaves. A
// failure rule ending in /plain fails without EXCEPINFO.
#include "FakeOutlookApi.h"

#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Loads a description, installs the failure rules, then publishes one application object in the
// running object table and pumps messages until the stop event is set. After COM starts, errors go
// into status instead of returning, so each later step is skipped but the cleanup at the end still
// runs.
const CLSID kOutlookClass = {0x0006F03A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "fake_outlook_host: %s failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
    return 1;
}

std::wstring Wide(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text)); // event names are ASCII
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: fake_outlook_host DESCRIPTION READY_EVENT STOP_EVENT [CALL=HRESULT[@NTH][/plain] ...]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string description((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's state alone, so this catches a
    // file that did not open.
    if (!file.good() && !file.eof()) {
        std::fprintf(stderr, "fake_outlook_host: cannot read %s\n", argv[1]);
        return 1;
    }
    char error[512] = "";
    if (HRESULT hr = FakeOutlookLoad(description.c_str(), error, sizeof error); FAILED(hr)) {
        std::fprintf(stderr, "fake_outlook_host: %s\n", error);
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        std::string rule = argv[i];
        auto form = FAKE_OUTLOOK_EXCEPINFO;
        // Only a suffix counts: in "Items.GetNext=80010108@2/plain" the slash is at 24, and 24 + 6
        // is the length 30.
        if (const auto slash = rule.rfind("/plain"); slash != std::string::npos && slash + 6 == rule.size()) {
            form = FAKE_OUTLOOK_PLAIN;
            rule.erase(slash);
        }
        const auto equals = rule.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "fake_outlook_host: bad failure rule %s\n", argv[i]);
            return 2;
        }
        // Searching from the equals sign leaves the call name out. For the rule above, nth becomes
        // 2; without an @ it is 0, which means every call.
        const auto at = rule.find('@', equals);
        const long nth = at == std::string::npos ? 0 : std::strtol(rule.c_str() + at + 1, nullptr, 10);
        // Parsed as unsigned because failure codes have the top bit set; parsing stops at the @.
        const auto result = static_cast<HRESULT>(std::strtoul(rule.c_str() + equals + 1, nullptr, 16));
        FakeOutlookFail(rule.substr(0, equals).c_str(), result, nth, form);
    }

    if (HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(hr)) {
        return Fail("CoInitializeEx", hr);
    }
    int status = 0;
    if (HRESULT hr = FakeOutlookRegisterTypeLib(); FAILED(hr)) {
        status = Fail("registering the type library", hr);
    }
    IDispatch* application = nullptr;
    DWORD registration = 0;
    if (status == 0) {
        if (HRESULT hr = FakeOutlookCreateApplication(&application); FAILED(hr)) {
            // A strong registration holds its own reference to the application, so it must be
            // revoked below as well as released here.
            status = Fail("creating the application", hr);
        } else if (hr = RegisterActiveObject(application, kOutlookClass, ACTIVEOBJECT_STRONG, &registration);
                   FAILED(hr)) {
            status = Fail("RegisterActiveObject", hr);
        }
    }
    // The events are opened, not created, so they must exist before this program gets here.
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, Wide(argv[2]).c_str());
    HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, Wide(argv[3]).c_str());
    if (status == 0 && (ready == nullptr || stop == nullptr)) {
        status = Fail("opening the events", HRESULT_FROM_WIN32(GetLastError()));
    }
    if (status == 0) {
        SetEvent(ready);
        // Calls from other processes arrive as window messages of this apartment.
        for (;;) {
            const DWORD woken = MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT);
            // Index 0 is the stop event and 1 means queued input; a failed wait also ends the
            // loop.
            if (woken != WAIT_OBJECT_0 + 1) {
                break;
            }
            MSG message;
            // The queue is emptied each time, since the wait wakes only for new input and not for
            // messages already seen.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
    if (registration != 0) {
        RevokeActiveObject(registration, nullptr);
    }
    if (application != nullptr) {
        application->Release();
    }
    if (ready != nullptr) {
        CloseHandle(ready);
    }
    if (stop != nullptr) {
        CloseHandle(stop);
    }
    // Comes last, once the application has been revoked and released.
    CoUninitialize();
    return status;
}
