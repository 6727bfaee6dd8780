// The log's and the preview's line view through its window messages, as the window and
// the user drive it: what it holds, where it scrolls, what it selects, copies and paints.
#include "wizard/win32/LineView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace wizard::win32::test {
namespace {

// A shown top-level window holding one view of the given size, with a font of fixed metrics.
class ViewWindow {
public:
    ViewWindow(DWORD style, int width, int height) {
        parent_ = CreateWindowExW(0, L"STATIC", L"views", WS_POPUP | WS_VISIBLE, 0, 0, width + 40, height + 40, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
        hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, LineView::ClassName(), L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style,
                               10, 10, width, height, parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        view = LineView::Of(hwnd);
    }
    ~ViewWindow() {
        DestroyWindow(parent_);
        DeleteObject(font_);
    }
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    std::wstring Text() const {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    std::vector<std::wstring> Lines() const {
        std::vector<std::wstring> lines;
        for (std::size_t i = 0; i < view->LineCount(); ++i)
            lines.emplace_back(view->Line(i));
        return lines;
    }
    std::size_t Top() const { return static_cast<std::size_t>(SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0)); }
    std::size_t Rows() const { return static_cast<std::size_t>(SendMessageW(hwnd, EM_GETLINECOUNT, 0, 0)); }
    std::pair<DWORD, DWORD> Selection() const {
        DWORD from = 0, to = 0;
        SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return {from, to};
    }
    // A key with Ctrl held or not, as the thread's keyboard state shows it.
    void Key(WPARAM key, bool control = false, bool shift = false) {
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_CONTROL] = control ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
        SendMessageW(hwnd, WM_KEYDOWN, key, 0);
        state[VK_CONTROL] = state[VK_SHIFT] = 0;
        SetKeyboardState(state);
    }
    int LineHeight() const {
        const HDC dc = GetDC(hwnd);
        const HGDIOBJ old = SelectObject(dc, font_);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        return metrics.tmHeight;
    }
    int TextWidth(const wchar_t* text) const {
        const HDC dc = GetDC(hwnd);
        const HGDIOBJ old = SelectObject(dc, font_);
        SIZE size{};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        return size.cx;
    }
    int VisibleRows() const {
        RECT client{};
        GetClientRect(hwnd, &client);
        return client.bottom / LineHeight();
    }

    HWND hwnd = nullptr;
    LineView* view = nullptr;

private:
    HWND parent_ = nullptr;
    HFONT font_ = nullptr;
};

std::wstring Numbered(int count, const wchar_t* prefix = L"line ") {
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? L"\r\n" : L"") + std::wstring(prefix) + std::to_wstring(i);
    return text;
}

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"(no clipboard)";
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Whatever the pieces the text comes in, the view holds it byte for byte, and its lines
// break where the text breaks: CR LF (even split between two pieces), LF or CR.
TEST(Win32LineView, HoldsTheTextAsItCameAndBreaksItsLines) {
    struct Case {
        const char* Name;
        std::vector<std::wstring> Pieces;
        std::vector<std::wstring> Lines;
    };
    const Case cases[] = {
        {"one piece", {L"a\r\nb"}, {L"a", L"b"}},
        {"a line grows", {L"a", L"b\r\nc", L"d"}, {L"ab", L"cd"}},
        {"CR LF split between pieces", {L"a\r", L"\nb"}, {L"a", L"b"}},
        {"LF and CR alone", {L"a\n\nb\rc"}, {L"a", L"", L"b", L"c"}},
        {"an empty piece", {L"", L"x", L""}, {L"x"}},
        {"a break at the end", {L"end\r\n"}, {L"end", L""}},
        {"a tab and long lines",
         {L"\tx" + std::wstring(3000, L'y'), L"\r\n" + std::wstring(20, L'z')},
         {L"\tx" + std::wstring(3000, L'y'), std::wstring(20, L'z')}},
    };
    for (const DWORD style : {DWORD{0}, LineView::kNoWrap | WS_HSCROLL}) {
        ViewWindow w(style, 200, 100);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            SetWindowTextW(w.hwnd, L"old text\r\nto be replaced");
            SetWindowTextW(w.hwnd, L"");
            std::wstring whole;
            for (const std::wstring& piece : c.Pieces) {
                w.view->Append(piece, false);
                whole += piece;
            }
            EXPECT_EQ(w.Text(), whole);
            EXPECT_EQ(GetWindowTextLengthW(w.hwnd), static_cast<int>(whole.size()));
            EXPECT_EQ(w.Lines(), c.Lines);
        }
    }
    // A short buffer gets what fits, ended.
    ViewWindow w(0, 200, 100);
    SetWindowTextW(w.hwnd, L"abcdef");
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(GetWindowTextW(w.hwnd, buffer, 4), 3);
    EXPECT_EQ(std::wstring(buffer), L"abc");
}

