/*
 * Implements a read-only text control for long, growing text that answers many of the edit
 * control's messages. The text is one string; a table of line spans indexes it and, when wrapping,
 * a second table gives each line's first screen row. New text runs through SplitFrom, then
 * LayOutFrom, then the scroll bars, while a new font or width starts later in that chain, since
 * each step reads what the one before it stored. Selection and caret are offsets into the string,
 * turned into rows and pixels by the same measuring code that drawing uses. WindowProc ties one
 * view to each window and hands its messages to Handle.
 */
#include "wizard/win32/LineView.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <stdexcept>

namespace wizard::win32 {

namespace {

// The room between the border and the text, as the edit control leaves it.
constexpr int kMargin = 2;
// Menu commands start at 1 because TrackPopupMenu returns 0 when nothing was chosen.
constexpr UINT kCopyCommand = 1;
constexpr UINT kSelectAllCommand = 2;
constexpr UINT_PTR kDragTimer = 1;

// A device context of the control with its font chosen, for measuring and drawing.
class FontDC {
public:
    FontDC(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
        // The fallback for a null font is the same one Paint uses, so measured positions agree
        // with what is drawn.
        old_ = SelectObject(dc_, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    }
    // The old font goes back in before the context is released, so the control's font is not left
    // selected in it.
    ~FontDC() {
        SelectObject(dc_, old_);
        ReleaseDC(hwnd_, dc_);
    }
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_;
};

// Length counts UTF-16 units. Callers pass runs without tabs, because tab stops are worked out in
// Pieces.
int Width(HDC dc, const wchar_t* text, std::size_t length) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
    return size.cx;
}

// The high bit of GetKeyState tells whether the key was down as of the message now being handled,
// not at this very instant.
bool Pressed(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

const wchar_t* LineView::ClassName() {
    static constexpr wchar_t kName[] = L"KvxLineView";
    static std::once_flag registered;
    // If registration throws, call_once leaves the flag unset and the next call tries again.
    std::call_once(registered, [] {
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof cls;
        // Without CS_DBLCLKS the window would never get WM_LBUTTONDBLCLK, which selects a word.
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = &LineView::WindowProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)); // IDC_IBEAM, in its wide form
        cls.lpszClassName = kName;
        if (RegisterClassExW(&cls) == 0)
            throw std::runtime_error("Cannot register the window class of the line view");
    });
    return kName;
}

// The window procedure serves as the type check before the user data is cast. A window of another
// class, or one whose procedure has been replaced, gives null.
LineView* LineView::Of(HWND control) {
    if (control == nullptr ||
        GetWindowLongPtrW(control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&LineView::WindowProc))
        return nullptr;
    return reinterpret_cast<LineView*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

// Wrapping is settled here from the creation style. The view is built during WM_NCCREATE, before
// Measure has run; Reset on the empty text makes sure there is one line and one row from the
// start, and WM_CREATE brings the real text.
LineView::LineView(HWND hwnd, DWORD style) : hwnd_(hwnd), wrap_((style & kNoWrap) == 0) {
    Reset();
}

// The view lives from WM_NCCREATE to WM_NCDESTROY, with its pointer in the window's user data.
// Messages that come before or after that find null there and get the default handling.
LRESULT CALLBACK LineView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<LineView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        view = new LineView(hwnd, static_cast<DWORD>(create->style));
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    if (view == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Cleared before the delete, so that no later message can reach the freed view.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete view;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // No exception crosses into the system's dispatch: a view that cannot grow its
    // text keeps what it had.
    try {
        return view->Handle(message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

// Rebuilds everything derived from text_ and puts scroll position and selection back to the start.
// It touches neither bars nor screen, so SetText does that afterwards.
void LineView::Reset() {
    lines_.clear();
    firstRow_.assign(1, 0);
    widest_ = 0;
    top_ = 0;
    left_ = 0;
    anchor_ = caret_ = 0;
    SplitFrom(0);
    LayOutFrom(0);
}

// InvalidateRect and UpdateBars are called here directly because Reset sets top_ and left_ itself,
// without going through ScrollTo.
void LineView::SetText(std::wstring_view text) {
    text_.assign(text);
    Reset();
    UpdateBars();
    InvalidateRect(hwnd_, nullptr, FALSE);
    PlaceCaret();
}

// Adds text at the end and redoes only the tail of the tables. Offsets before the end do not move,
// so the selection stays on the same characters. With follow set, the view scrolls to the last
// row.
void LineView::Append(std::wstring_view text, bool follow) {
    if (text.empty())
        return;
    // The last line grows, and a CR LF may be split between two appends: both lines
    // before the end are taken again.
    const std::size_t from = lines_.size() >= 2 ? lines_.size() - 2 : 0;
    // Taken before the layout changes: the first row whose content may differ. Without wrapping, a
    // row is a line. Example for the two lines: "a\r" is split as {0,1} and {2,0}; after "\nb"
    // arrives the break is two units long and the second line becomes {3,1}.
    const std::size_t firstChanged = wrap_ ? firstRow_[from] : from;
    text_.append(text);
    SplitFrom(from);
    LayOutFrom(from);
    const std::size_t visible = static_cast<std::size_t>(VisibleRows());
    if (follow)
        ScrollTo(static_cast<std::ptrdiff_t>(rows_), left_);
    UpdateBars();
    // Lines added below the view change only the bars.
    if (firstChanged < top_ + visible)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

// True as well when the whole text is shorter than the view.
bool LineView::ShowsEnd() const {
    return top_ + static_cast<std::size_t>(VisibleRows()) >= rows_;
}

// The line without its break, as a view into text_ that holds until the text changes. An index
// past the end throws std::out_of_range.
std::wstring_view LineView::Line(std::size_t index) const {
    const LineSpan& line = lines_.at(index);
    return std::wstring_view(text_).substr(line.Start, line.Length);
}

// Rebuilds the line table from the given line to the end of the text; the lines before it must
// still be right. CR, LF and CR LF each end a line, and what follows the last break is a line too,
// even if empty. So there is always at least one line, which Row and LayOutFrom count on. "a\r\nb"
// gives {0,1} and {3,1}.
void LineView::SplitFrom(std::size_t from) {
    brokenLine_ = kNoLine;
    // The start must be read before the resize below drops that line.
    std::size_t pos = from < lines_.size() ? lines_[from].Start : (lines_.empty() ? 0 : text_.size());
    lines_.resize(std::min(from, lines_.size()));
    for (;;) {
        const std::size_t br = text_.find_first_of(L"\r\n", pos);
        if (br == std::wstring::npos) {
            lines_.push_back({pos, text_.size() - pos});
            return;
        }
        lines_.push_back({pos, br - pos});
        pos = br + (text_[br] == L'\r' && br + 1 < text_.size() && text_[br + 1] == L'\n' ? 2 : 1);
    }
}

// Recomputes rows from the given line on. When wrapping, firstRow_ has one entry more than there
// are lines: entry i is the first row of line i and the last entry is the row total. Lines of 1, 3
// and 1 rows give 0, 1, 4, 5.
void LineView::LayOutFrom(std::size_t from) {
    FontDC dc(hwnd_, font_);
    if (wrap_) {
        layoutWidth_ = TextWidth();
        // The entry for the given line itself is kept, as it depends on earlier lines alone.
        firstRow_.resize(from + 1);
        for (std::size_t i = from; i < lines_.size(); ++i)
            firstRow_.push_back(firstRow_[i] + Breaks(dc, Line(i)).size());
        rows_ = firstRow_.back();
        return;
    }
    rows_ = lines_.size();
    for (std::size_t i = from; i < lines_.size(); ++i) {
        const std::wstring_view line = Line(i);
        // Only a line that could be wider than the widest so far is measured: most are not.
        const std::size_t tabs = static_cast<std::size_t>(std::count(line.begin(), line.end(), L'\t'));
        // An upper limit for the width: each character at its widest, plus a full tab stop for
        // each tab. With a widest line of 800 pixels and characters of at most 20, a line of 30
        // without tabs comes to 600 and is skipped.
        const std::size_t bound =
            line.size() * static_cast<std::size_t>(maxCharWidth_) + tabs * static_cast<std::size_t>(tabWidth_);
        if (bound > static_cast<std::size_t>(widest_))
            widest_ = std::max(widest_, Extent(dc, line));
    }
}

// Walks the text in runs between tabs and calls piece with each run, its x from the start of the
// text and its width. Returns the x after the last character, trailing tabs included. Extent, and
// through it the caret, the mouse and the drawing, rest on this one walk, so they agree on where
// tabs lead.
template <typename Piece> int LineView::Pieces(HDC dc, std::wstring_view text, Piece&& piece) const {
    int x = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t tab = std::min(text.find(L'\t', pos), text.size());
        if (tab > pos) {
            const int width = Width(dc, text.data() + pos, tab - pos);
            piece(text.substr(pos, tab - pos), x, width);
            x += width;
        }
        // A tab moves at least one pixel, to the next stop strictly beyond x. With stops every 48,
        // both 48 and 50 lead to 96.
        if (tab < text.size())
            x = (x / tabWidth_ + 1) * tabWidth_;
        pos = tab + 1;
    }
    return x;
}

int LineView::Extent(HDC dc, std::wstring_view text) const {
    return Pieces(dc, text, [](std::wstring_view, int, int) {});
}

// How many leading UTF-16 units fit in the width; 0 if not even the first does. Text without tabs
// is measured in one system call, the rest by bisection.
std::size_t LineView::Fitting(HDC dc, std::wstring_view text, int width) const {
    if (text.find(L'\t') == std::wstring_view::npos) {
        INT count = 0;
        SIZE size{};
        GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), width, &count, nullptr, &size);
        return static_cast<std::size_t>(std::max(count, 0));
    }
    // Tab stops depend on what comes before them: the longest prefix that fits is sought.
    std::size_t low = 0, high = text.size();
    // Rounding mid up makes low = mid always advance; rounded down, low and high one apart would
    // loop for ever. With 5 characters of which 3 fit: mid 3 fits, mid 4 does not, and low ends at
    // 3.
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (Extent(dc, text.substr(0, mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// The offsets within the line at which its rows start, beginning with 0. An empty line, or a view
// with no room, still has one row. "aaa bbb" with room for five characters gives 0 and 4: the
// fifth falls inside "bbb", so the break goes after the space.
std::vector<std::size_t> LineView::Breaks(HDC dc, std::wstring_view line) const {
    std::vector<std::size_t> starts{0};
    // The width of the last layout, not the current one: the result has to match the counts in
    // firstRow_ until LayOutFrom runs again.
    const int room = layoutWidth_;
    if (!wrap_ || room <= 0)
        return starts;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::wstring_view rest = line.substr(pos);
        // The characters that fit, at least one. A row is taken to hold no more characters
        // than it has pixels, so only that much is measured and a line of any length is
        // laid out in time in proportion to it.
        const std::size_t measured = std::min(rest.size(), static_cast<std::size_t>(room) + 1);
        // One character is forced even if it is wider than the room, so that each round moves on.
        // When only part of the rest is measured, fit stays below its size, and rest[fit] below is
        // a valid index.
        const std::size_t fit = std::max<std::size_t>(Fitting(dc, rest.substr(0, measured), room), 1);
        if (fit >= rest.size())
            break;
        // With no space to break at, the word is cut where the room ends.
        std::size_t cut = fit;
        if (rest[fit] == L' ') {
            // Spaces at a break hang past the edge, as in the edit control.
            while (cut < rest.size() && rest[cut] == L' ')
                ++cut;
        } else if (const std::size_t space = rest.rfind(L' ', fit - 1); space != std::wstring_view::npos) {
            cut = space + 1;
        }
        // Spaces at the very end of the line do not open an empty row.
        if (cut >= rest.size())
            break;
        pos += cut;
        starts.push_back(pos);
    }
    return starts;
}

// Keeps the breaks of the last line asked for. SplitFrom and Measure drop them, and a new layout
// width is noticed here. The reference is good until the next call, which may refill the same
// vector.
const std::vector<std::size_t>& LineView::BreaksOf(HDC dc, std::size_t line) const {
    // The rows in view mostly belong to a few lines, each drawn row by row.
    if (line != brokenLine_ || layoutWidth_ != brokenWidth_) {
        brokenBreaks_ = Breaks(dc, Line(line));
        brokenLine_ = line;
        brokenWidth_ = layoutWidth_;
    }
    return brokenBreaks_;
}

// Finds the line and the part of it that a screen row shows. Start counts from the start of the
// line, not of the text. A row past the end is taken as the last one.
LineView::RowSpan LineView::Row(HDC dc, std::size_t row) const {
    if (!wrap_) {
        const std::size_t line = std::min(row, lines_.size() - 1);
        return {line, 0, lines_[line].Length};
    }
    row = std::min(row, rows_ - 1);
    const std::size_t line =
        static_cast<std::size_t>(std::upper_bound(firstRow_.begin(), firstRow_.end(), row) - firstRow_.begin()) - 1;
    const std::vector<std::size_t>& breaks = BreaksOf(dc, line);
    const std::size_t k = std::min(row - firstRow_[line], breaks.size() - 1);
    const std::size_t end = k + 1 < breaks.size() ? breaks[k + 1] : lines_[line].Length;
    return {line, breaks[k], end - breaks[k]};
}

std::wstring_view LineView::RowText(const RowSpan& span) const {
    return Line(span.Line).substr(span.Start, span.Length);
}

// The reverse of Row: the row that holds an offset into the text. An offset within a line break
// counts to the line before it, and one where a wrapped row ends counts to the row that starts
// there.
std::size_t LineView::RowOfOffset(HDC dc, std::size_t offset) const {
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), offset,
                                        [](std::size_t value, const LineSpan& line) { return value < line.Start; });
    const std::size_t line = static_cast<std::size_t>(after - lines_.begin()) - 1;
    if (!wrap_)
        return line;
    const std::vector<std::size_t>& breaks = BreaksOf(dc, line);
    const std::size_t within = offset - lines_[line].Start;
    const std::size_t k =
        static_cast<std::size_t>(std::upper_bound(breaks.begin(), breaks.end(), within) - breaks.begin()) - 1;
    return firstRow_[line] + k;
}

// Counts whole rows, so one cut off at the bottom is left out, and never less than 1, which keeps
// paging and the scroll limits working in a tiny window.
int LineView::VisibleRows() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return std::max(1, static_cast<int>(client.bottom - client.top) / lineHeight_);
}

// Can be negative when the window is narrower than its margins; callers allow for that.
int LineView::TextWidth() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return static_cast<int>(client.right - client.left) - 2 * kMargin;
}

// The one place that limits a scroll position, so callers may pass values out of range: Append
// passes rows_ to mean the end. If nothing moves it returns without touching the bars, which is
// why callers that changed the layout also call UpdateBars.
void LineView::ScrollTo(std::ptrdiff_t row, int left) {
    const std::size_t visible = static_cast<std::size_t>(VisibleRows());
    const std::size_t lastTop = rows_ > visible ? rows_ - visible : 0;
    const std::size_t top =
        static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(row, 0, static_cast<std::ptrdiff_t>(lastTop)));
    left = wrap_ ? 0 : std::clamp(left, 0, std::max(0, widest_ - TextWidth()));
    if (top == top_ && left == left_)
        return;
    top_ = top;
    left_ = left;
    UpdateBars();
    InvalidateRect(hwnd_, nullptr, FALSE);
    PlaceCaret();
}

void LineView::UpdateBars() {
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    // Bars that are not needed are disabled rather than hidden. Hiding one would change the client
    // width, and with it the wrapping.
    bar.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    // The range is inclusive, and the bar stops at nMax - nPage + 1. With 100 rows and 20 in view
    // that is 99 - 20 + 1 = 80, the same last top row ScrollTo allows.
    bar.nMax = static_cast<int>(std::max<std::size_t>(rows_, 1) - 1);
    bar.nPage = static_cast<UINT>(VisibleRows());
    bar.nPos = static_cast<int>(top_);
    SetScrollInfo(hwnd_, SB_VERT, &bar, TRUE);
    if ((GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_HSCROLL) != 0) {
        // Margins are counted in both range and page, so they cancel out and the bar's last
        // position is widest_ - TextWidth(), the limit in ScrollTo.
        bar.nMax = std::max(0, widest_ + 2 * kMargin - 1);
        bar.nPage = static_cast<UINT>(std::max(0, TextWidth() + 2 * kMargin));
        bar.nPos = left_;
        SetScrollInfo(hwnd_, SB_HORZ, &bar, TRUE);
    }
}

// Serves both bars, as the left and right requests have the same values as the up and down ones.
// Vertical positions are rows, horizontal ones pixels, with about one average character as a step.
// Range checks are left to ScrollTo.
void LineView::OnScroll(int which, WORD request) {
    const bool vertical = which == SB_VERT;
    const int page = vertical ? VisibleRows() : std::max(1, TextWidth());
    const int step = vertical ? 1 : std::max(1, tabWidth_ / 8);
    const std::ptrdiff_t now = vertical ? static_cast<std::ptrdiff_t>(top_) : left_;
    std::ptrdiff_t to = now;
    switch (request) {
    case SB_LINEUP:
        to = now - step;
        break;
    case SB_LINEDOWN:
        to = now + step;
        break;
    case SB_PAGEUP:
        to = now - page;
        break;
    case SB_PAGEDOWN:
        to = now + page;
        break;
    case SB_TOP:
        to = 0;
        break;
    case SB_BOTTOM:
        to = vertical ? static_cast<std::ptrdiff_t>(rows_) : widest_;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message's own position has 16 bits; the bar's has 32.
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_TRACKPOS;
        GetScrollInfo(hwnd_, which, &bar);
        to = bar.nTrackPos;
        break;
    }
    default:
        return;
    }
    if (vertical)
        ScrollTo(to, left_);
    else
        ScrollTo(static_cast<std::ptrdiff_t>(top_), static_cast<int>(to));
}

