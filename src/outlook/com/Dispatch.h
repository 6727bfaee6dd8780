// Late-bound calls into Outlook through IDispatch, with the result of every call tested
// and every BSTR and VARIANT freed on every path, failures included.
#pragma once

#include "outlook/com/ComPtr.h"

#include <oaidl.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace outlook::com {

// Raises OutlookError naming the failing call ("MAPIFolder.EntryID") and its HRESULT;
// a description from Outlook, when it gave one, is appended.
[[noreturn]] void RaiseComError(std::string_view call, HRESULT hr, std::u16string_view description = {});
inline void Check(HRESULT hr, std::string_view call) {
    if (FAILED(hr)) {
        RaiseComError(call, hr);
    }
}

class Variant {
public:
    Variant() { VariantInit(&v_); }
    // A VT_BSTR holding a copy of text.
    explicit Variant(std::u16string_view text);
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&v_); }
    VARIANT* Get() { return &v_; }
    const VARIANT& operator*() const { return v_; }

private:
    VARIANT v_;
};

// The members of one of Outlook's interfaces. Each name is resolved to its dispatch id
// on first use and kept: the ids come from Outlook's type library, so every object of
// the interface shares them, and asking once per object would double the calls of a
// folder walk.
class DispatchMembers {
public:
    DispatchMembers(std::string interfaceName, std::initializer_list<const char*> names);
    DispatchMembers(std::string interfaceName, std::vector<std::string> names);

    DISPID Id(IDispatch& object, std::size_t member);
    // "Interface.Member", as failures name the call.
    std::string Describe(std::size_t member) const;

private:
    std::string interface_;
    std::vector<std::string> names_;
    std::vector<std::wstring> wideNames_;
    std::vector<DISPID> ids_;
    std::vector<bool> resolved_;
};

// Calls the member with its arguments (in the order IDispatch wants them: last first)
// and leaves the outcome in result. Raises on any failure.
void Invoke(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags, std::span<VARIANT> arguments,
            Variant& result);

// The call's result as an object; an empty reference when Outlook answered none.
ComPtr<IDispatch> InvokeObject(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags,
                               std::span<VARIANT> arguments = {});
// The same, for a result that must not be none.
ComPtr<IDispatch> InvokeRequiredObject(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags);
std::int32_t InvokeInteger(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags);
std::u16string InvokeText(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags);

} // namespace outlook::com