// The log follows its end while it shows the end, and stays where the user scrolled to.
TEST(Win32LineView, FollowsTheEndOnlyWhileTheEndShows) {
    ViewWindow w(0, 300, 160);
    const std::size_t visible = static_cast<std::size_t>(w.VisibleRows());
    ASSERT_GT(visible, 2u);
    for (int part = 0; part < 10; ++part)
        w.view->Append((part > 0 ? L"\r\n" : L"") + Numbered(100), w.view->ShowsEnd());
    EXPECT_EQ(w.Rows(), 1000u);
    EXPECT_EQ(w.Top(), 1000u - visible);
    EXPECT_TRUE(w.view->ShowsEnd());

    SendMessageW(w.hwnd, EM_LINESCROLL, 0, -50);
    EXPECT_EQ(w.Top(), 950u - visible);
    EXPECT_FALSE(w.view->ShowsEnd());
    w.view->Append(L"\r\n" + Numbered(100), w.view->ShowsEnd());
    EXPECT_EQ(w.Top(), 950u - visible) << "the view moved under the reader";
    // The bar tells the same.
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w.hwnd, SB_VERT, &bar));
    EXPECT_EQ(bar.nMax, 1099);
    EXPECT_EQ(bar.nPage, visible);
    EXPECT_EQ(bar.nPos, static_cast<int>(950u - visible));
    // A replaced text starts at the top.
    SetWindowTextW(w.hwnd, Numbered(3).c_str());
    EXPECT_EQ(w.Top(), 0u);
    EXPECT_EQ(w.Rows(), 3u);
}