// Precondition: at is no more than the length of the text.
std::size_t LineView::Before(std::size_t at) const {
    if (at == 0)
        return 0;
    // A line break of CR LF and a character of two UTF-16 units are stepped over whole.
    if (at >= 2 && ((text_[at - 1] == L'\n' && text_[at - 2] == L'\r') ||
                    (IS_LOW_SURROGATE(text_[at - 1]) && IS_HIGH_SURROGATE(text_[at - 2]))))
        return at - 2;
    return at - 1;
}

std::size_t LineView::After(std::size_t at) const {
    if (at >= text_.size())
        return text_.size();
    if (at + 1 < text_.size() && ((text_[at] == L'\r' && text_[at + 1] == L'\n') ||
                                  (IS_HIGH_SURROGATE(text_[at]) && IS_LOW_SURROGATE(text_[at + 1]))))
        return at + 2;
    return at + 1;
}

// The caret's x from the start of its row, without margin or scrolling.
int LineView::CaretX(HDC dc) const {
    const RowSpan span = Row(dc, RowOfOffset(dc, caret_));
    // A caret inside a line break lies beyond the row's characters and is placed at their end.
    const std::size_t within = std::min(caret_ - lines_[span.Line].Start - span.Start, span.Length);
    return Extent(dc, RowText(span).substr(0, within));
}

