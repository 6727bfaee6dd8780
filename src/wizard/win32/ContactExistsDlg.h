// The overwrite question as a Win32 modal window: "Yes", "No", "Cancel" and "Apply for
// all". Created once and only hidden between showings, so the tick and the focus carry over.
#pragma once

#include "import/ImportRun.h"
#include "wizard/win32/FormWindow.h"

#include <string>

namespace wizard::win32 {

class TfrmContactExistsDlg : public FormWindow {
public:
    explicit TfrmContactExistsDlg(HWND owner);
    // Shows the ANSI message modally; Esc and the close box answer Cancel.
    importer::DuplicateReply Ask(const std::string& ansiMessage);
    void ClearApplyForAll();

protected:
    void OnCommand(const ControlDef& row, int code) override;
    void OnCancel() override;

private:
    importer::DuplicateAnswer answer_ = importer::DuplicateAnswer::Cancel;
};

// The About box: the version line, the homepage button and OK.
class TfrmAbout : public FormWindow {
public:
    TfrmAbout(HWND owner, class Win32Dialogs& dialogs, std::wstring homepage);
    ~TfrmAbout() override;
    // Set by the main window once the version text is in place.
    bool VersionShown = false;
    bool HasIcon() const { return icon_ != nullptr; }

protected:
    void OnCommand(const ControlDef& row, int code) override;
    void OnCancel() override;
    HBITMAP Picture(const ControlDef& row) const override;
    HWND FirstFocus() const override;

private:
    Win32Dialogs& dialogs_;
    std::wstring homepage_;
    HBITMAP icon_ = nullptr;
};

} // namespace wizard::win32
