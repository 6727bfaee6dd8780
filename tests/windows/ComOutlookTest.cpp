// The automation client against the fake Outlook server, in the test's own apartment.
#include "ComTestSupport.h"
#include "TestStores.h"

#include "outlook/com/ComOutlookApplication.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

using kvxtest::kStores;
using kvxtest::kWalk;
using outlook::OutlookError;
using outlook::com::ComApartment;
using outlook::com::MakeComOutlookApplication;

// The detour through uint32_t keeps the bit pattern of a negative result code and prevents sign
// extension where long is wider than 32 bits. Ten characters and the terminator fit the buffer,
// and eight padded uppercase digits match the form used in error messages.
std::string Hex(std::int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
    return text;
}

// The apartment is a fixture member, so it is entered before a test body runs and left only after
// the body's locals are gone. Interface pointers held by those locals are therefore released while
// COM is still initialised.
class ComOutlookTest : public ::testing::Test {
protected:
    ComApartment apartment_;
};

TEST_F(ComOutlookTest, ReadsEveryStoreFolderAndContactPropertyAndReleasesEverything) {
    // Declared ahead of the application, so it is destroyed after it; the order matters because
    // the fake accounts for live objects.
    kvxtest::RegisteredFakeOutlook fake(kStores);
    auto application = MakeComOutlookApplication();
    EXPECT_FALSE(application->Connected());
    application->Connect();
    application->Connect(); // a no-op while connected
    EXPECT_TRUE(application->Connected());
    // One application and one subscription after two Connect calls: the second neither created an
    // object nor subscribed again.
    EXPECT_EQ(FakeOutlookApplicationsCreated(), 1);
    EXPECT_EQ(FakeOutlookSubscriptions(), 1);

    std::shared_ptr<outlook::NameSpace> session = application->Session();
    EXPECT_EQ(kvxtest::Walk(*session), kWalk);

    // Dispatch ids are resolved once per interface, not once per object or call.
    const long lookups = FakeOutlookNameLookups();
    // The result was already checked above; this walk runs only to show that it adds no name
    // lookups.
    kvxtest::Walk(*session);
    EXPECT_EQ(FakeOutlookNameLookups(), lookups);

    // An unknown ID yields a null folder and no exception, whereas a failure injected into the
    // same call is expected to throw in the parameterised test below.
    EXPECT_EQ(session->GetFolderFromID(u"no such folder", u"no such store"), nullptr);
    application->Disconnect();
    EXPECT_FALSE(application->Connected());
    EXPECT_EQ(FakeOutlookSubscriptions(), 0);
    EXPECT_EQ(FakeOutlookQuitCalls(), 0);

    // The namespace is still served after the disconnect, for as long as it is held.
    EXPECT_EQ(kvxtest::Walk(*session), kWalk);
    // The session is the last holder of server objects here, so it has to go before the live count
    // can return to the baseline.
    session.reset();
    EXPECT_EQ(FakeOutlookLiveObjects(), fake.Baseline());
}

TEST_F(ComOutlookTest, ItemCountForProgressIsMinusOneWhenOutlookCannotTell) {
    kvxtest::RegisteredFakeOutlook fake(kStores);
    auto application = MakeComOutlookApplication();
    application->Connect();
    std::unique_ptr<outlook::OutlookFolders> stores = application->Session()->Folders();
    std::unique_ptr<outlook::OutlookFolders> folders = stores->GetFirst()->Folders();
    // The returned folder is discarded. The call only positions the enumeration, so that GetNext
    // then yields the second folder, the one holding the contacts.
    folders->GetFirst();
    std::unique_ptr<outlook::MAPIFolder> contacts = folders->GetNext();
    EXPECT_EQ(contacts->Items()->Count(), 3); // two contacts and a list; the associated item is hidden
    // With 0 as the last argument every later Items.Count call fails. The client turns that into
    // -1, while a failing Folders.Count is expected to raise an error.
    FakeOutlookFail("Items.Count", E_FAIL, 0);
    EXPECT_EQ(contacts->Items()->Count(), -1);
    application->Disconnect();
}

