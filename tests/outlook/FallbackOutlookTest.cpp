/*
 * Checks an application object that asks a live source to connect first and turns to a source made
 * on demand only when the live one fails. Sources builds both as fakes and counts how often the
 * second is made; each test scripts connection failures with FailCall, connects, and tells by the
 * store's name, "Live" or "Files", which source answers. A Sources object must stay in place while
 * its FallbackOutlook is in use.
 */
#include "outlook/FallbackOutlook.h"

#include "fake/FakeOutlook.h"
#include "storedescription/StoreDescription.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace outlook;
using outlook::fake::FakeOutlook;

namespace {

std::unique_ptr<FakeOutlook> Store(const char* name) {
    // The name is pasted in without escaping, so a quote or backslash in it would change or break
    // the description.
    return std::make_unique<FakeOutlook>(
        fake::ParseOutlookDescription(std::string("store \"") + name + "\" IPF.Note\n  folder \"C\" IPF.Contact\n"));
}

// Needs a connected application with at least one store.
std::u16string ServedStore(OutlookApplication& application) {
    return application.Session()->Folders()->GetFirst()->Name();
}

// The live source and the fallback, with a count of how often the fallback was made.
struct Sources {
    // Neither pointer owns its fake. files stays null until the factory has returned a source.
    FakeOutlook* live = nullptr;
    FakeOutlook* files = nullptr;
    int made = 0;
    bool fallbackExists = true;
    bool filesFail = false;

    FallbackOutlook Make() {
        auto first = Store("Live");
        // The pointer is taken before the move, after which first is empty.
        live = first.get();
        return FallbackOutlook(std::move(first), [this]() -> std::unique_ptr<OutlookApplication> {
            // Counted before the null return, so an attempt that yields no fallback counts too.
            // The flags are read here, so a test may set them up to the first Connect.
            ++made;
            if (!fallbackExists)
                return nullptr;
            auto second = Store("Files");
            if (filesFail)
                second->FailCall("Application.Connect", FakeOutlook::kAlways, hresult::E_FAIL_,
                                 "No Outlook data file was chosen.");
            files = second.get();
            return second;
        });
    }
};

} // namespace

TEST(FallbackOutlook, ServesTheLiveOutlookWhenItConnectsAndNeverMakesTheFallback) {
    Sources sources;
    FallbackOutlook outlook = sources.Make();
    outlook.Connect();
    EXPECT_TRUE(outlook.Connected());
    EXPECT_EQ(ServedStore(outlook), u"Live");
    outlook.Disconnect();
    EXPECT_FALSE(sources.live->Connected());
    outlook.Connect();
    EXPECT_EQ(sources.made, 0);
    // Two connections, two calls: a live source that works is asked again after a disconnect.
    EXPECT_EQ(sources.live->CallCount("Application.Connect"), 2);
}

TEST(FallbackOutlook, FallsBackOnceAndKeepsTheFallbackForLaterConnections) {
    Sources sources;
    FallbackOutlook outlook = sources.Make();
    sources.live->FailCall("Application.Connect", FakeOutlook::kAlways, hresult::E_FAIL_, "Outlook is not installed.");
    outlook.Connect();
    EXPECT_EQ(ServedStore(outlook), u"Files");
    outlook.Disconnect();
    outlook.Connect();
    EXPECT_EQ(ServedStore(outlook), u"Files");
    EXPECT_EQ(sources.made, 1);
    // The live Outlook is not asked again once the user has been given another source.
    EXPECT_EQ(sources.live->CallCount("Application.Connect"), 1);
    EXPECT_EQ(sources.files->CallCount("Application.Connect"), 2);
}

TEST(FallbackOutlook, WhenEverySourceFailsTheErrorGivesEachReasonAndTheNextConnectTriesAgain) {
    const struct {
        const char* Case;
        bool FallbackExists;
        const char* Message;
    } cases[] = {
        {"the user cancels the file", true, "Outlook is not installed.\nNo Outlook data file was chosen."},
        {"no fallback", false, "Outlook is not installed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Sources sources;
        sources.fallbackExists = c.FallbackExists;
        sources.filesFail = true;
        FallbackOutlook outlook = sources.Make();
        // Only the first call fails. The first Connect therefore runs through the live source and
        // the factory, and the second succeeds on the live source without another factory call,
        // which leaves made at 1.
        sources.live->FailCall("Application.Connect", 1, hresult::E_FAIL_, "Outlook is not installed.");
        try {
            outlook.Connect();
            ADD_FAILURE() << "connected";
        } catch (const OutlookError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
        EXPECT_FALSE(outlook.Connected());
        // A failed Connect must leave no source half in use.
        EXPECT_THROW(outlook.Session(), OutlookError);
        // The live Outlook failed once only: started later, it is found.
        outlook.Connect();
        EXPECT_EQ(ServedStore(outlook), u"Live");
        EXPECT_EQ(sources.made, 1);
    }
}
