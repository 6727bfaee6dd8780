#include "outlook/com/ComOutlookApplication.h"

#include "outlook/com/ComObject.h"
#include "outlook/com/ComPtr.h"
#include "outlook/com/Dispatch.h"
#include "outlook/com/OutlookGuids.h"

#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>

#include <array>
#include <atomic>

namespace outlook::com {

namespace {

// One set of dispatch ids per interface, shared by every object of a connection and
// kept alive by them, so that a namespace held past the disconnect still works.
struct Interfaces {
    enum { Session };
    DispatchMembers application{"_Application", {"Session"}};
    enum { NameSpaceFolders, GetFolderFromID };
    DispatchMembers nameSpace{"NameSpace", {"Folders", "GetFolderFromID"}};
    enum { FoldersGetFirst, FoldersGetNext, FoldersCount };
    DispatchMembers folders{"Folders", {"GetFirst", "GetNext", "Count"}};
    enum { DefaultItemType, EntryID, StoreID, Name, Folders, Items };
    DispatchMembers folder{"MAPIFolder", {"DefaultItemType", "EntryID", "StoreID", "Name", "Folders", "Items"}};
    enum { ItemsGetFirst, ItemsGetNext, ItemsCount };
    DispatchMembers items{"Items", {"GetFirst", "GetNext", "Count"}};
    DispatchMembers contact{"_ContactItem", ContactPropertyNames()};

    static std::vector<std::string> ContactPropertyNames() {
        std::vector<std::string> names;
        for (int i = 0; i < kContactPropertyCount; ++i) {
            names.emplace_back(ContactPropertyName(static_cast<ContactProperty>(i)));
        }
        return names;
    }
};
using InterfacesPtr = std::shared_ptr<Interfaces>;

class ComContactItem : public ContactItem {
public:
    ComContactItem(InterfacesPtr interfaces, ComPtr<IDispatch> contact)
        : interfaces_(std::move(interfaces)), contact_(std::move(contact)) {}
    std::u16string Get(ContactProperty property) override {
        return InvokeText(*contact_.Get(), interfaces_->contact, static_cast<std::size_t>(property),
                          DISPATCH_PROPERTYGET);
    }

private:
    InterfacesPtr interfaces_;
    ComPtr<IDispatch> contact_;
};

class ComItem : public OutlookItem {
public:
    ComItem(InterfacesPtr interfaces, ComPtr<IDispatch> item)
        : interfaces_(std::move(interfaces)), item_(std::move(item)) {}
    std::unique_ptr<ContactItem> QueryContact() override {
        ComPtr<IDispatch> contact;
        const HRESULT hr = item_->QueryInterface(IID_OutlookContactItem, &contact);
        if (hr == E_NOINTERFACE) {
            return nullptr; // a distribution list, a note, ...
        }
        Check(hr, "Item.QueryInterface(_ContactItem)");
        if (!contact) {
            RaiseComError("Item.QueryInterface(_ContactItem)", E_POINTER);
        }
        return std::make_unique<ComContactItem>(interfaces_, std::move(contact));
    }

private:
    InterfacesPtr interfaces_;
    ComPtr<IDispatch> item_;
};

class ComItems : public OutlookItems {
public:
    ComItems(InterfacesPtr interfaces, ComPtr<IDispatch> items)
        : interfaces_(std::move(interfaces)), items_(std::move(items)) {}
    std::unique_ptr<OutlookItem> GetFirst() override { return Next(Interfaces::ItemsGetFirst); }
    std::unique_ptr<OutlookItem> GetNext() override { return Next(Interfaces::ItemsGetNext); }
    // Only progress reports ask, and a report without a total is no reason to stop.
    std::int32_t Count() override {
        try {
            return InvokeInteger(*items_.Get(), interfaces_->items, Interfaces::ItemsCount, DISPATCH_PROPERTYGET);
        } catch (const OutlookError&) {
            return -1;
        }
    }

private:
    std::unique_ptr<OutlookItem> Next(std::size_t member) {
        ComPtr<IDispatch> item = InvokeObject(*items_.Get(), interfaces_->items, member, DISPATCH_METHOD);
        if (!item) {
            return nullptr;
        }
        return std::make_unique<ComItem>(interfaces_, std::move(item));
    }