// Scrolls no further than needed: a row above the view becomes the top one, a row below it the
// last. With 10 rows in view from row 0, row 12 gives a top of 3.
void LineView::ShowCaretRow() {
    FontDC dc(hwnd_, font_);
    const std::size_t row = RowOfOffset(dc, caret_);
    const auto visible = static_cast<std::size_t>(VisibleRows());
    std::ptrdiff_t top = static_cast<std::ptrdiff_t>(top_);
    if (row < top_)
        top = static_cast<std::ptrdiff_t>(row);
    else if (row >= top_ + visible)
        top = static_cast<std::ptrdiff_t>(row - visible + 1);
    int left = left_;
    if (!wrap_) {
        // A little of what comes before the caret shows with it.
        const int x = CaretX(dc), width = TextWidth(), lead = std::min(width / 4, tabWidth_);
        // With a width of 400, a tab stop of 48 and left_ at 0, a caret at 450 asks for 450 - 400
        // + 48 = 98. ScrollTo may still cut that back at the end of the widest line.
        if (x < left_)
            left = std::max(0, x - lead);
        else if (x > left_ + width)
            left = x - width + lead;
    }
    ScrollTo(top, left);
}

// Works out the offset the key leads to, then selects and scrolls there. With Shift the anchor
// stays and the selection grows or shrinks; without it both ends move. Keys not listed return
// early and change nothing.
void LineView::OnKey(WPARAM key) {
    const bool control = Pressed(VK_CONTROL), shift = Pressed(VK_SHIFT);
    if (control && (key == 'A' || key == 'C' || key == VK_INSERT)) {
        if (key == 'A')
            Select(0, text_.size());
        else
            Copy();
        return;
    }
    FontDC dc(hwnd_, font_);
    const auto visible = static_cast<std::ptrdiff_t>(VisibleRows());
    std::size_t to = caret_;
    bool vertical = false;
    switch (key) {
    case VK_LEFT:
        to = Before(caret_);
        break;
    case VK_RIGHT:
        to = After(caret_);
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        // Up and down keep the column the caret had when it started moving so.
        vertical = true;
        // A negative wantedX_ means that no column is being kept.
        if (wantedX_ < 0)
            wantedX_ = CaretX(dc);
        const std::ptrdiff_t step = key == VK_UP ? -1 : key == VK_DOWN ? 1 : key == VK_PRIOR ? -visible : visible;
        // Paging moves the view by the same number of rows as the caret, so the caret tends to
        // keep its height in the view.
        if (key == VK_PRIOR || key == VK_NEXT)
            ScrollTo(static_cast<std::ptrdiff_t>(top_) + step, left_);
        const std::ptrdiff_t row = std::clamp<std::ptrdiff_t>(
            static_cast<std::ptrdiff_t>(RowOfOffset(dc, caret_)) + step, 0, static_cast<std::ptrdiff_t>(rows_) - 1);
        to = OffsetInRow(dc, static_cast<std::size_t>(row), wantedX_);
        break;
    }
    case VK_HOME:
    case VK_END: {
        if (control) {
            to = key == VK_HOME ? 0 : text_.size();
            break;
        }
        const std::size_t row = RowOfOffset(dc, caret_);
        const RowSpan span = Row(dc, row);
        const std::size_t start = lines_[span.Line].Start + span.Start;
        // The end of a wrapped row is the start of the next: the caret stays before its
        // last character, on the row.
        const bool lastOfLine = start + span.Length == lines_[span.Line].Start + lines_[span.Line].Length;
        // For a wrapped row of ten characters starting at 0, End goes to 9, since 10 would already
        // be shown on the next row.
        to = key == VK_HOME ? start : start + span.Length - (lastOfLine || span.Length == 0 ? 0 : 1);
        break;
    }
    default:
        return;
    }
    if (!vertical)
        wantedX_ = -1;
    Select(shift ? anchor_ : to, to);
    ShowCaretRow();
}

