// Test support for the automation client: the fake Outlook registered as Outlook's
// class inside the test process, and a walk of the object model as the importer makes it.
#pragma once

#include "FakeOutlookApi.h"
#include "outlook/ObjectModel.h"

#include <memory>
#include <string>

namespace kvxtest {

// Registers the fake server's class object under Outlook's class for the lifetime of
// the object, and fails the test if the server has more live objects at the end than
// at the start.
class RegisteredFakeOutlook {
public:
    explicit RegisteredFakeOutlook(const char* description);
    RegisteredFakeOutlook(const RegisteredFakeOutlook&) = delete;
    RegisteredFakeOutlook& operator=(const RegisteredFakeOutlook&) = delete;
    ~RegisteredFakeOutlook();
    // Takes the class away, as if Outlook were not installed.
    void Revoke();
    long Baseline() const { return baseline_; }

private:
    DWORD cookie_ = 0;
    long baseline_ = 0;
};

// Everything the importer reads, in the order it reads it, as text: each folder with
// its type and ids, then, for contact folders, its items fetched again by ids; every
// property of every contact.
std::string Walk(outlook::NameSpace& session);

} // namespace kvxtest
