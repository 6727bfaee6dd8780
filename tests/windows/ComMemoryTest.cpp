// Every BSTR and VARIANT that crosses the automation boundary is freed, on the paths
// that succeed and on those that fail. The OLE task allocator, from which BSTRs come,
// is watched through a malloc spy; the BSTR cache is off (OANOCACHE) so that a freed
// string really goes back to the allocator.
#include "ComTestSupport.h"
#include "TestStores.h"

#include "outlook/com/ComOutlookApplication.h"

#include <gtest/gtest.h>

#include <objidl.h>

#include <atomic>

namespace {

// COM objects are never destroyed through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Counts the blocks of the task allocator that are allocated and not yet freed.
class CountingMallocSpy final : public IMallocSpy {
public:
    long Outstanding() const { return outstanding_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
            *object = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // The spy lives on the test's stack and outlives its registration.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* actual) override {
        if (actual != nullptr) {
            ++outstanding_;
        }
        return actual;
    }
    void* STDMETHODCALLTYPE PreFree(void* request, BOOL spied) override {
        if (request != nullptr && spied) {
            --outstanding_;
        }
        return request;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** newRequest, BOOL spied) override {
        if (request != nullptr && spied) {
            --outstanding_;
        }
        *newRequest = request;
        return size;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override {
        if (actual != nullptr) {
            ++outstanding_;
        }
        return actual;
    }
    void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T actual, BOOL) override { return actual; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    std::atomic<long> outstanding_{0};
};

#pragma GCC diagnostic pop

TEST(ComMemoryTest, StringsAndVariantsAreFreedOnSuccessAndOnFailure) {
    outlook::com::ComApartment apartment;
    kvxtest::RegisteredFakeOutlook fake(kvxtest::kStores);
    auto application = outlook::com::MakeComOutlookApplication();
    application->Connect();
    std::shared_ptr<outlook::NameSpace> session = application->Session();
    // The first walk loads the type library and resolves the names, which stay cached.
    ASSERT_EQ(kvxtest::Walk(*session), kvxtest::kWalk);

    CountingMallocSpy spy;
    ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kvxtest::Walk(*session), kvxtest::kWalk);
    }
    // Failures carry their description in an EXCEPINFO, whose strings are the client's to free.
    FakeOutlookFail("_ContactItem.CarTelephoneNumber", E_FAIL, 0);
    FakeOutlookFail("NameSpace.GetFolderFromID", E_ACCESSDENIED, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(kvxtest::Walk(*session), outlook::OutlookError);
    }
    EXPECT_EQ(spy.Outstanding(), 0);
    CoRevokeMallocSpy();
    session.reset();
    application->Disconnect();
}

} // namespace
