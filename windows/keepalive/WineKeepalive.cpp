// Keeps one Wine process, and with it Wine's desktop process, alive for a whole test
// run. Joining an apartment is what makes Wine start its desktop, so this program does
// that first, then writes the file named on its command line and sleeps until killed.
#include <windows.h>

#include <objbase.h>

#include <cstdio>

int main(int argc, char** argv) {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) {
        std::fprintf(stderr, "CoInitializeEx failed: 0x%08lx\n", static_cast<unsigned long>(hr));
        return 1;
    }
    if (argc > 1) {
        if (FILE* ready = std::fopen(argv[1], "w")) {
            std::fclose(ready);
        }
    }
    Sleep(INFINITE);
    return 0;
}
