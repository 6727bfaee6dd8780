// The overwrite question and the About box as the user drives them.
#include "WizardHarness.h"
#include "ui_AboutDlg.h"
#include "ui_ContactExistsDlg.h"
#include "wizard/qt/AboutDlg.h"
#include "wizard/qt/ContactExistsDlg.h"

#include <QTest>

namespace wizard::test {
namespace {

// Plays the user in the overwrite question and the About box, and checks the answers and what
// stays behind between showings. A modal box holds up its caller until it closes, so each test
// first hands its steps to a ModalScript and then opens the box; the steps act on it while it is
// open. PressKey sends a key to the widget with the focus, or to the box itself if none has it, so
// the result of Enter depends on where the focus is.
void PressKey(QWidget& modal, Qt::Key key) {
    QWidget* target = modal.focusWidget() != nullptr ? modal.focusWidget() : &modal;
    QTest::keyClick(target, key);
}

// One dialog for every row: its tick and its focus carry over from showing to showing.
TEST(Dialogs, OverwriteQuestionAnswers) {
    TfrmContactExistsDlg dialog;
    Ui::TfrmContactExistsDlg& ui = dialog.Controls();
    EXPECT_EQ(dialog.windowTitle(), "Overwrite contact ?");
    EXPECT_EQ(dialog.size(), QSize(272, 113));
    EXPECT_TRUE(ui.Button2->isDefault());

    struct Case {
        const char* Name;
        std::function<void(QWidget& modal)> Act;
        importer::DuplicateAnswer Answer;
        bool ApplyForAll;
    };
    // The order of the rows matters. The first three leave the box unticked, the fourth ticks it,
    // and the later rows expect true without touching it. The fifth moves the focus to Button1,
    // which is why plain Enter means Overwrite in the sixth, though it meant Skip in the first.
    const std::vector<Case> cases = {
        {"Enter on the check box answers No", [](QWidget& m) { PressKey(m, Qt::Key_Return); },
         importer::DuplicateAnswer::Skip, false},
        {"Esc answers Cancel", [](QWidget& m) { PressKey(m, Qt::Key_Escape); }, importer::DuplicateAnswer::Cancel,
         false},
        {"the close box answers Cancel", [](QWidget& m) { m.close(); }, importer::DuplicateAnswer::Cancel, false},
        {"Yes with Apply for all",
         [&ui](QWidget&) {
             // A click toggles the tick, so a second row doing this would clear it again.
             ui.cbKeepAnswer->click();
             ui.Button1->click();
         },
         importer::DuplicateAnswer::Overwrite, true},
        {"Enter presses the focused button, the tick stays",
         [&ui](QWidget& m) {
             ui.Button1->setFocus();
             PressKey(m, Qt::Key_Return);
         },
         importer::DuplicateAnswer::Overwrite, true},
        {"the focus is where it was left", [](QWidget& m) { PressKey(m, Qt::Key_Return); },
         importer::DuplicateAnswer::Overwrite, true},
        {"Cancel button", [&ui](QWidget&) { ui.Button3->click(); }, importer::DuplicateAnswer::Cancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString shown;
        ModalScript script({[&](QWidget& m) {
            // The label is read while the question is open, and compared after Ask has returned.
            shown = ui.lblerrormsg->text();
            c.Act(m);
        }});
        // The name goes in with é as the single byte E9, and the label must show the same letter,
        // written in UTF-8 in the check below.
        const auto answer = dialog.Ask("The contact Zo\xE9 already exists.");
        EXPECT_EQ(script.Done(), 1u);
        EXPECT_EQ(shown, QString::fromUtf8("The contact Zo\xC3\xA9 already exists."));
        EXPECT_EQ(answer.Answer, c.Answer);
        EXPECT_EQ(answer.ApplyForAll, c.ApplyForAll);
        EXPECT_FALSE(dialog.isVisible());
    }
    // The tick is still set from the rows above, so this shows that it goes away only when cleared
    // explicitly.
    dialog.ClearApplyForAll();
    EXPECT_FALSE(ui.cbKeepAnswer->isChecked());
}

TEST(Dialogs, AboutBoxSetsTheVersionOnceAndOpensTheHomepage) {
    WizardHarness w;
    w.GoTo(Page::Preferences);
    TfrmAbout& about = w.form.frmAbout();
    Ui::TfrmAbout& ui = about.Controls();
    EXPECT_EQ(about.windowTitle(), "About KVX_importer");
    EXPECT_FALSE(about.VersionShown);

    std::vector<QString> versions;
    {
        // One step for each opening, in order. Each has to close the box, or the click that opened
        // it would not return.
        ModalScript script({
            [&](QWidget& m) {
                versions.push_back(ui.lblVersion->text());
                ui.Button2->click(); // the homepage; the box stays open
                EXPECT_TRUE(m.isVisible());
                PressKey(m, Qt::Key_Escape); // no cancel button: nothing happens
                EXPECT_TRUE(m.isVisible());
                ui.Button1->click();
            },
            [&](QWidget& m) {
                versions.push_back(ui.lblVersion->text());
                m.close();
            },
        });
        // Returns once the first step has closed the box, which lets the label be changed between
        // the two openings.
        w.ui().Button1->click();
        EXPECT_TRUE(about.VersionShown);
        // Proof that the second opening does not set the text again.
        ui.lblVersion->setText(QStringLiteral("Version 0.2.1 (kept)"));
        w.ui().Button1->click();
        EXPECT_EQ(script.Done(), 2u);
    }
    EXPECT_EQ(versions, (std::vector<QString>{"Version 0.2.1", "Version 0.2.1 (kept)"}));
    // Only the first step presses the homepage button, so exactly one address is expected after
    // two openings.
    EXPECT_EQ(w.shell.OpenedUrls, std::vector<QString>{kHomepage});
    EXPECT_EQ(w.form.CurrentPage(), Page::Preferences);
    EXPECT_TRUE(w.shell.Messages.empty());
}

} // namespace
} // namespace wizard::test
