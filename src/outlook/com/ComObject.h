// A COM object of ours: it counts its references, deletes itself with the last one and
// answers QueryInterface for IUnknown and the interfaces it names, as Interface.
#pragma once

#include <objbase.h>

#include <atomic>
#include <initializer_list>

namespace outlook::com {

// COM objects are destroyed by their own Release, never through an interface pointer, so
// COM interfaces have no virtual destructor; this class's own destructor is virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <class Interface> class ComObject : public Interface {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

    // QueryInterface for IUnknown and `interfaces`: this object as Interface, with a
    // reference for the caller; E_NOINTERFACE, with *object cleared, for any other.
    HRESULT Answer(REFIID iid, void** object, std::initializer_list<IID> interfaces) {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        bool known = IsEqualIID(iid, IID_IUnknown);
        for (const IID& candidate : interfaces)
            known = known || IsEqualIID(iid, candidate);
        if (!known)
            return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

} // namespace outlook::com
