// The test-side controls of the fake Outlook automation server (FakeOutlook.dll): what
// it serves, which calls fail, and counters that show what the client did to it.
#pragma once

#include <windows.h>

#include <objbase.h>

#ifdef FAKE_OUTLOOK_BUILD
#define FAKE_OUTLOOK_API extern "C" __declspec(dllexport)
#else
#define FAKE_OUTLOOK_API extern "C" __declspec(dllimport)
#endif

// Serves the stores of a description in the text form of outlook::fake (UTF-8). On a
// description that does not parse: E_INVALIDARG, and the message in error (may be null).
FAKE_OUTLOOK_API HRESULT FakeOutlookLoad(const char* description, char* error, size_t errorSize);
// How a failing member reached through IDispatch::Invoke answers.
enum FakeOutlookFailureForm {
    // DISP_E_EXCEPTION, the result and a description in EXCEPINFO, as Outlook reports its own errors.
    FAKE_OUTLOOK_EXCEPINFO,
    // The result itself from Invoke and EXCEPINFO left empty, as a server that went away answers
    // (RPC_E_DISCONNECTED, RPC_S_SERVER_UNAVAILABLE, ...).
    FAKE_OUTLOOK_PLAIN,
};

// Makes the call named as the client names it ("MAPIFolder.EntryID", "Items.GetNext",
// "_ContactItem.FullName", "Item.QueryInterface(_ContactItem)",
// "CoCreateInstance(Outlook.Application)", "ApplicationEvents.Advise", ...) fail with
// result: on every call when nth is 0, else on its nth call only (counted from 1). Calls
// that are not made through Invoke always return the result itself.
FAKE_OUTLOOK_API void FakeOutlookFail(const char* call, HRESULT result, long nth,
                                      FakeOutlookFailureForm form = FAKE_OUTLOOK_EXCEPINFO);
// Forgets the failures and sets the counters other than the live objects to 0.
FAKE_OUTLOOK_API void FakeOutlookReset(void);
// The class object, to register with CoRegisterClassObject under Outlook's class.
FAKE_OUTLOOK_API HRESULT FakeOutlookClassObject(IClassFactory** factory);
// A new application object, as the class object makes one.
FAKE_OUTLOOK_API HRESULT FakeOutlookCreateApplication(IDispatch** application);
// Registers the type library, which lets the interfaces cross process boundaries.
FAKE_OUTLOOK_API HRESULT FakeOutlookRegisterTypeLib(void);

FAKE_OUTLOOK_API long FakeOutlookLiveObjects(void);         // objects of the server alive now
FAKE_OUTLOOK_API long FakeOutlookApplicationsCreated(void); // applications made since the reset
FAKE_OUTLOOK_API long FakeOutlookQuitCalls(void);           // Quit calls since the reset
FAKE_OUTLOOK_API long FakeOutlookSubscriptions(void);       // event subscriptions in force
FAKE_OUTLOOK_API long FakeOutlookNameLookups(void);         // names looked up by GetIDsOfNames since the reset
// References held now on the application objects, whoever holds them: the server, the
// running object table, a client that attached to a registered application.
FAKE_OUTLOOK_API long FakeOutlookApplicationReferences(void);