// Either end may come first; the caret is the one that moves. Offsets are cut to the text length.
// It does not scroll, so a caller that wants the caret in view calls ShowCaretRow as well.
void LineView::Select(std::size_t anchor, std::size_t caret) {
    anchor = std::min(anchor, text_.size());
    caret = std::min(caret, text_.size());
    if (anchor == anchor_ && caret == caret_)
        return;
    anchor_ = anchor;
    caret_ = caret;
    InvalidateRect(hwnd_, nullptr, FALSE);
    PlaceCaret();
}

// Without the focus there is no caret to place, as it is created in WM_SETFOCUS and destroyed in
// WM_KILLFOCUS. ShowCaret and HideCaret add up, so caretShown_ keeps their calls in pairs.
void LineView::PlaceCaret() {
    if (GetFocus() != hwnd_)
        return;
    FontDC dc(hwnd_, font_);
    const std::size_t row = RowOfOffset(dc, caret_);
    const bool inView = row >= top_ && row < top_ + static_cast<std::size_t>(VisibleRows());
    if (inView) {
        SetCaretPos(kMargin - left_ + CaretX(dc), static_cast<int>(row - top_) * lineHeight_);
        if (!caretShown_)
            caretShown_ = ShowCaret(hwnd_) != FALSE;
    } else if (caretShown_) {
        HideCaret(hwnd_);
        caretShown_ = false;
    }
}