// Neither call may start Outlook as a side effect, hence the final check that no application was
// created.
TEST_F(ComOutlookTest, DisconnectWithoutConnectionDoesNothingAndSessionNeedsOne) {
    kvxtest::RegisteredFakeOutlook fake(kStores);
    auto application = MakeComOutlookApplication();
    application->Disconnect();
    EXPECT_THROW(application->Session(), OutlookError);
    EXPECT_EQ(FakeOutlookApplicationsCreated(), 0);
}

TEST_F(ComOutlookTest, OutlookAbsentFailsTheConnectWithTheResultCode) {
    kvxtest::RegisteredFakeOutlook fake(kStores);
    fake.Revoke();
    auto application = MakeComOutlookApplication();
    try {
        application->Connect();
        // FAIL returns from the test body and does not throw, so the handler below cannot mistake
        // it for the expected error.
        FAIL() << "connected to an Outlook that is not there";
    } catch (const OutlookError& e) {
        EXPECT_EQ(e.ResultCode(), static_cast<std::int32_t>(REGDB_E_CLASSNOTREG));
        EXPECT_STREQ(e.what(), "Outlook call CoCreateInstance(Outlook.Application) failed (0x80040154)");
    }
    EXPECT_FALSE(application->Connected());
}

TEST_F(ComOutlookTest, AFailedSubscriptionStillConnects) {
    kvxtest::RegisteredFakeOutlook fake(kStores);
    // Armed before Connect, because that is when the client subscribes to the events.
    FakeOutlookFail("ApplicationEvents.Advise", E_FAIL, 0);
    auto application = MakeComOutlookApplication();
    application->Connect();
    EXPECT_TRUE(application->Connected());
    EXPECT_EQ(FakeOutlookSubscriptions(), 0);
    EXPECT_EQ(kvxtest::Walk(*application->Session()), kWalk);
    application->Disconnect();
}

TEST_F(ComOutlookTest, AFailedUnsubscribeIsReportedButTheConnectionIsDropped) {
    kvxtest::RegisteredFakeOutlook fake(kStores);
    const auto rpcDisconnected = static_cast<std::int32_t>(RPC_E_DISCONNECTED);
    FakeOutlookFail("ApplicationEvents.Unadvise", rpcDisconnected, 0);
    auto application = MakeComOutlookApplication();
    application->Connect();
    try {
        application->Disconnect();
        FAIL() << "the failed unsubscribe was not reported";
    } catch (const OutlookError& e) {
        EXPECT_EQ(e.ResultCode(), rpcDisconnected);
    }
    EXPECT_FALSE(application->Connected());
    // The injected failure is still armed for every Unadvise, so a silent second Disconnect shows
    // that the unsubscribe is not attempted again.
    EXPECT_NO_THROW(application->Disconnect());
    EXPECT_EQ(FakeOutlookQuitCalls(), 0);
    // The fake's live-object check at the end proves that the application was released.
}