// The keys move the caret as in a read-only edit control, the view following it, and with
// Shift they select; Ctrl+End reaches the end. The bars and the wheel scroll alone.
TEST(Win32LineView, KeysMoveTheCaretAndShiftSelects) {
    ViewWindow w(LineView::kNoWrap | WS_HSCROLL, 300, 160);
    const std::size_t visible = static_cast<std::size_t>(w.VisibleRows());
    std::wstring text;
    std::vector<DWORD> starts;
    for (int i = 0; i < 500; ++i) {
        text += i > 0 ? L"\r\n" : L"";
        starts.push_back(static_cast<DWORD>(text.size()));
        text += L"line " + std::to_wstring(i);
    }
    SetWindowTextW(w.hwnd, text.c_str());
    EXPECT_EQ(SendMessageW(w.hwnd, WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTTAB),
              DLGC_WANTARROWS)
        << "Tab and Enter belong to the dialog";
    auto caret = [](DWORD at) { return std::make_pair(at, at); };
    w.Key(VK_END);
    EXPECT_EQ(w.Selection(), caret(6));
    w.Key(VK_RIGHT);
    EXPECT_EQ(w.Selection(), caret(starts[1])) << "the caret stopped inside CR LF";
    w.Key(VK_LEFT);
    EXPECT_EQ(w.Selection(), caret(6));
    w.Key(VK_HOME);
    w.Key(VK_DOWN, false, true);
    EXPECT_EQ(w.Selection(), std::make_pair(DWORD{0}, starts[1]));
    EXPECT_EQ(w.Top(), 0u);
    w.Key(VK_NEXT);
    EXPECT_EQ(w.Selection(), caret(starts[1 + visible]));
    EXPECT_EQ(w.Top(), visible);
    w.Key(VK_PRIOR);
    EXPECT_EQ(w.Selection(), caret(starts[1]));
    EXPECT_EQ(w.Top(), 0u);
    w.Key(VK_END, true);
    EXPECT_EQ(w.Selection(), caret(static_cast<DWORD>(text.size())));
    EXPECT_EQ(w.Top(), 500u - visible);
    w.Key(VK_NEXT);
    EXPECT_EQ(w.Top(), 500u - visible) << "scrolled past the end";
    w.Key(VK_HOME, true, true);
    EXPECT_EQ(w.Selection(), std::make_pair(DWORD{0}, static_cast<DWORD>(text.size())));
    EXPECT_EQ(w.Top(), 0u);
    // A wheel's notch scrolls as the system says, and leaves the caret.
    UINT perNotch = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    w.Key(VK_HOME, true);
    SendMessageW(w.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(w.Top(), perNotch);
    EXPECT_EQ(w.Selection(), caret(0));

    // Up and down keep the column the caret started from, through a shorter line.
    SetWindowTextW(w.hwnd, L"abcdefgh\r\nab\r\nabcdefgh");
    for (int i = 0; i < 6; ++i)
        w.Key(VK_RIGHT);
    w.Key(VK_DOWN);
    EXPECT_EQ(w.Selection(), caret(12));
    w.Key(VK_DOWN);
    EXPECT_EQ(w.Selection(), caret(20));
}

// A log line wider than the view wraps between words (a word longer than a row is cut),
// and takes fewer rows when the view is wider; without wrapping it runs past the edge
// and the horizontal bar reaches it.
TEST(Win32LineView, LongLinesWrapBetweenWordsOrRunPastTheEdge) {
    std::wstring words;
    for (int i = 0; i < 60; ++i)
        words += (i > 0 ? L" " : L"") + std::wstring(1 + i % 7, static_cast<wchar_t>(L'a' + i % 26));
    const std::wstring text = L"short\r\n" + words + L"\r\n" + std::wstring(400, L'x') + L"\r\nlast";

    ViewWindow w(0, 200, 160);
    SetWindowTextW(w.hwnd, text.c_str());
    const std::size_t narrow = w.Rows();
    EXPECT_GT(narrow, 6u);
    // Each row after the first of the words' line starts a word: a click at the start of
    // the second row lands just after a space.
    const int height = w.LineHeight();
    SendMessageW(w.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(0, height * 2 + height / 2));
    SendMessageW(w.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(0, height * 2 + height / 2));
    const DWORD at = w.Selection().first;
    ASSERT_GT(at, 7u + 1u);
    EXPECT_EQ(text[at - 1], L' ') << "a row starts inside a word at " << at;
    EXPECT_NE(text[at], L' ');

    MoveWindow(w.hwnd, 10, 10, 400, 160, TRUE);
    const std::size_t wide = w.Rows();
    EXPECT_LT(wide, narrow);
    EXPECT_GT(wide, 4u);
    EXPECT_EQ(w.Lines().size(), 4u);

    // A line of a million characters (a name nobody checked) wraps into its rows, the
    // last of which ends with the line.
    std::wstring huge;
    while (huge.size() < 1000000)
        huge += L"word" + std::to_wstring(huge.size() % 97) + L" ";
    huge += L"last";
    SetWindowTextW(w.hwnd, huge.c_str());
    const std::size_t hugeRows = w.Rows();
    EXPECT_GT(hugeRows, huge.size() / 400);
    w.Key(VK_END, true);
    EXPECT_EQ(w.Top() + static_cast<std::size_t>(w.VisibleRows()), hugeRows);
    const int lastRowY = static_cast<int>(hugeRows - 1 - w.Top()) * height + height / 2;
    SendMessageW(w.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(395, lastRowY));
    SendMessageW(w.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(395, lastRowY));
    EXPECT_EQ(w.Selection().first, static_cast<DWORD>(huge.size()));

    ViewWindow flat(LineView::kNoWrap | WS_HSCROLL, 200, 160);
    SetWindowTextW(flat.hwnd, text.c_str());
    EXPECT_EQ(flat.Rows(), 4u);
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(flat.hwnd, SB_HORZ, &bar));
    EXPECT_GT(bar.nMax + 1, 400 * 5) << "the bar does not reach the end of the longest line";
    // The caret at the end of the longest line brings the view there.
    flat.Key(VK_DOWN);
    flat.Key(VK_DOWN);
    flat.Key(VK_END);
    EXPECT_TRUE(GetScrollInfo(flat.hwnd, SB_HORZ, &bar));
    EXPECT_EQ(bar.nPos + static_cast<int>(bar.nPage), bar.nMax + 1);
}

