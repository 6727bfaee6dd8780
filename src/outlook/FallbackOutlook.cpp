/*
 * Tries one Outlook source and, if its Connect throws, builds and tries a second. The first to
 * connect is remembered in chosen_, and the other calls go to it; until then Session throws and
 * the rest give empty or false answers.
 */
#include "outlook/FallbackOutlook.h"

#include <exception>

namespace outlook {

namespace {

std::int32_t ResultCodeOf(const std::exception& error) {
    if (const auto* outlook = dynamic_cast<const OutlookError*>(&error))
        return outlook->ResultCode();
    return hresult::E_FAIL_;
}

} // namespace

FallbackOutlook::FallbackOutlook(std::unique_ptr<OutlookApplication> first, FallbackMaker fallback)
    : first_(std::move(first)), fallback_(std::move(fallback)) {}

void FallbackOutlook::Connect() {
    // Once set, chosen_ never changes: a later failure to reconnect goes to the caller without
    // trying the other source.
    if (chosen_) {
        chosen_->Connect();
        return;
    }
    std::string firstReason;
    try {
        first_->Connect();
        chosen_ = first_.get();
        return;
    } catch (const std::exception& error) {
        // Copied because the exception is gone once its handler ends.
        firstReason = error.what();
    }
    // A half-made connection holds nothing we want, and nothing to report if it fails.
    try {
        first_->Disconnect();
    } catch (const std::exception&) {
    }
    std::unique_ptr<OutlookApplication> fallback = fallback_ ? fallback_() : nullptr;
    if (!fallback)
        throw OutlookError(firstReason, hresult::E_FAIL_);
    try {
        fallback->Connect();
    } catch (const std::exception& error) {
        // The message joins both reasons, but the code is the fallback's alone.
        throw OutlookError(firstReason + "\n" + error.what(), ResultCodeOf(error));
    }
    // Kept only after it has connected; a fallback that failed is destroyed, and the next Connect
    // asks for a new one.
    fallbackSource_ = std::move(fallback);
    chosen_ = fallbackSource_.get();
}

bool FallbackOutlook::Connected() const {
    return chosen_ && chosen_->Connected();
}

std::shared_ptr<NameSpace> FallbackOutlook::Session() {
    if (!chosen_)
        throw OutlookError("Outlook is not connected.", hresult::E_FAIL_);
    return chosen_->Session();
}

void FallbackOutlook::Disconnect() {
    if (chosen_)
        chosen_->Disconnect();
}

std::vector<std::string> FallbackOutlook::OpenFailures() const {
    return chosen_ ? chosen_->OpenFailures() : std::vector<std::string>{};
}

std::vector<std::string> FallbackOutlook::TakeWarnings() {
    return chosen_ ? chosen_->TakeWarnings() : std::vector<std::string>{};
}

} // namespace outlook
