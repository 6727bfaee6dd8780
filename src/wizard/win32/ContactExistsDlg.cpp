/*
 * Runs two small modal boxes on FormWindow's message loop: the question about a duplicate contact
 * and the About box. A button click reaches OnCommand, which stores an answer where one is needed
 * and calls EndModal, and that lets ShowModal return. Buttons are matched by object name, so a
 * name that differs from the form table's leaves its button without effect.
 */
#include "wizard/win32/ContactExistsDlg.h"

#include "wizard/logic/WizardView.h"
#include "wizard/win32/AboutDlgTable.h"
#include "wizard/win32/ContactExistsDlgTable.h"
#include "wizard/win32/Picture.h"
#include "wizard/win32/Win32Dialogs.h"
#include "wizard/win32/Win32Text.h"

#include <cstring>

namespace wizard::win32 {

TfrmContactExistsDlg::TfrmContactExistsDlg(HWND owner) : FormWindow(kTfrmContactExistsDlg, owner, false) {}

importer::DuplicateReply TfrmContactExistsDlg::Ask(const std::string& ansiMessage) {
    SetText("lblerrormsg", FromAnsi(ansiMessage));
    // Reset before each showing, so that a loop ended by WM_QUIT reports Cancel, not the previous
    // answer.
    answer_ = importer::DuplicateAnswer::Cancel;
    ShowModal();
    return {answer_, SendMessageW(Control("cbKeepAnswer"), BM_GETCHECK, 0, 0) == BST_CHECKED};
}

void TfrmContactExistsDlg::ClearApplyForAll() {
    SendMessageW(Control("cbKeepAnswer"), BM_SETCHECK, BST_UNCHECKED, 0);
}

void TfrmContactExistsDlg::OnCommand(const ControlDef& row, int code) {
    if (code != BN_CLICKED || !InModal())
        return;
    using importer::DuplicateAnswer;
    for (const auto& [button, answer] :
         {std::pair{"Button1", DuplicateAnswer::Overwrite}, std::pair{"Button2", DuplicateAnswer::Skip},
          std::pair{"Button3", DuplicateAnswer::Cancel}}) {
        if (std::strcmp(row.Name, button) == 0) {
            answer_ = answer;
            // Skip ends with Ok as well; Ask ignores the modal result and returns answer_.
            EndModal(answer == DuplicateAnswer::Cancel ? ModalResult::Cancel : ModalResult::Ok);
        }
    }
}

void TfrmContactExistsDlg::OnCancel() {
    if (InModal()) {
        answer_ = importer::DuplicateAnswer::Cancel;
        EndModal(ModalResult::Cancel);
    }
}

TfrmAbout::TfrmAbout(HWND owner, Win32Dialogs& dialogs, std::wstring homepage)
    : FormWindow(kTfrmAbout, owner, false), dialogs_(dialogs), homepage_(std::move(homepage)),
      icon_(DecodePicture(kProgramIconPng, kProgramIconPngSize)) {}

// Draw only borrows the bitmap that Picture hands out, so it is freed here.
TfrmAbout::~TfrmAbout() {
    if (icon_ != nullptr)
        DeleteObject(icon_);
}

void TfrmAbout::OnCommand(const ControlDef& row, int code) {
    if (code != BN_CLICKED)
        return;
    if (std::strcmp(row.Name, "Button1") == 0) {
        EndModal(ModalResult::Ok);
    } else if (std::strcmp(row.Name, "Button2") == 0) {
        try {
            // No EndModal follows, so the box stays open.
            dialogs_.OpenUrl(homepage_);
        } catch (...) {
            // Fire and forget: whether anything opened is not examined.
        }
    }
}

void TfrmAbout::OnCancel() {
    // A box with one answer closes on Esc, as by its close box.
    if (InModal())
        EndModal(ModalResult::Cancel);
}

HWND TfrmAbout::FirstFocus() const {
    // OK first, so that Enter closes the box rather than opening the homepage.
    return Control("Button1");
}

// The row does not matter, as every picture control gets this bitmap; with null, Draw fills the
// control with the button face colour.
HBITMAP TfrmAbout::Picture(const ControlDef&) const {
    return icon_;
}

} // namespace wizard::win32
