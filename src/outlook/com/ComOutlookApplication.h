// The connection to a live Outlook by OLE automation: attaches to the running Outlook,
// else starts one, and serves its object model through late-bound calls.
#pragma once

#include "outlook/ObjectModel.h"

#include <memory>

namespace outlook::com {

// The calling thread must have joined a COM apartment (see ComApartment).
std::unique_ptr<OutlookApplication> MakeComOutlookApplication();

// Joins the calling thread to a single-threaded apartment for the object's lifetime.
// A thread already in an apartment keeps it.
class ComApartment {
public:
    ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment();

private:
    bool joined_ = false;
};

} // namespace outlook::com
