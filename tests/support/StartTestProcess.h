// Windows: CreateProcessW for a test's helper program or the program under test.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace kvxtest {

// Under Wine, a start now and then fails with ERROR_INTERNAL_ERROR when the new process
// dies while Wine sets it up (seen about once in ten runs of the whole suite, never in a
// run of one test): that start is tried again, twice at most, and said on standard error.
// Any other failure is the test's.
inline bool StartTestProcess(std::wstring& command, BOOL inherit, STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &process))
            return true;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3)
            return false;
        std::fprintf(stderr, "starting %ls failed as Wine set it up; trying again\n", command.c_str());
        Sleep(100);
    }
}

} // namespace kvxtest
