// The work every backend benchmark measures: every text of every contact of every
// contact folder, read through the object model.
#pragma once

#include "outlook/ObjectModel.h"

#include <cstddef>

// The number of UTF-16 units read, so that the reading cannot be optimised away.
inline std::size_t ReadEveryContactText(outlook::OutlookFolders& folders) {
    std::size_t chars = 0;
    for (auto f = folders.GetFirst(); f; f = folders.GetNext()) {
        if (f->DefaultItemType() == outlook::olContactItem) {
            auto items = f->Items();
            for (auto item = items->GetFirst(); item; item = items->GetNext())
                if (auto contact = item->QueryContact())
                    for (int p = 0; p < outlook::kContactPropertyCount; ++p)
                        chars += contact->Get(static_cast<outlook::ContactProperty>(p)).size();
        }
        auto sub = f->Folders();
        chars += ReadEveryContactText(*sub);
    }
    return chars;
}