    InterfacesPtr interfaces_;
    ComPtr<IDispatch> items_;
};

class ComFolder : public MAPIFolder {
public:
    ComFolder(InterfacesPtr interfaces, ComPtr<IDispatch> folder)
        : interfaces_(std::move(interfaces)), folder_(std::move(folder)) {}
    std::int32_t DefaultItemType() override {
        return InvokeInteger(*folder_.Get(), interfaces_->folder, Interfaces::DefaultItemType, DISPATCH_PROPERTYGET);
    }
    std::u16string EntryID() override { return Text(Interfaces::EntryID); }
    std::u16string StoreID() override { return Text(Interfaces::StoreID); }
    std::u16string Name() override { return Text(Interfaces::Name); }
    std::unique_ptr<OutlookFolders> Folders() override;
    std::unique_ptr<OutlookItems> Items() override {
        return std::make_unique<ComItems>(interfaces_, InvokeRequiredObject(*folder_.Get(), interfaces_->folder,
                                                                            Interfaces::Items, DISPATCH_PROPERTYGET));
    }

private:
    std::u16string Text(std::size_t member) {
        return InvokeText(*folder_.Get(), interfaces_->folder, member, DISPATCH_PROPERTYGET);
    }

    InterfacesPtr interfaces_;
    ComPtr<IDispatch> folder_;
};

class ComFolders : public OutlookFolders {
public:
    ComFolders(InterfacesPtr interfaces, ComPtr<IDispatch> folders)
        : interfaces_(std::move(interfaces)), folders_(std::move(folders)) {}
    std::unique_ptr<MAPIFolder> GetFirst() override { return Next(Interfaces::FoldersGetFirst); }
    std::unique_ptr<MAPIFolder> GetNext() override { return Next(Interfaces::FoldersGetNext); }
    std::int32_t Count() override {
        return InvokeInteger(*folders_.Get(), interfaces_->folders, Interfaces::FoldersCount, DISPATCH_PROPERTYGET);
    }

private:
    std::unique_ptr<MAPIFolder> Next(std::size_t member) {
        ComPtr<IDispatch> folder = InvokeObject(*folders_.Get(), interfaces_->folders, member, DISPATCH_METHOD);
        if (!folder) {
            return nullptr;
        }
        return std::make_unique<ComFolder>(interfaces_, std::move(folder));
    }

    InterfacesPtr interfaces_;
    ComPtr<IDispatch> folders_;
};

std::unique_ptr<OutlookFolders> ComFolder::Folders() {
    return std::make_unique<ComFolders>(interfaces_, InvokeRequiredObject(*folder_.Get(), interfaces_->folder,
                                                                          Interfaces::Folders, DISPATCH_PROPERTYGET));
}

class ComNameSpace : public NameSpace {
public:
    ComNameSpace(InterfacesPtr interfaces, ComPtr<IDispatch> nameSpace)
        : interfaces_(std::move(interfaces)), nameSpace_(std::move(nameSpace)) {}
    std::unique_ptr<OutlookFolders> Folders() override {
        return std::make_unique<ComFolders>(interfaces_,
                                            InvokeRequiredObject(*nameSpace_.Get(), interfaces_->nameSpace,
                                                                 Interfaces::NameSpaceFolders, DISPATCH_PROPERTYGET));
    }
    std::unique_ptr<MAPIFolder> GetFolderFromID(const std::u16string& entryId, const std::u16string& storeId) override {
        // IDispatch takes the arguments last first. The store id goes as a variant
        // holding text, which is how Outlook declares that parameter.
        std::array<Variant, 2> arguments{Variant(storeId), Variant(entryId)};
        std::array<VARIANT, 2> raw{*arguments[0], *arguments[1]};
        ComPtr<IDispatch> folder =
            InvokeObject(*nameSpace_.Get(), interfaces_->nameSpace, Interfaces::GetFolderFromID, DISPATCH_METHOD, raw);
        if (!folder) {
            return nullptr;
        }
        return std::make_unique<ComFolder>(interfaces_, std::move(folder));
    }

private:
    InterfacesPtr interfaces_;
    ComPtr<IDispatch> nameSpace_;
};

// COM objects are destroyed by their own Release, never through a base pointer, so COM
// interfaces have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The subscription to the application's events: required by the connection, though no
// event is handled, so every call is answered and ignored.
class EventSink final : public ComObject<IDispatch> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid, object, {IID_IDispatch, IID_OutlookApplicationEvents});
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return S_OK;
    }