// One failure to provoke. The call string serves twice: it selects the call that the fake fails,
// and it is the name expected in the error message. A positive nth fails that occurrence of the
// call, counted from 1.
struct Injection {
    const char* call;
    std::int32_t result;
    long nth; // 0: every call
    FakeOutlookFailureForm form = FAKE_OUTLOOK_EXCEPINFO;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Injection; without it, failure reports would show the parameter as raw bytes.
void PrintTo(const Injection& injection, std::ostream* out) {
    *out << injection.call << (injection.form == FAKE_OUTLOOK_PLAIN ? " fails without EXCEPINFO" : " fails");
}

class ComOutlookFailureTest : public ComOutlookTest, public ::testing::WithParamInterface<Injection> {};

// Each failing call ends the walk with an error naming the call and carrying its
// result code, and every object obtained before it is released.
TEST_P(ComOutlookFailureTest, FailureIsRaisedWithCallAndResultCodeAndNothingLeaks) {
    const Injection& injection = GetParam();
    kvxtest::RegisteredFakeOutlook fake(kStores);
    // Set before Connect, since some of the injected failures strike while connecting and others
    // only during the walk.
    FakeOutlookFail(injection.call, injection.result, injection.nth, injection.form);
    auto application = MakeComOutlookApplication();
    try {
        application->Connect();
        kvxtest::Walk(*application->Session());
        FAIL() << "no error raised";
    } catch (const OutlookError& e) {
        EXPECT_EQ(e.ResultCode(), injection.result);
        const std::string message = e.what();
        // The leading space and the text after the name pin the whole call name, so a longer name
        // with the same ending does not match. For Folders.Count with kFail the text sought is "
        // Folders.Count failed (0x80004005)".
        EXPECT_NE(message.find(std::string(" ") + injection.call + " failed (" + Hex(injection.result) + ")"),
                  std::string::npos)
            << message;
    }
    // Also reached when Connect itself failed, where it relies on Disconnect doing nothing without
    // a connection.
    application->Disconnect();
}

// The literals are unsigned because they exceed the int32_t maximum; the cast gives the negative
// value that ResultCode returns, here -2147467259.
constexpr auto kFail = static_cast<std::int32_t>(0x80004005u);
constexpr auto kNotFound = static_cast<std::int32_t>(0x8004010Fu);
constexpr auto kDenied = static_cast<std::int32_t>(0x80070005u);
constexpr auto kDisconnected = static_cast<std::int32_t>(0x80010108u);
constexpr auto kServerFailed = static_cast<std::int32_t>(0x80080005u);
constexpr auto kServerUnavailable = static_cast<std::int32_t>(0x800706BAu);

// Occurrences after the first let a call succeed before it fails, so objects are already held when
// the error unwinds the walk. A call may appear once per form only, because the generated test
// names must be unique.
INSTANTIATE_TEST_SUITE_P(
    EveryMember, ComOutlookFailureTest,
    ::testing::Values(Injection{"CoCreateInstance(Outlook.Application)", kServerFailed, 0},
                      Injection{"_Application.Session", kFail, 0}, Injection{"NameSpace.Folders", kDenied, 0},
                      Injection{"Folders.GetFirst", kFail, 2}, Injection{"Folders.GetNext", kDisconnected, 3},
                      Injection{"Folders.Count", kFail, 2}, Injection{"MAPIFolder.DefaultItemType", kFail, 3},
                      Injection{"MAPIFolder.EntryID", kNotFound, 1}, Injection{"MAPIFolder.StoreID", kDenied, 2},
                      Injection{"MAPIFolder.Name", kFail, 4}, Injection{"MAPIFolder.Folders", kFail, 3},
                      Injection{"MAPIFolder.Items", kFail, 2}, Injection{"NameSpace.GetFolderFromID", kNotFound, 2},
                      Injection{"Items.GetFirst", kDisconnected, 1}, Injection{"Items.GetNext", kFail, 2},
                      Injection{"Item.QueryInterface(_ContactItem)", kDisconnected, 1},
                      Injection{"_ContactItem.FullName", kDenied, 2},
                      Injection{"_ContactItem.CarTelephoneNumber", kFail, 1},
                      Injection{"_ContactItem.Email3DisplayName", kFail, 1},
                      // A server that went away answers with the bare result: the text, object
                      // and number getters each must see it, or a walk ends early, or with
                      // empty texts, and no error.
                      Injection{"_Application.Session", kServerUnavailable, 0, FAKE_OUTLOOK_PLAIN},
                      Injection{"Folders.GetNext", kDisconnected, 2, FAKE_OUTLOOK_PLAIN},
                      Injection{"MAPIFolder.DefaultItemType", kServerUnavailable, 3, FAKE_OUTLOOK_PLAIN},
                      Injection{"NameSpace.GetFolderFromID", kDisconnected, 1, FAKE_OUTLOOK_PLAIN},
                      Injection{"Items.GetNext", kServerUnavailable, 1, FAKE_OUTLOOK_PLAIN},
                      Injection{"_ContactItem.Email1Address", kDisconnected, 2, FAKE_OUTLOOK_PLAIN}),
    [](const ::testing::TestParamInfo<Injection>& param) {
        // GoogleTest does not accept dots or parentheses in test names, so only letters and digits
        // are kept: "_ContactItem.FullName" becomes "ContactItemFullName".
        std::string name;
        for (const char* c = param.param.call; *c != '\0'; ++c) {
            // isalnum is undefined for negative values other than EOF, which a plain char can
            // hold.
            if (std::isalnum(static_cast<unsigned char>(*c))) {
                name += *c;
            }
        }
        // The suffix separates entries that share a call: Items.GetNext gives "ItemsGetNext" and
        // "ItemsGetNextWithoutExcepinfo".
        return param.param.form == FAKE_OUTLOOK_PLAIN ? name + "WithoutExcepinfo" : name;
    });

} // namespace