void LineView::DragTo(POINT point) {
    dragPoint_ = point;
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Held past an edge, the drag goes on scrolling that way, as a timer says, until the
    // mouse comes back or the button is let go.
    const int vertical = point.y < 0 ? -1 : point.y >= client.bottom ? 1 : 0;
    const int horizontal = wrap_ ? 0 : point.x < 0 ? -1 : point.x >= client.right ? 1 : 0;
    if (vertical != 0 || horizontal != 0) {
        ScrollTo(static_cast<std::ptrdiff_t>(top_) + vertical, left_ + horizontal * std::max(1, tabWidth_ / 8));
        // Setting the same timer again restarts it instead of adding another. WM_TIMER then calls
        // DragTo with dragPoint_, which scrolls one step more.
        SetTimer(hwnd_, kDragTimer, 50, nullptr);
    } else {
        KillTimer(hwnd_, kDragTimer);
    }
    // After the scrolling, so that the point is looked up in the rows now in view.
    Select(anchor_, OffsetAt(FontDC(hwnd_, font_), point));
}

std::size_t LineView::OffsetAt(HDC dc, POINT point) const {
    // Integer division rounds towards zero, so -5 / 16 would name the top row. A point above the
    // view stands for the row just above it instead.
    std::ptrdiff_t row = static_cast<std::ptrdiff_t>(top_) + (point.y >= 0 ? point.y / lineHeight_ : -1);
    row = std::clamp<std::ptrdiff_t>(row, 0, static_cast<std::ptrdiff_t>(rows_) - 1);
    return OffsetInRow(dc, static_cast<std::size_t>(row), point.x - kMargin + left_);
}