private:
    ~EventSink() override = default;
};

#pragma GCC diagnostic pop

class ComApplication : public OutlookApplication {
public:
    ~ComApplication() override {
        try {
            Disconnect();
        } catch (...) {
            // A failed unsubscribe at destruction has no one left to tell.
        }
    }

    void Connect() override {
        if (application_) {
            return;
        }
        ComPtr<IUnknown> running;
        ComPtr<IDispatch> application;
        if (SUCCEEDED(GetActiveObject(CLSID_OutlookApplication, nullptr, &running)) && running) {
            Check(running->QueryInterface(IID_OutlookApplication, &application),
                  "Application.QueryInterface(_Application)");
        } else {
            Check(CoCreateInstance(CLSID_OutlookApplication, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                   IID_OutlookApplication, &application),
                  "CoCreateInstance(Outlook.Application)");
        }
        if (!application) {
            RaiseComError("CoCreateInstance(Outlook.Application)", E_POINTER);
        }
        Subscribe(*application.Get());
        interfaces_ = std::make_shared<Interfaces>();
        application_ = std::move(application);
    }

    bool Connected() const override { return static_cast<bool>(application_); }

    std::shared_ptr<NameSpace> Session() override {
        if (!application_) {
            throw OutlookError("Outlook is not connected.", hresult::E_FAIL_);
        }
        return std::make_shared<ComNameSpace>(interfaces_,
                                              InvokeRequiredObject(*application_.Get(), interfaces_->application,
                                                                   Interfaces::Session, DISPATCH_PROPERTYGET));
    }

    // Never calls Quit: an Outlook we attached to stays as the user left it. The
    // connection is dropped even when ending the subscription fails; that failure is
    // still reported, for the caller to ignore.
    void Disconnect() override {
        if (!application_) {
            return;
        }
        HRESULT unsubscribed = S_OK;
        if (events_) {
            unsubscribed = events_->Unadvise(cookie_);
            events_.Reset();
            cookie_ = 0;
        }
        application_.Reset();
        interfaces_.reset();
        Check(unsubscribed, "ApplicationEvents.Unadvise");
    }

private:
    // Failing to subscribe is not a failure to connect: no event is handled anyway.
    void Subscribe(IDispatch& application) {
        ComPtr<IConnectionPointContainer> container;
        if (FAILED(application.QueryInterface(IID_IConnectionPointContainer, &container)) || !container) {
            return;
        }
        ComPtr<IConnectionPoint> point;
        if (FAILED(container->FindConnectionPoint(IID_OutlookApplicationEvents, &point)) || !point) {
            return;
        }
        ComPtr<IDispatch> sink = Adopt<IDispatch>(new EventSink());
        DWORD cookie = 0;
        if (FAILED(point->Advise(sink.Get(), &cookie))) {
            return;
        }
        events_ = std::move(point);
        cookie_ = cookie;
    }

    ComPtr<IDispatch> application_;
    ComPtr<IConnectionPoint> events_;
    DWORD cookie_ = 0;
    InterfacesPtr interfaces_;
};

} // namespace

std::unique_ptr<OutlookApplication> MakeComOutlookApplication() {
    return std::make_unique<ComApplication>();
}

ComApartment::ComApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (hr == RPC_E_CHANGED_MODE) {
        return; // the thread is in the multithreaded apartment already, which serves as well
    }
    Check(hr, "CoInitializeEx");
    joined_ = true;
}

ComApartment::~ComApartment() {
    if (joined_) {
        CoUninitialize();
    }
}

} // namespace outlook::com
