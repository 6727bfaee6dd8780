// Attaching to an Outlook that runs in another process: the fake server hosted by
// fake_outlook_host, registered as the running Outlook.
#include "ComTestSupport.h"
#include "HostedOutlook.h"
#include "TestStores.h"

#include "outlook/com/ComOutlookApplication.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using kvxtest::HostedOutlook;
using kvxtest::kOutlookClass;

TEST(RunningOutlookTest, AttachesToTheRunningOutlookWithoutStartingAnotherAndNeverQuitsIt) {
    outlook::com::ComApartment apartment;
    // Outlook's class is available here too: a client that started Outlook instead of
    // attaching would create its application in this process.
    kvxtest::RegisteredFakeOutlook local(kvxtest::kStores);
    HostedOutlook hosted(kvxtest::kStores);
    ASSERT_EQ(hosted.Counter(L"FakeApplicationsCreated"), 1);

    auto application = outlook::com::MakeComOutlookApplication();
    application->Connect();
    EXPECT_EQ(FakeOutlookApplicationsCreated(), 0);
    EXPECT_EQ(hosted.Counter(L"FakeApplicationsCreated"), 1);
    EXPECT_EQ(hosted.Counter(L"FakeSubscriptions"), 1);

    // Folders, items and the _ContactItem query, all across the process boundary.
    EXPECT_EQ(kvxtest::Walk(*application->Session()), kvxtest::kWalk);

    application->Disconnect();
    EXPECT_EQ(hosted.Counter(L"FakeQuitCalls"), 0);
    EXPECT_EQ(hosted.Counter(L"FakeSubscriptions"), 0);
}

// The form a real Outlook fails in when it goes away: a bare RPC error from Invoke, across
// the process boundary, with no EXCEPINFO to carry it.
TEST(RunningOutlookTest, AFailureWithoutExcepinfoFromTheRunningOutlookIsRaised) {
    outlook::com::ComApartment apartment;
    HostedOutlook hosted(kvxtest::kStores, L"MAPIFolder.Name=800706BA@2/plain");
    auto application = outlook::com::MakeComOutlookApplication();
    application->Connect();
    try {
        kvxtest::Walk(*application->Session());
        ADD_FAILURE() << "no error raised";
    } catch (const outlook::OutlookError& e) {
        EXPECT_EQ(e.ResultCode(), static_cast<std::int32_t>(0x800706BAu));
        EXPECT_STREQ(e.what(), "Outlook call MAPIFolder.Name failed (0x800706BA)");
    }
    application->Disconnect();
}

// Registered in this apartment, the running Outlook is handed out by the running object
// table as itself, so every reference the client takes shows on the application. (Across
// processes the server's stub holds the same references however many the client keeps.)
TEST(RunningOutlookTest, ReleasesEveryReferenceToTheRunningOutlookItAttachedTo) {
    outlook::com::ComApartment apartment;
    kvxtest::RegisteredFakeOutlook local(kvxtest::kStores);
    IDispatch* running = nullptr;
    ASSERT_EQ(FakeOutlookCreateApplication(&running), S_OK);
    DWORD registration = 0;
    ASSERT_EQ(RegisterActiveObject(running, kOutlookClass, ACTIVEOBJECT_STRONG, &registration), S_OK);
    const long registered = FakeOutlookApplicationReferences();

    auto application = outlook::com::MakeComOutlookApplication();
    application->Connect();
    EXPECT_EQ(FakeOutlookApplicationsCreated(), 1) << "started an Outlook instead of attaching";
    EXPECT_GT(FakeOutlookApplicationReferences(), registered);
    EXPECT_EQ(kvxtest::Walk(*application->Session()), kvxtest::kWalk);
    application->Disconnect();
    EXPECT_EQ(FakeOutlookApplicationReferences(), registered) << "references to the running Outlook kept";

    EXPECT_EQ(RevokeActiveObject(registration, nullptr), S_OK);
    running->Release();
}

} // namespace
