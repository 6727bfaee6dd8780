// The window with the long steps on a thread of their own, as the program runs them: it
// keeps answering while they work, shows what they report as they go, and Cancel ends
// them.
#include "Win32Harness.h"

#include "outlook/ReadingWatch.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

namespace wizard::win32::test {
namespace {

using namespace std::chrono_literals;

std::string ManyContacts(int count) {
    std::string store = "store \"P\"\n  folder \"Contacts\" IPF.Contact\n";
    for (int i = 1; i <= count; ++i)
        store += "    contact\n      FullName \"Person " + std::to_string(i) + "\"\n      Email1Address \"p" +
                 std::to_string(i) + "@example.com\"\n";
    return store;
}

// Holds the calling (work) thread until release is set or its reading is stopped, then
// raises as a stopped reader does; never longer than 20 s.
void HoldUntil(const std::atomic<bool>& release) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!release && !outlook::ReadingStopRequested() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(2ms);
    if (outlook::ReadingStopRequested())
        throw outlook::OutlookError("stopped", outlook::hresult::E_ABORT_);
}

std::wstring WholeText(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool Contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Win32Beside, TransitionTable) {
    for (const kvxtest::flow::Transition& row : kvxtest::flow::Transitions()) {
        SCOPED_TRACE(row.Name);
        Win32Harness w{Win32Harness::Beside{}};
        kvxtest::flow::RunRow(w, row);
    }
}

// Page 2 shows at once with the file being read; Cancel stops the reading and ends the
// wizard, and nothing of the stopped reading reaches the window afterwards.
TEST(Win32Beside, CancelWhileOpeningEndsOnTheCancelledPage) {
    Win32Harness w{Win32Harness::Beside{}};
    std::atomic<bool> never{false};
    std::atomic<bool> connectEnded{false};
    w.outlook.OnCall([&](const std::string& member, int) {
        if (member != "Application.Connect")
            return;
        outlook::ReportReading("C:\\data\\big.pst", 0);
        outlook::ReportReading("C:\\data\\big.pst", 5000);
        try {
            HoldUntil(never);
        } catch (...) {
            connectEnded = true;
            throw;
        }
        connectEnded = true;
    });
    w.GoTo(Page::Target);
    w.Click("btnNext");
    EXPECT_EQ(w.form.CurrentPage(), Page::Folders);
    EXPECT_TRUE(w.form.Logic().Working());
    EXPECT_FALSE(w.Enabled("btnNext"));
    EXPECT_FALSE(w.Enabled("btnPrev"));
    EXPECT_TRUE(w.Enabled("btnCancel"));
    const HWND text = w.form.ReadingText();
    ASSERT_TRUE(
        w.PumpUntil([&] { return WholeText(text).find(L"000 folders and items read") != std::wstring::npos; }, 10s))
        << "reading text: " << ToUtf8(WholeText(text));
    EXPECT_NE(WholeText(text).find(L"big.pst"), std::wstring::npos);
    EXPECT_TRUE(IsWindowVisible(text));
    EXPECT_TRUE(IsWindowVisible(w.form.ReadingBar()));
    EXPECT_EQ(w.outlook.CallCount("Application.Connect"), 1);

    w.Click("btnCancel");
    EXPECT_EQ(w.form.CurrentPage(), Page::Cancelled);
    ASSERT_TRUE(w.PumpUntil([&] { return connectEnded.load(); }, 10s)) << "the reading was not stopped";
    w.PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(w.form.CurrentPage(), Page::Cancelled);
    EXPECT_FALSE(w.form.Logic().Working());
    EXPECT_EQ(TreeView_GetCount(w.Get("jvtvFoldersTree")), 0u);
    EXPECT_FALSE(IsWindowVisible(text));
    EXPECT_FALSE(IsWindowVisible(w.form.ReadingBar()));
    EXPECT_TRUE(w.ErrorBoxes().empty());
}

// The log shows the run's lines while it works, and the run goes on to its end.
TEST(Win32Beside, ARunOfManyContactsShowsItsLinesBeforeItEnds) {
    constexpr int kContacts = 3000;
    Win32Harness w(Win32Harness::Beside{}, ManyContacts(kContacts));
    w.GoTo(Page::Process);
    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    w.outlook.OnCall([&](const std::string& member, int occurrence) {
        // Lines are gathered for a tenth of a second before they show: a slow contact
        // halfway lets the ones before it show while the run is held near its end.
        if (member == "Item.QueryContact" && occurrence == 1500)
            std::this_thread::sleep_for(150ms);
        if (member == "Item.QueryContact" && occurrence == kContacts - 10) {
            held = true;
            HoldUntil(release);
        }
    });
    w.Click("btnProcess");
    ASSERT_TRUE(w.PumpUntil([&] { return held.load(); }));
    ASSERT_TRUE(w.PumpUntil([&] { return Contains(w.form.LogLines(), L" - Adding contact Person 1500"); }, 10s));
    EXPECT_TRUE(w.form.Logic().Working());
    EXPECT_FALSE(Contains(w.form.LogLines(), L" - Adding contact Person " + std::to_wstring(kContacts)));
    release = true;
    w.Settle();
    const std::vector<std::wstring> log = w.form.LogLines();
    EXPECT_TRUE(Contains(log, L" - Adding contact Person " + std::to_wstring(kContacts)));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::wstring& line) { return line.rfind(L" - Adding contact ", 0) == 0; }),
              kContacts);
    EXPECT_EQ(log.back(), L"   Click on 'Next'.");
    EXPECT_TRUE(w.Enabled("btnNext"));
}