// The offset into the text nearest to x, counted in pixels from the start of the row. An x left of
// the text gives the row's start.
std::size_t LineView::OffsetInRow(HDC dc, std::size_t row, int x) const {
    const RowSpan span = Row(dc, row);
    const std::wstring_view text = RowText(span);
    // The last character boundary left of x, then the nearer of it and the next.
    std::size_t low = x < 0 ? 0 : Fitting(dc, text, x);
    // With characters 10 pixels wide, x = 27 has 2 that fit, with boundaries at 20 and 30. The
    // next is nearer, so the result is 3; x = 24 stays at 2.
    if (low < text.size()) {
        const int before = Extent(dc, text.substr(0, low));
        const int after = Extent(dc, text.substr(0, low + 1));
        if (x - before > after - x)
            ++low;
    }
    // Never between the two halves of a character.
    if (low > 0 && low < text.size() && IS_LOW_SURROGATE(text[low]) && IS_HIGH_SURROGATE(text[low - 1]))
        --low;
    return lines_[span.Line].Start + span.Start + low;
}

// Copies the text as it is stored, with its own line breaks and none where rows wrap. An empty
// selection leaves the clipboard alone.
void LineView::Copy() const {
    const std::size_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    if (from == to || !OpenClipboard(hwnd_))
        return;
    EmptyClipboard();
    // One unit more than the selection, for the terminator: three characters take 8 bytes, of
    // which 6 are copied and the last 2 set to zero.
    const std::size_t bytes = (to - from + 1) * sizeof(wchar_t);
    if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        auto* target = static_cast<wchar_t*>(GlobalLock(memory));
        std::memcpy(target, text_.data() + from, bytes - sizeof(wchar_t));
        target[to - from] = L'\0';
        GlobalUnlock(memory);
        // Once the clipboard accepts the memory the system owns it, so it is freed here only on
        // failure.
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
            GlobalFree(memory);
    }
    CloseClipboard();
}

void LineView::ContextMenu(POINT screen) {
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: at the view's corner.
        screen = {kMargin, kMargin};
        ClientToScreen(hwnd_, &screen);
    }
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (anchor_ == caret_ ? MF_GRAYED : 0), kCopyCommand, L"&Copy");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (text_.empty() ? MF_GRAYED : 0), kSelectAllCommand, L"Select &All");
    // TPM_RETURNCMD hands back the choice instead of posting a WM_COMMAND, so the parent is not
    // involved.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen == kCopyCommand)
        Copy();
    else if (chosen == kSelectAllCommand)
        Select(0, text_.size());
}

