// Outlook from the first of two sources that connects: the live Outlook, and when that
// cannot be reached, whatever the fallback makes (data files the user picks). The source
// that connected is kept for the rest of the program's life.
#pragma once

#include "outlook/ObjectModel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace outlook {

class FallbackOutlook : public OutlookApplication {
public:
    // Called at most once per failed connection of the first source; may return nothing
    // when there is no other source, and the first source's failure then stands.
    using FallbackMaker = std::function<std::unique_ptr<OutlookApplication>()>;

    FallbackOutlook(std::unique_ptr<OutlookApplication> first, FallbackMaker fallback);

    // When both sources fail, the OutlookError raised says why for each, first source
    // first, one line each; the next Connect tries both again.
    void Connect() override;
    bool Connected() const override;
    std::shared_ptr<NameSpace> Session() override;
    void Disconnect() override;
    std::vector<std::string> OpenFailures() const override;
    std::vector<std::string> TakeWarnings() override;

private:
    std::unique_ptr<OutlookApplication> first_;
    FallbackMaker fallback_;
    std::unique_ptr<OutlookApplication> fallbackSource_;
    OutlookApplication* chosen_ = nullptr;
};

} // namespace outlook
