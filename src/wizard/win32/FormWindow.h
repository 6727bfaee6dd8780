// A window built from a generated form table: a dialog-class window (so the dialog
// manager gives Tab order, Enter and Esc) whose controls are created from the table's
// rows, with the forms' drawn shapes, bevels and pictures. Base of the three windows.
#pragma once

#include "wizard/logic/WizardView.h"
#include "wizard/win32/FormTable.h"

#include <windows.h>
// The view interfaces name their box MessageBox; the system's macro would rename it.
#undef MessageBox

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace wizard::win32 {

class FormWindow {
public:
    FormWindow(const FormDef& form, HWND owner, bool mainWindow);
    virtual ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    const FormDef& Form() const { return form_; }
    // The control of a row; nullptr for the containers, which are no windows here.
    HWND Control(const char* name) const;
    const ControlDef* RowOf(HWND control) const;

    // Shows the window modally over its owner and returns the result EndModal gives.
    ModalResult ShowModal();
    void EndModal(ModalResult result);
    bool InModal() const { return modal_; }

    // The message loop of the program and of modal windows: every message goes through
    // the dialog manager of its top-level window first.
    static bool PumpOne(MSG& msg);
    // A message as the loop hands it to the dialog manager of `dialog`; true when it was
    // the dialog's to handle.
    static bool DialogMessage(HWND dialog, MSG& msg);

protected:
    static constexpr int kFirstId = 1000;

    // A control's command (click, change); the row is never a container.
    virtual void OnCommand(const ControlDef& row, int code) = 0;
    // Esc, and the close box of a modal window.
    virtual void OnCancel() = 0;
    virtual void OnClose() { EndModal(ModalResult::Cancel); }
    virtual LRESULT OnNotify(const ControlDef& row, NMHDR& header);
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    virtual HBITMAP Picture(const ControlDef& row) const;
    // Where the focus goes when the window first shows.
    virtual HWND FirstFocus() const;

    void SetText(const char* name, const std::wstring& text);
    // Grows a label, check box or radio button to what its text needs in the font the
    // system gives it, as far as the window's right margin: the forms were designed in
    // another font's metrics. A label marked fixed keeps its box.
    void FitText(const ControlDef& row);
    // Shown and enabled as the control itself is set, whether or not the window shows.
    static bool Usable(HWND control) {
        return (GetWindowLongPtrW(control, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
    }
    std::wstring Text(HWND control) const;
    // Moves a control to (x, y) in client coordinates, keeping its size.
    void MoveControl(const ControlDef& row, int x, int y);
    // The control that Tab goes to from `control`, leaving `control` out; nullptr when no
    // other control takes the focus.
    HWND NextTabStop(HWND control) const;
    // Before `control` is disabled or hidden: a focus left on it would take every key
    // and do nothing with them, so it moves on in Tab order.
    void LeaveControl(HWND control);
    // The first control in Tab order that can take the focus and satisfies accept;
    // nullptr when none does.
    template <typename Accept> HWND FirstTabStop(Accept accept) const {
        for (int order = 0;; ++order) {
            const ControlDef* found = nullptr;
            for (const ControlDef& row : form_)
                if (row.TabOrder == order)
                    found = &row;
            if (found == nullptr)
                return nullptr;
            const HWND control = Control(found->Name);
            if (control != nullptr && Usable(control) && accept(*found))
                return control;
        }
    }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HFONT Font(bool bold, int pointSize, const char* family);
    void Draw(const ControlDef& row, const DRAWITEMSTRUCT& item) const;
    bool OnShape(const ControlDef& row) const;

    const FormDef& form_;
    HWND owner_;
    HWND hwnd_ = nullptr;
    std::vector<HWND> controls_; // by row
    std::map<std::tuple<bool, int, std::string>, HFONT> fonts_;
    HBRUSH cream_;
    HWND lastFocus_ = nullptr;
    bool modal_ = false;
    ModalResult modalResult_ = ModalResult::None;
};

// The cream of the header band and the dialog's button band.
inline constexpr COLORREF kCream = RGB(255, 251, 240);

} // namespace wizard::win32
