// The page flow through the real widgets: the shared transition table, the keys, and the
// page area following the header band.
#include "PageFlowTable.h"
#include "WizardHarness.h"

#include "wizard/qt/TextCodec.h"

#include <QTest>

#include <optional>

namespace wizard::test {
namespace {

namespace flow = kvxtest::flow;

std::vector<std::string> Lines(const QStringList& list) {
    std::vector<std::string> lines;
    for (const QString& line : list)
        lines.push_back(line.toStdString());
    return lines;
}

const std::vector<std::string>& kProcessIntro = flow::kProcessIntro;

flow::Step Key(Qt::Key key) {
    return [key](flow::Driver& d) { QTest::keyClick(&static_cast<WizardHarness&>(d).form, key); };
}

TEST(PageFlow, TransitionTable) {
    std::vector<flow::Transition> rows = flow::Transitions();
    // What only a window has: the keys and the title bar's close box.
    const flow::Step toFinishedShowingFolder = flow::Then(flow::Then(flow::To(flow::kSave), flow::BrowseToScratch),
                                                          flow::Then(flow::Next, flow::TickShowFolder));
    rows.push_back({"8 title-bar close, cbShowFolderOnClose ticked", toFinishedShowingFolder,
                    [](flow::Driver& d) { static_cast<WizardHarness&>(d).form.close(); },
                    flow::EndPage(flow::kFinished, false),
                    [](flow::Driver& d) { EXPECT_TRUE(d.OpenedFolders().empty()); }});
    rows.push_back({"8 Esc, cbShowFolderOnClose ticked", toFinishedShowingFolder, Key(Qt::Key_Escape),
                    flow::EndPage(flow::kFinished, false), [](flow::Driver& d) {
                        EXPECT_EQ(d.OpenedFolders(), std::vector<std::filesystem::path>{d.ScratchFolder()});
                    }});
    rows.push_back({"3 Esc", flow::To(flow::kPreferences), Key(Qt::Key_Escape), flow::EndPage(flow::kCancelled), {}});
    rows.push_back({"0 Enter", {}, Key(Qt::Key_Return), flow::kTargetPage, {}});
    rows.push_back({"7 Enter", flow::Cancel, Key(Qt::Key_Return), flow::EndPage(flow::kCancelled), {}});
    for (const flow::Transition& row : rows) {
        SCOPED_TRACE(row.Name);
        WizardHarness w;
        flow::RunRow(w, row);
    }
}

// The preview toggle changes the road both ways, and the page area follows the header.
TEST(PageFlow, ViewXmlBothWaysAndPageArea) {
    WizardHarness w;
    EXPECT_EQ(w.ui().PageControl1->geometry(), QRect(0, 8, 427, 304));
    w.GoTo(Page::Process);
    EXPECT_EQ(w.ui().PageControl1->geometry(), QRect(0, 57, 427, 255));
    w.Proceed();
    w.Next();
    EXPECT_EQ(w.form.CurrentPage(), Page::Save);
    w.Prev();
    EXPECT_EQ(w.form.CurrentPage(), Page::Process);
    w.ui().cbViewXML->setChecked(true);
    w.Next();
    EXPECT_EQ(w.form.CurrentPage(), Page::Preview);
    w.Next();
    w.Prev();
    EXPECT_EQ(w.form.CurrentPage(), Page::Preview);
    // Back to the preferences page and forward again asks for a new run.
    w.Prev();
    w.Prev();
    w.Next();
    EXPECT_EQ(w.form.CurrentPage(), Page::Process);
    EXPECT_FALSE(w.ui().btnNext->isEnabled());
    EXPECT_TRUE(w.ui().btnProcess->isEnabled());
    EXPECT_EQ(Lines(w.form.LogLines()), kProcessIntro);
}

} // namespace
} // namespace wizard::test
