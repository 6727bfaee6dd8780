/*
 * Turns late-bound member calls into typed C++ results or an OutlookError. A call goes through
 * Invoke, which takes the member's dispatch id from DispatchMembers, makes the IDispatch call and
 * raises on a failing HRESULT. InvokeObject, InvokeInteger and InvokeText build on it, converting
 * the VARIANT it leaves in a local Variant, whose destructor frees it even when the conversion
 * raises. DispatchMembers is changed by calls, since it caches ids as they are first asked for.
 */
#include "outlook/com/Dispatch.h"

#include "outlook/CodePage.h"
#include "outlook/ObjectModel.h"

#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace outlook::com {

namespace {

// A null BSTR stands for an empty string, so it gives an empty view. The length comes from the
// BSTR's own prefix, which keeps embedded nulls. The view borrows the memory and must not outlive
// the BSTR.
std::u16string_view View(const BSTR text) {
    if (text == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char16_t*>(text), SysStringLen(text)};
}

// EXCEPINFO owns three BSTRs that the callee may fill in on failure.
struct ExceptionInfo : EXCEPINFO {
    ExceptionInfo() : EXCEPINFO{} {}
    ExceptionInfo(const ExceptionInfo&) = delete;
    ExceptionInfo& operator=(const ExceptionInfo&) = delete;
    // SysFreeString ignores null, so fields the callee left unset need no test.
    ~ExceptionInfo() {
        SysFreeString(bstrSource);
        SysFreeString(bstrDescription);
        SysFreeString(bstrHelpFile);
    }
};

} // namespace

void RaiseComError(std::string_view call, HRESULT hr, std::u16string_view description) {
    // "0x", eight hex digits and the terminator take 11 bytes, as in "0x80020009".
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    std::string message = "Outlook call ";
    message.append(call).append(" failed (").append(code).append(")");
    if (!description.empty()) {
        message.append(": ").append(ToSystemCodePage(description));
    }
    throw OutlookError(message, static_cast<std::int32_t>(hr));
}

Variant::Variant(std::u16string_view text) {
    // If the allocation below fails, the destructor does not run for this half-built object;
    // nothing is lost, as the variant is still empty.
    VariantInit(&v_);
    BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
    if (b == nullptr) {
        throw std::bad_alloc();
    }
    V_VT(&v_) = VT_BSTR;
    V_BSTR(&v_) = b;
}

DispatchMembers::DispatchMembers(std::string interfaceName, std::initializer_list<const char*> names)
    : DispatchMembers(std::move(interfaceName), std::vector<std::string>(names.begin(), names.end())) {}

// ids_ and resolved_ take their sizes from names_, which works because names_ is declared before
// them in the class.
DispatchMembers::DispatchMembers(std::string interfaceName, std::vector<std::string> names)
    : interface_(std::move(interfaceName)), names_(std::move(names)), ids_(names_.size(), DISPID_UNKNOWN),
      resolved_(names_.size(), false) {
    for (const std::string& name : names_) {
        wideNames_.emplace_back(name.begin(), name.end()); // the names are ASCII
    }
}

// The member is an index into the name list given at construction and is not range-checked. A
// failed lookup raises before resolved_ is set, so the next call asks again.
DISPID DispatchMembers::Id(IDispatch& object, std::size_t member) {
    if (!resolved_[member]) {
        LPOLESTR name = wideNames_[member].data();
        DISPID id = DISPID_UNKNOWN;
        Check(object.GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), Describe(member));
        ids_[member] = id;
        resolved_[member] = true;
    }
    return ids_[member];
}

std::string DispatchMembers::Describe(std::size_t member) const {
    return interface_ + "." + names_[member];
}

void Invoke(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags, std::span<VARIANT> arguments,
            Variant& result) {
    const DISPID id = members.Id(object, member);
    DISPPARAMS parameters{};
    parameters.rgvarg = arguments.data();
    parameters.cArgs = static_cast<UINT>(arguments.size());
    ExceptionInfo exception;
    UINT argumentError = 0;
    const HRESULT hr =
        object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result.Get(), &exception, &argumentError);
    if (hr == DISP_E_EXCEPTION) {
        // A callee may postpone filling in the exception; the description and scode can be read
        // only after this callback has run.
        if (exception.pfnDeferredFillIn != nullptr) {
            exception.pfnDeferredFillIn(&exception);
        }
        // Outlook's own error code travels in the exception; the call's result only says
        // that there is one.
        RaiseComError(members.Describe(member), FAILED(exception.scode) ? exception.scode : hr,
                      View(exception.bstrDescription));
    }
    Check(hr, members.Describe(member));
}

// Empty and null variants, and null pointers inside object variants, give an empty reference; a
// non-object type raises a type mismatch.
ComPtr<IDispatch> InvokeObject(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags,
                               std::span<VARIANT> arguments) {
    Variant result;
    Invoke(object, members, member, flags, arguments, result);
    const VARIANT& v = *result;
    ComPtr<IDispatch> answer;
    switch (V_VT(&v)) {
    case VT_EMPTY:
    case VT_NULL:
        return answer;
    case VT_DISPATCH:
        if (V_DISPATCH(&v) != nullptr) {
            // The variant releases its own reference when result is destroyed, so the returned
            // pointer needs a second one, which Adopt then takes over without adding another.
            V_DISPATCH(&v)->AddRef();
            answer = Adopt<IDispatch>(V_DISPATCH(&v));
        }
        return answer;
    case VT_UNKNOWN:
        if (V_UNKNOWN(&v) != nullptr) {
            Check(V_UNKNOWN(&v)->QueryInterface(IID_IDispatch, &answer), members.Describe(member));
        }
        return answer;
    default:
        RaiseComError(members.Describe(member), DISP_E_TYPEMISMATCH);
    }
}

// Turns the empty reference InvokeObject may return into an E_POINTER failure, so callers can use
// the answer untested.
ComPtr<IDispatch> InvokeRequiredObject(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags) {
    ComPtr<IDispatch> answer = InvokeObject(object, members, member, flags);
    if (!answer) {
        RaiseComError(members.Describe(member), E_POINTER);
    }
    return answer;
}

std::int32_t InvokeInteger(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags) {
    Variant result;
    Invoke(object, members, member, flags, {}, result);
    // Converts in place, so a 16-bit integer or the text "12" is accepted too; an empty variant
    // becomes 0.
    Check(VariantChangeType(result.Get(), result.Get(), 0, VT_I4), members.Describe(member));
    return V_I4(result.Get());
}

std::u16string InvokeText(IDispatch& object, DispatchMembers& members, std::size_t member, WORD flags) {
    Variant result;
    Invoke(object, members, member, flags, {}, result);
    if (V_VT(result.Get()) != VT_BSTR) {
        Check(VariantChangeType(result.Get(), result.Get(), 0, VT_BSTR), members.Describe(member));
    }
    // The text is copied here because result frees its BSTR on return.
    return std::u16string(View(V_BSTR(result.Get())));
}

} // namespace outlook::com
