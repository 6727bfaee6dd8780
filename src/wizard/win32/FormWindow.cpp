#include "wizard/win32/FormWindow.h"

#include "wizard/win32/LineView.h"
#include "wizard/win32/Win32Text.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace wizard::win32 {

namespace {

bool Is(const ControlDef& row, const char* base) {
    return std::strcmp(row.Base, base) == 0;
}

bool IsDrawn(const ControlDef& row) {
    return std::strcmp(row.Class, "Shape") == 0 || std::strcmp(row.Class, "Bevel") == 0 ||
           std::strcmp(row.Class, "ImageView") == 0;
}

// An empty dialog template: the controls come from the table, the size is set after.
struct alignas(DWORD) EmptyTemplate {
    DLGTEMPLATE Header;
    WORD Menu = 0, Class = 0, Title = 0;
};

} // namespace

FormWindow::FormWindow(const FormDef& form, HWND owner, bool mainWindow)
    : form_(form), owner_(owner), cream_(CreateSolidBrush(kCream)) {
    EmptyTemplate tmpl{};
    const DWORD style = mainWindow ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN
                                   : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
    const DWORD exStyle = mainWindow ? WS_EX_APPWINDOW : WS_EX_DLGMODALFRAME;
    tmpl.Header.style = style;
    tmpl.Header.dwExtendedStyle = exStyle;
    hwnd_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &tmpl.Header, owner, DialogProc,
                                       reinterpret_cast<LPARAM>(this));
    if (hwnd_ == nullptr)
        throw std::runtime_error("Cannot create the window " + std::string(form.Class) + " (error " +
                                 std::to_string(GetLastError()) + ")");
    SetWindowTextW(hwnd_, FromUtf8(form.Caption).c_str());
    RECT frame{0, 0, form.Width, form.Height};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // The main window opens at its designed place; the dialogs are centred when shown.
    SetWindowPos(hwnd_, nullptr, mainWindow ? 357 : 0, mainWindow ? 170 : 0, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    CreateControls();
}

FormWindow::~FormWindow() {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) {
        SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        DestroyWindow(hwnd_);
    }
    for (const auto& [key, font] : fonts_)
        DeleteObject(font);
    DeleteObject(cream_);
}

HFONT FormWindow::Font(bool bold, int pointSize, const char* family) {
    const std::string face = family != nullptr ? family : form_.FontFamily;
    const int size = pointSize > 0 ? pointSize : form_.PointSize;
    const auto key = std::make_tuple(bold, size, face);
    if (const auto it = fonts_.find(key); it != fonts_.end())
        return it->second;
    // Point sizes at 96 dots per inch, as the forms were designed.
    const HFONT font = CreateFontW(-MulDiv(size, 96, 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_SWISS, FromUtf8(face).c_str());
    fonts_[key] = font;
    return font;
}

void FormWindow::CreateControls() {
    controls_.assign(static_cast<std::size_t>(form_.Count), nullptr);
    // The first window created is the first in Tab order and the topmost, so the Tab
    // stops come first in their order, then the rest backwards: what a form lists later
    // lies above what it lists earlier (the header labels above their cream shape).
    std::vector<int> order;
    for (int i = 0; i < form_.Count; ++i)
        if (form_.Controls[i].TabOrder >= 0)
            order.push_back(i);
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return form_.Controls[a].TabOrder < form_.Controls[b].TabOrder; });
    for (int i = form_.Count - 1; i >= 0; --i)
        if (form_.Controls[i].TabOrder < 0 && !form_.Controls[i].Container)
            order.push_back(i);

    bool previousRadio = false;
    for (const int i : order) {
        const ControlDef& row = form_.Controls[i];
        const wchar_t* cls = WC_STATICW;
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
        DWORD exStyle = 0;
        const bool radio = Is(row, "QRadioButton");
        // Radio buttons in a row are one group, one Tab stop; everything else starts its own.
        if (!(radio && previousRadio))
            style |= WS_GROUP;
        previousRadio = radio;
        if (IsDrawn(row)) {
            style |= SS_OWNERDRAW;
        } else if (Is(row, "QLabel")) {
            style |= (row.WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP) | SS_NOPREFIX;
            if (std::strcmp(row.Class, "ClickLabel") == 0)
                style |= SS_NOTIFY;
        } else if (Is(row, "QPushButton")) {
            cls = WC_BUTTONW;
            style |= WS_TABSTOP | (row.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        } else if (radio) {
            cls = WC_BUTTONW;
            style |= BS_AUTORADIOBUTTON | (row.Checked == Tri::True ? WS_TABSTOP : 0);
        } else if (Is(row, "QCheckBox")) {
            cls = WC_BUTTONW;
            style |= WS_TABSTOP | BS_AUTOCHECKBOX;
            if (row.WordWrap)
                style |= BS_MULTILINE;
        } else if (Is(row, "QLineEdit")) {
            cls = WC_EDITW;
            style |= WS_TABSTOP | ES_AUTOHSCROLL;
            exStyle |= WS_EX_CLIENTEDGE;
        } else if (Is(row, "QPlainTextEdit") && row.ReadOnly) {
            // The log and the preview hold far more lines than the edit control takes in time.
            cls = LineView::ClassName();
            style |= WS_TABSTOP | WS_VSCROLL | (row.NoLineWrap ? LineView::kNoWrap | WS_HSCROLL : 0);
            exStyle |= WS_EX_CLIENTEDGE;
        } else if (Is(row, "QPlainTextEdit")) {
            cls = WC_EDITW;
            style |= WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | (row.ReadOnly ? ES_READONLY : 0);
            if (row.NoLineWrap)
                style |= ES_AUTOHSCROLL | WS_HSCROLL;
            exStyle |= WS_EX_CLIENTEDGE;
        } else if (Is(row, "QTreeWidget")) {
            cls = WC_TREEVIEWW;
            style |= WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
            exStyle |= WS_EX_CLIENTEDGE;
        }
        if (row.Visible != Tri::False && row.Page <= 0)
            style |= WS_VISIBLE;
        if (row.Enabled == Tri::False)
            style |= WS_DISABLED;
        const std::wstring text = row.Text != nullptr ? FromUtf8(row.Text) : std::wstring();
        const HWND control = CreateWindowExW(exStyle, cls, text.c_str(), style, row.X, row.Y, row.Width, row.Height,
                                             hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + i)),
                                             GetModuleHandleW(nullptr), nullptr);
        if (control == nullptr)
            throw std::runtime_error(std::string("Cannot create the control ") + row.Name);
        if (Is(row, "QTreeWidget")) {
            // Set after creation, as the control reads this style only then.
            SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | TVS_CHECKBOXES);
        }
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(row.Bold, row.PointSize, row.FontFamily)),
                     FALSE);
        if (row.Checked == Tri::True)
            SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
        controls_[static_cast<std::size_t>(i)] = control;
        if (row.Default)
            SendMessageW(hwnd_, DM_SETDEFID, static_cast<WPARAM>(kFirstId + i), 0);
    }
    for (const ControlDef& row : form_)
        if (!row.Container)
            FitText(row);
}

