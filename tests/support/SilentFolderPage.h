// The folders page without a window, for tests that only need the folder tree built:
// any error box it would show is a test failure.
#pragma once

#include "outlook/FolderTree.h"

#include <gtest/gtest.h>

#include <string>

namespace kvxtest {

class SilentFolderPage : public outlook::FolderPageView {
public:
    bool NewFileMode() const override { return true; }
    std::string OpenDialogFileName() const override { return {}; }
    void SetNextEnabled(bool) override {}
    void SetCheckAllEnabled(bool) override {}
    void SetUncheckAllEnabled(bool) override {}
    void ShowErrorBox(const std::string& text, const std::string&) override { ADD_FAILURE() << text; }
    void CloseMainWindow() override { ADD_FAILURE() << "window closed"; }
};

} // namespace kvxtest