// Ctrl+A selects everything and Ctrl+C copies it with its line breaks; a drag selects from
// where it starts to where it ends.
TEST(Win32LineView, SelectsAndCopiesWithTheLineBreaks) {
    ViewWindow w(LineView::kNoWrap | WS_HSCROLL, 300, 160);
    const std::wstring text = L"first line\r\nsecond line\r\nthird";
    SetWindowTextW(w.hwnd, text.c_str());
    SetFocus(w.hwnd);
    w.Key('A', true);
    EXPECT_EQ(w.Selection(), std::make_pair(DWORD{0}, static_cast<DWORD>(text.size())));
    w.Key('C', true);
    EXPECT_EQ(ClipboardText(), text);

    const int height = w.LineHeight();
    // Inside "second", whatever the font.
    const int kWordX = 2 + w.TextWidth(L"sec");
    SendMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, height / 2));
    SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(290, height + height / 2));
    SendMessageW(w.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(290, height + height / 2));
    EXPECT_EQ(w.Selection(), std::make_pair(DWORD{0}, static_cast<DWORD>(text.find(L"\r\nthird"))));
    SendMessageW(w.hwnd, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), L"first line\r\nsecond line");
    // Shift+click extends from the same start.
    SendMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(290, height * 2 + height / 2));
    SendMessageW(w.hwnd, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(w.Selection(), std::make_pair(DWORD{0}, static_cast<DWORD>(text.size())));
    // A drag held below the view goes on scrolling, and selecting, until the button is let go.
    SetWindowTextW(w.hwnd, Numbered(300).c_str());
    SendMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, height / 2));
    RECT client{};
    GetClientRect(w.hwnd, &client);
    // The system's own mouse moves, made as the capture changes, find the mouse there too.
    POINT below{10, client.bottom + 5};
    ClientToScreen(w.hwnd, &below);
    SetCursorPos(below.x, below.y);
    SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, client.bottom + 5));
    const auto until = GetTickCount64() + 5000;
    for (MSG msg{}; w.Top() < 20 && GetTickCount64() < until;) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            Sleep(5);
    }
    EXPECT_GE(w.Top(), 20u) << "the drag stopped scrolling";
    SendMessageW(w.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, client.bottom + 5));
    const std::size_t stopped = w.Top();
    EXPECT_GT(w.Selection().second, 20u * 8u);
    Sleep(200);
    for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageW(&msg);
    EXPECT_EQ(w.Top(), stopped) << "it scrolled on after the button was let go";
    SetWindowTextW(w.hwnd, text.c_str());

    // A double click takes the word under it.
    SendMessageW(w.hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(kWordX, height + height / 2));
    EXPECT_EQ(w.Selection(), std::make_pair(DWORD{12}, DWORD{18}));
    SendMessageW(w.hwnd, EM_SETSEL, 6, 10);
    SendMessageW(w.hwnd, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), L"line");
}

// What the view paints: the rows in view, nothing below the last line, and the selection
// in the system's highlight while the view has the focus.
TEST(Win32LineView, PaintsTheRowsInViewAndTheSelection) {
    ViewWindow w(LineView::kNoWrap | WS_HSCROLL, 300, 160);
    RECT client{};
    GetClientRect(w.hwnd, &client);
    const int width = client.right, height = client.bottom, row = w.LineHeight();
    auto paint = [&] {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        const HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(w.hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        std::vector<std::uint32_t> copy(pixels, pixels + width * height);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return copy;
    };
    // The distinct colours in rows [from, to) of the picture.
    auto colours = [&](const std::vector<std::uint32_t>& picture, int from, int to) {
        std::vector<std::uint32_t> seen;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < width; ++x)
                if (std::find(seen.begin(), seen.end(), picture[y * width + x] & 0xFFFFFF) == seen.end())
                    seen.push_back(picture[y * width + x] & 0xFFFFFF);
        return seen;
    };
    SetWindowTextW(w.hwnd, Numbered(2000).c_str());
    SendMessageW(w.hwnd, EM_LINESCROLL, 0, 1500);
    SetWindowTextW(w.hwnd, L"one\r\ntwo");
    std::vector<std::uint32_t> picture = paint();
    EXPECT_GT(colours(picture, 0, row).size(), 1u) << "the first row is blank";
    EXPECT_GT(colours(picture, row, 2 * row).size(), 1u) << "the second row is blank";
    EXPECT_EQ(colours(picture, 2 * row, height).size(), 1u) << "something below the last line";

    // A line far wider than the view, scrolled to its end: its last characters show.
    SetWindowTextW(w.hwnd, (std::wstring(100000, L'w') + L"end\r\nx").c_str());
    w.Key(VK_END);
    picture = paint();
    EXPECT_GT(colours(picture, 0, row).size(), 1u) << "the end of a long line is blank";
    EXPECT_EQ(colours(picture, 2 * row, height).size(), 1u);
    SetWindowTextW(w.hwnd, L"one\r\ntwo");

    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const std::uint32_t highlightPixel =
        (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
    auto highlighted = [&](const std::vector<std::uint32_t>& p, int from, int to) {
        const std::vector<std::uint32_t> seen = colours(p, from, to);
        return std::find(seen.begin(), seen.end(), highlightPixel) != seen.end();
    };
    SetFocus(w.hwnd);
    SendMessageW(w.hwnd, EM_SETSEL, 5, 8);
    picture = paint();
    EXPECT_FALSE(highlighted(picture, 0, row));
    EXPECT_TRUE(highlighted(picture, row, 2 * row));
    SetFocus(nullptr);
    EXPECT_FALSE(highlighted(paint(), row, 2 * row)) << "a selection shows without the focus";
}

} // namespace
} // namespace wizard::win32::test