// The reading names the file alone and counts as the user reads numbers, as in the Qt window.
TEST(Win32Beside, TheReadingNamesTheFileAndGroupsTheCount) {
    Win32Harness w{Win32Harness::Beside{}};
    wchar_t separator[8] = {};
    ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8), 0);
    w.form.ShowReading("C:\\Mail\\Outlook.pst", 1048213);
    wchar_t text[128] = {};
    GetWindowTextW(w.form.ReadingText(), text, 128);
    EXPECT_EQ(std::wstring(text), L"Reading Outlook.pst\r\n1" + std::wstring(separator) + L"048" +
                                      std::wstring(separator) + L"213 folders and items read");
    w.form.HideReading();
}

// Work that posts its next part before the window has shown the last one: the window
// still paints between the parts, and input that waits is taken before the next part.
TEST(Win32Beside, TheWindowPaintsAndTakesInputWhileWorkAlwaysHasMore) {
    Win32Harness w{Win32Harness::Beside{}};
    const HWND window = w.form.Handle();
    SetForegroundWindow(window);
    w.PumpUntil([] { return false; }, 200ms);
    constexpr int kParts = 60;
    int shown = 0;
    bool painted = false, keySeen = false;
    std::function<void()> part = [&] {
        ++shown;
        painted = painted || GetUpdateRect(window, nullptr, FALSE) == FALSE;
        keySeen = keySeen || (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        if (shown == kParts / 3) {
            INPUT press{};
            press.type = INPUT_KEYBOARD;
            press.ki.wVk = VK_SHIFT;
            EXPECT_EQ(SendInput(1, &press, sizeof press), 1u);
        }
        std::this_thread::sleep_for(2ms);
        if (shown < kParts)
            w.form.Post(part);
    };
    InvalidateRect(window, nullptr, TRUE);
    ASSERT_NE(GetUpdateRect(window, nullptr, FALSE), FALSE);
    w.form.Post(part);
    EXPECT_TRUE(w.PumpUntil([&] { return shown == kParts; }, 20s));
    EXPECT_TRUE(painted) << "the window was not painted until the work ended";
    EXPECT_TRUE(keySeen) << "a key pressed during the work waited for its end";
    INPUT release{};
    release.type = INPUT_KEYBOARD;
    release.ki.wVk = VK_SHIFT;
    release.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &release, sizeof release);
    w.PumpUntil([] { return false; }, 100ms);
}

// A preview of tens of thousands of lines arrives in parts and shows whole:
// the document's text with the control's line breaks, nothing lost or doubled.
TEST(Win32Beside, ALargePreviewShowsWhole) {
    Win32Harness w(Win32Harness::Beside{}, ManyContacts(18000));
    w.GoTo(Page::Process);
    w.Proceed();
    w.TickViewXml();
    const auto start = std::chrono::steady_clock::now();
    w.Next();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(w.form.CurrentPage(), Page::Preview);
    std::string bytes;
    contacts::StringSink sink(bytes);
    w.form.Logic().Document().WriteDocument(sink);
    std::wstring expected;
    for (const wchar_t c : FromAnsi(bytes))
        if (c != L'\r')
            expected += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    while (expected.size() >= 2 && expected.compare(expected.size() - 2, 2, L"\r\n") == 0)
        expected.resize(expected.size() - 2);
    const std::wstring text = WholeText(w.Get("mXML"));
    std::cout << "the preview of " << text.size() << " characters showed in " << took.count() << " ms\n";
    EXPECT_GT(std::count(text.begin(), text.end(), L'\n'), 70000);
    EXPECT_TRUE(text == expected) << "shown " << text.size() << " characters of " << expected.size();
    // The view stays at the top, where the user starts reading.
    EXPECT_EQ(SendMessageW(w.Get("mXML"), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

} // namespace
} // namespace wizard::win32::test
