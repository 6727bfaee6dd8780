// The wizard from the keyboard: Enter never cancels, Tab reaches the selected radio
// button, and the log follows its end.
#include "WizardHarness.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace wizard::test {
namespace {

void Activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
}

void Press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// From every page before the end pages, reached as a user reaches it (Next clicked with
// the mouse), Enter alone never reaches the cancelled page.
TEST(Keyboard, EnterNeverCancels) {
    for (const Page start : kvxtest::flow::kWalkedPages) {
        SCOPED_TRACE(start);
        WizardHarness w;
        Activate(w.form);
        w.ui().cbViewXML->setChecked(start == Page::Preview);
        while (w.form.CurrentPage() < start) {
            if (w.form.CurrentPage() == Page::Process && !w.ui().btnNext->isEnabled())
                w.Proceed();
            QTest::mouseClick(w.ui().btnNext, Qt::LeftButton);
        }
        ASSERT_EQ(w.form.CurrentPage(), start);
        // Whatever opens modally (the About box on the first page) is answered with Enter,
        // and closed should Enter leave it open.
        std::vector<ModalScript::Action> modals(40, [](QWidget& m) {
            Press(m, Qt::Key_Return);
            if (m.isVisible())
                m.close();
        });
        ModalScript script(modals);
        for (int i = 0; i < 10; ++i)
            w.shell.FolderAnswers.push_back(std::nullopt); // Save: the browser is cancelled
        std::vector<Page> seen;
        for (int i = 0; i < 10; ++i) {
            Press(w.form, Qt::Key_Return);
            seen.push_back(w.form.CurrentPage());
            ASSERT_NE(w.form.CurrentPage(), Page::Cancelled) << "after Enter number " << i + 1;
        }
        EXPECT_TRUE(w.form.isVisible());
        // Enter still works forward: the walk ends on the process page (no run yet) or,
        // past it, on the save page. On the first page the focus starts on About.
        EXPECT_EQ(seen.back(), start == Page::Welcome   ? Page::Welcome
                               : start <= Page::Process ? Page::Process
                                                        : Page::Save);
    }
}

std::vector<QString> TabCycle(QWidget& window, int stops) {
    std::vector<QString> names;
    for (int i = 0; i < stops; ++i) {
        Press(window, Qt::Key_Tab);
        names.push_back(window.focusWidget() != nullptr ? window.focusWidget()->objectName() : QString());
    }
    return names;
}

TEST(Keyboard, TabReachesTheSelectedRadioButton) {
    WizardHarness w;
    Activate(w.form);
    w.GoTo(Page::Target);
    w.ui().Button1->setFocus();
    EXPECT_EQ(TabCycle(w.form, 5), (std::vector<QString>{"btnPrev", "btnNext", "btnCancel", "rdNew", "Button1"}));

    w.ui().rdAppend->click();
    w.ui().Button1->setFocus();
    // Next is disabled without a file, so the bar has one stop less.
    EXPECT_EQ(TabCycle(w.form, 6),
              (std::vector<QString>{"btnPrev", "btnCancel", "rdAppend", "edtXMLFile", "btnBrowse", "Button1"}));
    // Back-tab walks the same stops the other way.
    w.ui().edtXMLFile->setFocus();
    Press(w.form, Qt::Key_Backtab);
    EXPECT_EQ(w.form.focusWidget(), w.ui().rdAppend);
    // Arrows still move within the group.
    Press(w.form, Qt::Key_Up);
    EXPECT_TRUE(w.ui().rdNew->isChecked());
    EXPECT_EQ(w.form.focusWidget(), w.ui().rdNew);
}

std::string ManyContacts(int count) {
    std::string store = "store \"S\"\n  folder \"Contacts\" IPF.Contact\n";
    for (int i = 0; i < count; ++i)
        store += "    contact\n      FullName \"Person " + std::to_string(i) + "\"\n      Email1Address \"p" +
                 std::to_string(i) + "@example.com\"\n";
    return store;
}

bool LastLineVisible(QPlainTextEdit& log) {
    QTextCursor end(log.document());
    end.movePosition(QTextCursor::End);
    const QRect line = log.cursorRect(end);
    return log.viewport()->rect().contains(line);
}

TEST(Keyboard, TheLogFollowsItsEnd) {
    WizardHarness w(ManyContacts(200));
    Activate(w.form);
    w.GoTo(Page::Process);
    QPlainTextEdit& log = *w.ui().mLog;
    w.Proceed();
    ASSERT_EQ(w.form.LogLines().back(), "   Click on 'Next'.");
    EXPECT_GT(log.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(LastLineVisible(log));

    // Scrolled up by the user, the log stays where it is while lines arrive.
    log.verticalScrollBar()->setValue(0);
    w.form.AddLogLine("one more line");
    EXPECT_EQ(log.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(LastLineVisible(log));
    // Ctrl+End in the read-only log goes to its end.
    log.setFocus();
    Press(w.form, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(LastLineVisible(log));
    EXPECT_EQ(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
}

} // namespace
} // namespace wizard::test
