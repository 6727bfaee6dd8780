// COM references live in the toolchain's WRL ComPtr, which releases each reference it
// holds as soon as its holder lets go, so an interface goes back to Outlook at once.
// Adopt covers what it spells awkwardly: taking over a reference the caller already owns.
#pragma once

#include <wrl/client.h>

namespace outlook::com {

using Microsoft::WRL::ComPtr;

// Not ComPtr::Attach: mingw-w64's Attach adds a reference of its own, so the one being
// handed over would never be released.
template <class T> ComPtr<T> Adopt(T* p) {
    ComPtr<T> r;
    *r.GetAddressOf() = p;
    return r;
}

} // namespace outlook::com
