// The folders page without a window, for tests and benchmarks that only need the folder
// tree built: the error box it would show, or closing the window, is an exception.
#pragma once

#include "outlook/FolderTree.h"

#include <stdexcept>
#include <string>

namespace kvxtest {

class SilentFolderPage : public outlook::FolderPageView {
public:
    bool NewFileMode() const override { return true; }
    std::string OpenDialogFileName() const override { return {}; }
    void SetNextEnabled(bool) override {}
    void SetCheckAllEnabled(bool) override {}
    void SetUncheckAllEnabled(bool) override {}
    void ShowErrorBox(const std::string& text, const std::string&) override { throw std::runtime_error(text); }
    void CloseMainWindow() override { throw std::runtime_error("the window was closed"); }
};

} // namespace kvxtest
