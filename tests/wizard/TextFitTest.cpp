// Every text of every page and dialog has the room it needs, under the fixed font set the
// tests run with; and where the forms place what the user reads or copies.
#include "WizardHarness.h"
#include "ui_AboutDlg.h"
#include "ui_ContactExistsDlg.h"
#include "wizard/qt/AboutDlg.h"
#include "wizard/qt/ContactExistsDlg.h"
#include "wizard/qt/Controls.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QRadioButton>

namespace wizard::test {
namespace {

// Every label, check box and radio button of the window that lacks room, by name.
std::vector<std::string> CutTexts(QWidget& window) {
    std::vector<std::string> cut;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // What the window shows now: the frame and the current page.
        if (control->window() != &window || !control->isVisibleTo(&window))
            continue;
        if (qobject_cast<QLabel*>(control) == nullptr && qobject_cast<QCheckBox*>(control) == nullptr &&
            qobject_cast<QRadioButton*>(control) == nullptr)
            continue;
        const QSize missing = MissingRoom(control, &window);
        if (!missing.isNull())
            cut.push_back(control->objectName().toStdString() + " lacks " + std::to_string(missing.width()) + "x" +
                          std::to_string(missing.height()));
    }
    return cut;
}

TEST(TextFit, TheTestsRunWithTheFixedFontSet) {
    WizardHarness w;
    // Without the metric-compatible font the measurements below would depend on whatever
    // the machine has; the tests' font configuration lists that font alone.
    EXPECT_EQ(QFontInfo(w.form.font()).family().toStdString(), "Liberation Sans")
        << "the package fonts-liberation2 is missing";
    EXPECT_EQ(QFontInfo(w.ui().lblhdrboldtext->font()).family().toStdString(), "Liberation Sans");
}

TEST(TextFit, EveryTextFitsOnEveryPageAndDialog) {
    WizardHarness w;
    w.ui().cbViewXML->setChecked(true);
    // Each page sets its own header texts, so each is measured where it is shown.
    for (const Page page : kvxtest::flow::kWalkedPages) {
        SCOPED_TRACE(page);
        w.GoTo(page);
        ASSERT_EQ(w.form.CurrentPage(), page);
        EXPECT_EQ(CutTexts(w.form), std::vector<std::string>{});
    }
    w.shell.FolderAnswers.push_back(w.Dir());
    w.Next();
    ASSERT_EQ(w.form.CurrentPage(), Page::Finished);
    EXPECT_EQ(CutTexts(w.form), std::vector<std::string>{});

    WizardHarness cancelled;
    cancelled.Cancel();
    ASSERT_EQ(cancelled.form.CurrentPage(), Page::Cancelled);
    EXPECT_EQ(CutTexts(cancelled.form), std::vector<std::string>{});

    TfrmContactExistsDlg& question = w.form.frmContactExistsDlg();
    question.Controls().lblerrormsg->setText(QStringLiteral("The contact Ann Lee already exists."));
    EXPECT_EQ(CutTexts(question), std::vector<std::string>{});
    TfrmAbout& about = w.form.frmAbout();
    ModalScript close({[](QWidget& m) { m.close(); }});
    w.ui().Button1->click(); // the version text is set on the first opening
    EXPECT_EQ(CutTexts(about), std::vector<std::string>{});
}

// The check box of the overwrite question stays where the form puts it, inside the dialog.
TEST(TextFit, ApplyForAllKeepsItsPlace) {
    TfrmContactExistsDlg dialog;
    const QCheckBox& box = *dialog.Controls().cbKeepAnswer;
    EXPECT_EQ(box.pos(), QPoint(192, 48));
    EXPECT_LT(box.geometry().right(), dialog.width() - 1);
    EXPECT_EQ(MissingRoom(dialog.Controls().cbKeepAnswer, &dialog), QSize(0, 0));
}

// The folder paths on the finished page are copied by the user: none is broken inside.
TEST(TextFit, FolderPathsStayWholeOnTheirLines) {
    WizardHarness w;
    auto* label = qobject_cast<PathLabel*>(w.ui().Label14);
    ASSERT_NE(label, nullptr);
    const QStringList lines = label->Lines(label->width());
    EXPECT_GT(lines.size(), 2);
    for (const char* path :
         {"PSP/GAME/__SCE__Velmora/Data,", "PSP/GAME150/__SCE__Velmora/Data", "PSP/GAME303/Velmora/Data"}) {
        SCOPED_TRACE(path);
        bool whole = false;
        for (const QString& line : lines)
            whole = whole || line.contains(QString::fromLatin1(path));
        EXPECT_TRUE(whole) << lines.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(lines.join(QLatin1Char(' ')), label->text());
    // The line breaks fall at blanks only, also where a path does not fit the width.
    EXPECT_EQ(label->Lines(60).join(QLatin1Char(' ')), label->text());
    EXPECT_TRUE(label->Lines(60).contains("PSP/GAME150/__SCE__Velmora/Data"));
}

} // namespace
} // namespace wizard::test