namespace {

// The DrawText flags the control draws its text with: a static control breaks words
// unless told not to, a button only when it may take several lines.
UINT DrawFlags(HWND control) {
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    wchar_t cls[32] = {};
    GetClassNameW(control, cls, 32);
    if (lstrcmpiW(cls, WC_STATICW) == 0) {
        const LONG_PTR type = style & SS_TYPEMASK;
        UINT flags = DT_LEFT | DT_EXPANDTABS;
        if (type == SS_LEFT)
            flags |= DT_WORDBREAK;
        else if (type == SS_SIMPLE)
            flags = DT_LEFT | DT_SINGLELINE;
        if ((style & SS_NOPREFIX) != 0)
            flags |= DT_NOPREFIX;
        return flags;
    }
    return DT_LEFT | ((style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

// The room the text takes at most `width` wide (0: as wide as it wants), as the control
// draws it with `flags`.
SIZE TextSize(HWND control, int width, UINT flags) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    // A word break at width 0 would put every word on a line of its own.
    if (width == 0)
        flags &= ~static_cast<UINT>(DT_WORDBREAK);
    RECT need{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), length, &need, DT_CALCRECT | flags);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{need.right, need.bottom};
}

// Beyond its text, a check or radio box draws its box, the gap after it and the focus
// frame one pixel around the text.
constexpr int kFocusFrame = 2;
constexpr int kRightMargin = 8;

// The width a check or radio box draws before its text.
int CheckBoxRoom(HWND control) {
    const bool radio = (GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    // The box as the theme draws it; without a theme, as the system sizes it.
    SIZE box{GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK)};
    if (const HTHEME theme = OpenThemeData(control, L"Button")) {
        SIZE themed{};
        if (SUCCEEDED(
                GetThemePartSize(theme, dc, radio ? BP_RADIOBUTTON : BP_CHECKBOX,
                                 radio ? static_cast<int>(RBS_UNCHECKEDNORMAL) : static_cast<int>(CBS_UNCHECKEDNORMAL),
                                 nullptr, TS_DRAW, &themed)))
            box = themed;
        CloseThemeData(theme);
    }
    // The button leaves half a digit's width between its box and its text.
    INT digit = 0;
    GetCharWidth32W(dc, L'0', L'0', &digit);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return box.cx + digit / 2 + kFocusFrame;
}

} // namespace

void FormWindow::FitText(const ControlDef& row) {
    const HWND control = Control(row.Name);
    if (control == nullptr || row.Text == nullptr || GetWindowTextLengthW(control) == 0 ||
        std::strcmp(row.Name, "lblerrormsg") == 0)
        return;
    RECT now{};
    GetWindowRect(control, &now);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&now), 2);
    // Nothing stands to the right of a grown control in these forms.
    const int right = std::max(row.Width, form_.Width - kRightMargin - static_cast<int>(now.left));
    int width = row.Width, height = row.Height;
    if (Is(row, "QLabel")) {
        bool wrap = row.WordWrap;
        if (!wrap) {
            const SIZE line = TextSize(control, 0, DrawFlags(control));
            if (line.cx <= right) {
                // A label that outgrows its design takes the room up to the margin, not
                // just what GDI measures: Wine's X11 driver draws a line a few pixels
                // longer than that, and would cut its last character.
                width = line.cx > width ? right : width;
                height = std::max<int>(height, line.cy);
            } else {
                wrap = true;
                SetWindowLongPtrW(control, GWL_STYLE,
                                  (GetWindowLongPtrW(control, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK)) |
                                      SS_LEFT);
                width = right;
            }
        }
        if (wrap) {
            // Widen first, up to the edge; grow downwards only when that is not enough.
            const UINT flags = DrawFlags(control);
            auto fits = [&](int w) {
                const SIZE need = TextSize(control, w, flags);
                return need.cx <= w && need.cy <= height;
            };
            while (width < right && !fits(width))
                width = std::min(right, width + 4);
            height = std::max<int>(height, TextSize(control, width, flags).cy);
        }
    } else if (Is(row, "QCheckBox") || Is(row, "QRadioButton")) {
        const int box = CheckBoxRoom(control);
        const int wanted = TextSize(control, 0, DrawFlags(control)).cx + box;
        if (wanted <= width)
            return;
        // A box wraps badly in the room of its box; it may take the window's margin first,
        // and takes all of that room, for the reason a grown label does.
        width = std::max(right, form_.Width - static_cast<int>(now.left));
        if (width < wanted) {
            SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | BS_MULTILINE);
            height = std::max<int>(height, TextSize(control, width - box, DrawFlags(control)).cy);
        }
    } else {
        return;
    }
    SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND FormWindow::NextTabStop(HWND control) const {
    const ControlDef* from = RowOf(control);
    if (from == nullptr || from->TabOrder < 0)
        return nullptr;
    int stops = 0;
    for (const ControlDef& row : form_)
        stops = std::max(stops, row.TabOrder + 1);
    // Round the form's order once, as Tab does.
    for (int step = 1; step < stops; ++step) {
        const int order = (from->TabOrder + step) % stops;
        for (const ControlDef& row : form_) {
            const HWND candidate = row.TabOrder == order ? Control(row.Name) : nullptr;
            if (candidate != nullptr && Usable(candidate) &&
                (GetWindowLongPtrW(candidate, GWL_STYLE) & WS_TABSTOP) != 0)
                return candidate;
        }
    }
    return nullptr;
}