// Reads the font's sizes, which splitting into rows depends on, so it has to run before LayOutFrom
// whenever the font changes. The kept breaks were measured with the old font and are dropped. Each
// size is at least 1 because others divide by them.
void LineView::Measure() {
    brokenLine_ = kNoLine;
    FontDC dc(hwnd_, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    lineHeight_ = std::max(1, static_cast<int>(metrics.tmHeight));
    // Tab stops every eight average characters, as the edit control has them.
    tabWidth_ = std::max(1, 8 * static_cast<int>(metrics.tmAveCharWidth));
    maxCharWidth_ = std::max(1, static_cast<int>(metrics.tmMaxCharWidth));
}

// Paints one row over the full width. Rows past the end of the text get just the background, which
// clears the space below it.
void LineView::DrawRow(HDC dc, std::size_t row, const RECT& box, HBRUSH background) const {
    FillRect(dc, &box, background);
    if (row >= rows_)
        return;
    const RowSpan span = Row(dc, row);
    const std::wstring_view text = RowText(span);
    const int x0 = box.left + kMargin - left_;
    // Used twice with the same x0, for the plain text and again for the marked part, so the
    // characters fall on the same pixels in both colours.
    auto draw = [&](const RECT& clip) {
        Pieces(dc, text, [&](std::wstring_view piece, int offset, int width) {
            const int x = x0 + offset;
            if (x >= clip.right || x + width <= clip.left)
                return;
            // Only the characters over the clip are drawn: a line may be far wider than
            // the view.
            const std::size_t hidden = x < clip.left ? Fitting(dc, piece, clip.left - x) : 0;
            const int from = x + Width(dc, piece.data(), hidden);
            const std::wstring_view shown = piece.substr(hidden);
            // One more than fits, so that a character cut by the right edge shows in part. With
            // characters 10 wide, x = -35 and a clip from 0 to 100: 3 are hidden, drawing starts
            // at -5, and 10 + 1 are drawn.
            const std::size_t count = std::min(shown.size(), Fitting(dc, shown, clip.right - from) + 1);
            ExtTextOutW(dc, from, box.top, ETO_CLIPPED, &clip, shown.data(), static_cast<UINT>(count), nullptr);
        });
    };
    draw(box);
    // The selection shows while the view has the focus, as in the edit control.
    const std::size_t rowStart = lines_[span.Line].Start + span.Start;
    const std::size_t from = std::max(std::min(anchor_, caret_), rowStart);
    const std::size_t to = std::min(std::max(anchor_, caret_), rowStart + span.Length);
    if (GetFocus() != hwnd_ || from >= to)
        return;
    RECT marked = box;
    marked.left = x0 + Extent(dc, text.substr(0, from - rowStart));
    marked.right = x0 + Extent(dc, text.substr(0, to - rowStart));
    FillRect(dc, &marked, GetSysColorBrush(COLOR_HIGHLIGHT));
    const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    draw(marked);
    SetTextColor(dc, old);
}

// Draws into whatever context it is given, for both WM_PAINT and WM_PRINTCLIENT, and puts the font
// back at the end.
void LineView::Paint(HDC dc, const RECT& area) const {
    const HGDIOBJ oldFont = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    // The colours a read-only edit control asks its parent for.
    auto background = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(hwnd_), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd_)));
    if (background == nullptr)
        background = GetSysColorBrush(COLOR_WINDOW);
    // Comes after the message to the parent, whose answer may have set a text colour in the
    // context.
    if (!IsWindowEnabled(hwnd_))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Otherwise each text output would fill its own background over the brush or the highlight.
    SetBkMode(dc, TRANSPARENT);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int first = std::max(0, static_cast<int>(area.top) / lineHeight_);
    // Rows are drawn whole, from the first one the area touches, and on past the last line down to
    // the area's bottom.
    for (int y = first * lineHeight_; y < area.bottom; y += lineHeight_) {
        const RECT box{client.left, y, client.right, y + lineHeight_};
        DrawRow(dc, top_ + static_cast<std::size_t>(y / lineHeight_), box, background);
    }
    SelectObject(dc, oldFont);
}

