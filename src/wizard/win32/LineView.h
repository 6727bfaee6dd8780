// A read-only text of many lines for the log and the preview. The system's edit control
// rebuilds its whole layout at every insertion, which takes hundreds of milliseconds once
// it holds a preview of 100,000 contacts; this control keeps the lines itself, lays out
// and draws only the rows in view, so adding lines costs what they cost, not what the
// text already holds.
//
// It answers the edit control's messages its callers use (WM_SETTEXT, WM_GETTEXT,
// EM_GETSEL, EM_SETSEL, EM_GETFIRSTVISIBLELINE, EM_GETLINECOUNT, EM_LINESCROLL, WM_COPY),
// with the edit control's line breaks (CR LF) in its text. As in a read-only edit control,
// the keys move the caret (arrows, Page Up/Down, Home/End, Ctrl+Home/End) and with Shift
// select; the bars and the wheel scroll; the mouse selects; Ctrl+A selects all; Ctrl+C,
// Ctrl+Insert and the context menu copy.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace wizard::win32 {

class LineView {
public:
    // The window class; registered on first use.
    static const wchar_t* ClassName();
    // Control style: long lines run past the right edge, with a horizontal bar, instead of
    // wrapping at the words that fit.
    static constexpr DWORD kNoWrap = 0x0001;

    // The control of a window of this class; nullptr for any other window.
    static LineView* Of(HWND control);

    // Adds text after the end, as typed there; CR LF, LF or CR breaks a line. follow: the
    // view goes to the end; else it stays where it is.
    void Append(std::wstring_view text, bool follow);
    void SetText(std::wstring_view text);
    // True when the last row is in view (or nothing needs scrolling): a log that shows
    // its end keeps following it.
    bool ShowsEnd() const;
    std::size_t LineCount() const { return lines_.size(); }
    std::wstring_view Line(std::size_t index) const;

private:
    struct LineSpan {
        std::size_t Start;  // in text_
        std::size_t Length; // without its break
    };
    // A piece of a line laid out on one row.
    struct RowSpan {
        std::size_t Line;
        std::size_t Start, Length; // within the line
    };

    explicit LineView(HWND hwnd, DWORD style);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void Reset();
    // Takes the lines of text_ from the offset of line `from` on.
    void SplitFrom(std::size_t from);
    // Counts the rows of lines from `from` on, and measures what the bars need.
    void LayOutFrom(std::size_t from);
    // Where each row of a line starts within it; one entry for a line that fits.
    std::vector<std::size_t> Breaks(HDC dc, std::wstring_view line) const;
    // Breaks of one line, kept for the next row of the same line.
    const std::vector<std::size_t>& BreaksOf(HDC dc, std::size_t line) const;
    RowSpan Row(HDC dc, std::size_t row) const;
    std::wstring_view RowText(const RowSpan& span) const;
    std::size_t RowOfOffset(HDC dc, std::size_t offset) const;
    // Calls piece(run, x, width) for each run of the text between tabs, x from the text's
    // left end, tabs to their stops; returns the width of the whole text as drawn.
    template <typename Piece> int Pieces(HDC dc, std::wstring_view text, Piece&& piece) const;
    // The width of the text as drawn.
    int Extent(HDC dc, std::wstring_view text) const;
    // How many characters from the start of the text fit in width.
    std::size_t Fitting(HDC dc, std::wstring_view text, int width) const;
    void Paint(HDC dc, const RECT& area) const;
    void DrawRow(HDC dc, std::size_t row, const RECT& box, HBRUSH background) const;
    std::size_t OffsetAt(HDC dc, POINT point) const;
    // The selection's end follows the mouse to `point`, in client coordinates.
    void DragTo(POINT point);
    // The character boundary nearest to x (from the text's left end) in a row.
    std::size_t OffsetInRow(HDC dc, std::size_t row, int x) const;
    // The caret's neighbours, a CR LF or a surrogate pair stepped over whole.
    std::size_t Before(std::size_t at) const;
    std::size_t After(std::size_t at) const;
    // Where the caret is along its row, from the text's left end.
    int CaretX(HDC dc) const;
    // Scrolls as far as the caret needs to be in view.
    void ShowCaretRow();

    int VisibleRows() const;
    int TextWidth() const;
    void ScrollTo(std::ptrdiff_t row, int left);
    void UpdateBars();
    void OnScroll(int bar, WORD request);
    void OnKey(WPARAM key);
    void Select(std::size_t anchor, std::size_t caret);
    void PlaceCaret();
    void Copy() const;
    void ContextMenu(POINT screen);
    void Measure();

    HWND hwnd_;
    bool wrap_;
    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    int tabWidth_ = 64;
    int maxCharWidth_ = 16;
    std::wstring text_;
    std::vector<LineSpan> lines_;
    // With wrapping: the first row of each line, then one past the last row.
    std::vector<std::size_t> firstRow_;
    std::size_t rows_ = 0;
    int widest_ = 0; // without wrapping: the widest line measured
    int layoutWidth_ = 0;
    std::size_t top_ = 0;
    int left_ = 0;
    std::size_t anchor_ = 0, caret_ = 0;
    bool selecting_ = false;
    POINT dragPoint_{};
    bool caretShown_ = false;
    int wheel_ = 0;    // the wheel's turn not yet scrolled
    int wantedX_ = -1; // the column that up and down keep; -1: the caret's own
    static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
    mutable std::size_t brokenLine_ = kNoLine;
    mutable int brokenWidth_ = 0;
    mutable std::vector<std::size_t> brokenBreaks_;
};

} // namespace wizard::win32