void FormWindow::LeaveControl(HWND control) {
    if (GetFocus() != control)
        return;
    const HWND next = NextTabStop(control);
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next != nullptr ? next : hwnd_), TRUE);
}

HWND FormWindow::FirstFocus() const {
    return FirstTabStop([](const ControlDef&) { return true; });
}

HWND FormWindow::Control(const char* name) const {
    for (int i = 0; i < form_.Count; ++i)
        if (std::strcmp(form_.Controls[i].Name, name) == 0)
            return controls_[static_cast<std::size_t>(i)];
    throw std::out_of_range(std::string("No control ") + name + " on " + form_.Class);
}

const ControlDef* FormWindow::RowOf(HWND control) const {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i] == control && control != nullptr)
            return &form_.Controls[i];
    return nullptr;
}

void FormWindow::SetText(const char* name, const std::wstring& text) {
    SetWindowTextW(Control(name), text.c_str());
}

std::wstring FormWindow::Text(HWND control) const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

void FormWindow::MoveControl(const ControlDef& row, int x, int y) {
    const HWND control = Control(row.Name);
    if (control != nullptr)
        SetWindowPos(control, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool FormWindow::OnShape(const ControlDef& row) const {
    for (const ControlDef& shape : form_)
        if (std::strcmp(shape.Class, "Shape") == 0 && std::strcmp(shape.Parent, row.Parent) == 0 && row.X >= shape.X &&
            row.Y >= shape.Y && row.X + row.Width <= shape.X + shape.Width &&
            row.Y + row.Height <= shape.Y + shape.Height)
            return true;
    return false;
}

HBITMAP FormWindow::Picture(const ControlDef&) const {
    return nullptr;
}

void FormWindow::Draw(const ControlDef& row, const DRAWITEMSTRUCT& item) const {
    RECT r = item.rcItem;
    if (std::strcmp(row.Class, "Shape") == 0) {
        FillRect(item.hDC, &r, cream_);
    } else if (std::strcmp(row.Class, "Bevel") == 0) {
        FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(item.hDC, &r, EDGE_ETCHED, row.BottomEdge ? BF_BOTTOM : BF_TOP);
    } else if (const HBITMAP picture = Picture(row)) {
        const HDC source = CreateCompatibleDC(item.hDC);
        const HGDIOBJ old = SelectObject(source, picture);
        BITMAP info{};
        GetObjectW(picture, sizeof info, &info);
        FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
        // Drawn at its own size from the top left, as the forms place their pictures.
        const int width = std::min<int>(info.bmWidth, r.right), height = std::min<int>(info.bmHeight, r.bottom);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(item.hDC, 0, 0, width, height, source, 0, 0, width, height, blend);
        SelectObject(source, old);
        DeleteDC(source);
    } else {
        FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
}

LRESULT FormWindow::OnNotify(const ControlDef&, NMHDR&) {
    return 0;
}

bool FormWindow::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) {
    return false;
}

INT_PTR CALLBACK FormWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return FALSE;
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (self == nullptr)
        return FALSE;
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        // The windows catch at their handlers' edge; nothing may unwind into the system.
        return FALSE;
    }
}

