// What a test needs to make the in-memory Outlook as slow as a large store: many
// contacts, and a call held where the test says until it lets go or the reading is stopped.
#pragma once

#include "outlook/ObjectModel.h"
#include "outlook/ReadingWatch.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kvxtest {

// One store, one contact folder, contacts "Person 1" ... "Person count", each with an address.
inline std::string ManyContactsStore(int count) {
    std::string store = "store \"P\"\n  folder \"Contacts\" IPF.Contact\n";
    for (int i = 1; i <= count; ++i)
        store += "    contact\n      FullName \"Person " + std::to_string(i) + "\"\n      Email1Address \"p" +
                 std::to_string(i) + "@example.com\"\n";
    return store;
}

// Holds the calling thread until release is set or its reading is stopped (at most 20 s);
// a stopped reading raises, as a stopped reader does.
inline void HoldUntil(const std::atomic<bool>& release) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!release && !outlook::ReadingStopRequested() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (outlook::ReadingStopRequested())
        throw outlook::OutlookError("stopped", outlook::hresult::E_ABORT_);
}

} // namespace kvxtest