LRESULT LineView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        Measure();
        SetText(create->lpszName != nullptr ? create->lpszName : L"");
        return 0;
    }
    case WM_SETFONT:
        // The handle is only kept, not owned: nothing here deletes the font.
        font_ = reinterpret_cast<HFONT>(wParam);
        Measure();
        LayOutFrom(0);
        ScrollTo(static_cast<std::ptrdiff_t>(top_), left_);
        UpdateBars();
        if (LOWORD(lParam) != 0)
            InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
        if (wrap_ && TextWidth() != layoutWidth_) {
            // The same line stays at the top while the rows are laid out anew.
            const std::size_t topLine = rows_ > 0 ? Row(FontDC(hwnd_, font_), top_).Line : 0;
            // The old layout had to answer for the top line first; from here on, firstRow_ and the
            // breaks belong to the new width.
            LayOutFrom(0);
            top_ = firstRow_[std::min(topLine, lines_.size() - 1)];
        }
        ScrollTo(static_cast<std::ptrdiff_t>(top_), left_);
        UpdateBars();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_SETTEXT:
        SetText(lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(text_.size());
    case WM_GETTEXT: {
        if (wParam == 0)
            return 0;
        // The caller's size includes the terminator. A buffer of 5 for a text of 10 gets 4
        // characters and returns 4.
        const std::size_t count = std::min(text_.size(), static_cast<std::size_t>(wParam) - 1);
        auto* target = reinterpret_cast<wchar_t*>(lParam);
        std::memcpy(target, text_.data(), count * sizeof(wchar_t));
        target[count] = L'\0';
        return static_cast<LRESULT>(count);
    }
    case EM_GETSEL: {
        const auto from = static_cast<DWORD>(std::min(anchor_, caret_));
        const auto to = static_cast<DWORD>(std::max(anchor_, caret_));
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = to;
        // The packed result has 16 bits for each end, so larger offsets return -1; the two
        // pointers carry them in full.
        return to > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELONG(from, to));
    }
    case EM_SETSEL: {
        // A negative start drops the selection at the caret, and a negative end means the end of
        // the text, so 0 and -1 select everything.
        const auto start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        if (start < 0)
            Select(caret_, caret_);
        else
            Select(static_cast<std::size_t>(start), end < 0 ? text_.size() : static_cast<std::size_t>(end));
        return 0;
    }
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(top_);
    case EM_GETLINECOUNT:
        // Counts rows on the screen, so a wrapped line counts once for each of its rows.
        return static_cast<LRESULT>(rows_);
    case EM_LINESCROLL:
        ScrollTo(static_cast<std::ptrdiff_t>(top_) + static_cast<int>(lParam),
                 left_ + static_cast<int>(wParam) * std::max(1, tabWidth_ / 8));
        return TRUE;
    case EM_SCROLLCARET:
        ShowCaretRow();
        return TRUE;
    case EM_SETLIMITTEXT:
    case EM_SETREADONLY:
        // Read-only always, and without a limit.
        return TRUE;
    case WM_COPY:
        Copy();
        return 0;
    case WM_GETDLGCODE:
        // The arrows move the caret; Tab, Enter and Esc stay the dialog's.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        OnKey(wParam);
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        OnScroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        UINT perNotch = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
        // Fine wheels send parts of a notch, which add up until they make a whole one: three turns
        // of 40 scroll once. The remainder keeps its sign, so -180 gives one notch down and leaves
        // -60.
        wheel_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int notches = wheel_ / WHEEL_DELTA;
        wheel_ -= notches * WHEEL_DELTA;
        const int rows = perNotch == WHEEL_PAGESCROLL ? VisibleRows() : static_cast<int>(perNotch);
        ScrollTo(static_cast<std::ptrdiff_t>(top_) - static_cast<std::ptrdiff_t>(notches) * rows, left_);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // Focus comes first: WM_SETFOCUS is handled within this call and creates the caret that
        // Select then places.
        SetFocus(hwnd_);
        const std::size_t at = OffsetAt(FontDC(hwnd_, font_), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        wantedX_ = -1;
        Select((wParam & MK_SHIFT) != 0 ? anchor_ : at, at);
        // With the capture, moves outside the window still arrive, which the scrolling in DragTo
        // needs.
        SetCapture(hwnd_);
        selecting_ = true;
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // The word under the mouse, an address or a number whole.
        const std::size_t at = OffsetAt(FontDC(hwnd_, font_), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        auto inWord = [this](std::size_t i) {
            const wchar_t c = text_[i];
            return iswalnum(c) || std::wcschr(L"@._-+", c) != nullptr;
        };
        std::size_t from = at, to = at;
        while (from > 0 && inWord(from - 1))
            --from;
        while (to < text_.size() && inWord(to))
            ++to;
        Select(from, to);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (selecting_)
            DragTo({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_TIMER:
        // The mouse held still where the last move left it.
        if (wParam == kDragTimer && selecting_)
            DragTo(dragPoint_);
        return 0;
    case WM_LBUTTONUP:
        if (selecting_) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window.
            selecting_ = false;
            KillTimer(hwnd_, kDragTimer);
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Also ends the drag when another window takes the capture and no button release arrives
        // here.
        selecting_ = false;
        KillTimer(hwnd_, kDragTimer);
        return 0;
    case WM_CONTEXTMENU:
        ContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SETFOCUS:
        CreateCaret(hwnd_, nullptr, 1, lineHeight_);
        // A new caret starts hidden, so PlaceCaret has to show it once.
        caretShown_ = false;
        PlaceCaret();
        // The selection is drawn only with the focus, so gaining or losing it calls for a repaint.
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        caretShown_ = false;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // Every row paints its own background.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(hwnd_, &paint);
        Paint(dc, paint.rcPaint);
        EndPaint(hwnd_, &paint);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT client{};
        GetClientRect(hwnd_, &client);
        Paint(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

} // namespace wizard::win32