INT_PTR FormWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (OnMessage(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
        const int index = id - kFirstId;
        if (index >= 0 && index < form_.Count && lParam != 0)
            OnCommand(form_.Controls[index], HIWORD(wParam));
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (const ControlDef* row = RowOf(header->hwndFrom)) {
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, OnNotify(*row, *header));
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (const ControlDef* row = RowOf(item->hwndItem)) {
            Draw(*row, *item);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // Labels on a cream shape take its colour; the rest keep the button face.
        const ControlDef* row = RowOf(reinterpret_cast<HWND>(lParam));
        if (row != nullptr && OnShape(*row)) {
            SetBkColor(reinterpret_cast<HDC>(wParam), kCream);
            return reinterpret_cast<INT_PTR>(cream_);
        }
        return FALSE;
    }
    case WM_CLOSE:
        OnClose();
        return TRUE;
    default:
        return FALSE;
    }
}

ModalResult FormWindow::ShowModal() {
    if (owner_ != nullptr) {
        RECT o{}, w{};
        GetWindowRect(owner_, &o);
        GetWindowRect(hwnd_, &w);
        const int width = w.right - w.left, height = w.bottom - w.top;
        SetWindowPos(hwnd_, nullptr, o.left + (o.right - o.left - width) / 2, o.top + (o.bottom - o.top - height) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Disabling the owner takes the focus from it, and what activation gives back is
    // whatever the owner last saved; the owner's focus is put back as it was instead.
    const HWND focus = GetFocus();
    const HWND ownerFocus = owner_ != nullptr && IsChild(owner_, focus) ? focus : nullptr;
    if (owner_ != nullptr)
        EnableWindow(owner_, FALSE);
    modal_ = true;
    modalResult_ = ModalResult::None;
    ShowWindow(hwnd_, SW_SHOW);
    // The window is only hidden between showings, so the focus returns where it was.
    if (const HWND first = lastFocus_ != nullptr ? lastFocus_ : FirstFocus())
        SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    MSG msg{};
    bool quit = false;
    while (modal_) {
        if (!PumpOne(msg)) {
            quit = true;
            break;
        }
    }
    modal_ = false;
    if (owner_ != nullptr)
        EnableWindow(owner_, TRUE);
    ShowWindow(hwnd_, SW_HIDE);
    if (owner_ != nullptr) {
        SetActiveWindow(owner_);
        if (ownerFocus != nullptr && Usable(ownerFocus))
            SendMessageW(owner_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ownerFocus), TRUE);
    }
    if (quit)
        PostQuitMessage(static_cast<int>(msg.wParam));
    return modalResult_;
}

void FormWindow::EndModal(ModalResult result) {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hwnd_, focus))
        lastFocus_ = focus;
    modalResult_ = result;
    modal_ = false;
}

bool FormWindow::PumpOne(MSG& msg) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
        return false;
    const HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root == nullptr || !DialogMessage(root, msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

bool FormWindow::DialogMessage(HWND dialog, MSG& msg) {
    // The dialog manager presses the button drawn as default, which only its own focus
    // moves make; a focus given back on activation leaves Enter with the form's default
    // button. Enter belongs to the focused push button, as the focus frame shows.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(dialog, focus) &&
            (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) != 0)
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
    }
    return IsDialogMessageW(dialog, &msg) != FALSE;
}

} // namespace wizard::win32
