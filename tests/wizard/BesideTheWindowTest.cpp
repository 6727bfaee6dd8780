// The long steps run beside the window, as in the program: the window keeps answering,
// shows the reading and the run's lines as they come, and Cancel leaves at once.
#include "PageFlowTable.h"
#include "SlowOutlook.h"
#include "WizardHarness.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace wizard::test {
namespace {

namespace flow = kvxtest::flow;

// Drives the wizard with its long steps running beside the window, and checks what the window
// shows while a step is still under way. The tests put a hook on the fake Outlook's calls and hold
// a chosen call there, so the window can be examined at a known point. Flags shared with the hook
// are atomic, and what arrives later is awaited with a time limit. The transition table runs each
// row on a harness of its own, so no row starts from the state another left.
TEST(BesideTheWindow, TransitionTable) {
    for (const flow::Transition& row : flow::Transitions()) {
        SCOPED_TRACE(row.Name);
        WizardHarness w(kExampleStore, {}, true);
        flow::RunRow(w, row);
    }
}

TEST(BesideTheWindow, TheRunShowsItsLinesBeforeItEnds) {
    WizardHarness w(kvxtest::ManyContactsStore(3000), {}, true);
    w.GoTo(Page::Process);
    std::atomic<bool> release{false};
    w.outlook.OnCall([&](const std::string& member, int occurrence) {
        // The run pauses briefly at query 1000 and then stays at query 2000 until release is set,
        // so it cannot reach contact 3000 while the checks below are made.
        if (member == "Item.QueryContact" && occurrence == 1000)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (member == "Item.QueryContact" && occurrence == 2000)
            kvxtest::HoldUntil(release);
    });
    w.ui().btnProcess->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w.form.LogLines().contains(QStringLiteral(" - Adding contact Person 1000")); }, 20000));
    EXPECT_TRUE(w.form.Logic().Working());
    EXPECT_FALSE(w.form.LogLines().contains(QStringLiteral(" - Adding contact Person 3000")));
    // This has to come before Settle: until the flag is set, the hook keeps the run at query 2000.
    release = true;
    w.Settle();
    EXPECT_TRUE(w.form.LogLines().contains(QStringLiteral(" - Adding contact Person 3000")));
    EXPECT_EQ(w.form.LogLines().back(), QStringLiteral("   Click on 'Next'."));
    EXPECT_TRUE(w.ui().btnNext->isEnabled());
}

TEST(BesideTheWindow, CancelWhileOpeningEndsOnTheCancelledPage) {
    WizardHarness w(kExampleStore, {}, true);
    std::atomic<bool> connectEnded{false};
    // This flag stays false, so the hold in the hook can end only by an exception. The hook notes
    // that exception in connectEnded and throws it on, so the caller still sees the call fail.
    const std::atomic<bool> never{false};
    w.outlook.OnCall([&](const std::string& member, int) {
        if (member != "Application.Connect")
            return;
        outlook::ReportReading("/data/big.pst", 1234);
        try {
            kvxtest::HoldUntil(never);
        } catch (...) {
            connectEnded = true;
            throw;
        }
    });
    w.GoTo(Page::Target);
    w.ui().btnNext->click();
    // Checked without waiting: the page has to change on the click itself, while Connect is still
    // held.
    EXPECT_EQ(w.form.CurrentPage(), Page::Folders);
    auto* text = w.form.findChild<QLabel*>(QStringLiteral("lblReading"));
    auto* bar = w.form.findChild<QProgressBar*>(QStringLiteral("pbReading"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->text().contains(QStringLiteral("big.pst")); }, 20000))
        << text->text().toStdString();
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
    EXPECT_FALSE(w.ui().btnPrev->isEnabled());
    EXPECT_TRUE(w.ui().btnCancel->isEnabled());
    w.ui().btnCancel->click();
    EXPECT_EQ(w.form.CurrentPage(), Page::Cancelled);
    EXPECT_TRUE(QTest::qWaitFor([&] { return connectEnded.load(); }, 20000));
    // Connect has ended by now. Running the event loop a little longer gives anything it left
    // queued the chance to arrive, and the checks below show that it neither moves the page nor
    // fills the tree.
    QTest::qWait(100);
    EXPECT_EQ(w.form.CurrentPage(), Page::Cancelled);
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(w.ui().jvtvFoldersTree->topLevelItemCount(), 0);
    EXPECT_TRUE(w.shell.Messages.empty());
}

} // namespace
} // namespace wizard::test
