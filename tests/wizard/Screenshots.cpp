// Renders every wizard page and both dialogs to PNG files for review:
//   wizard_screenshots OUTPUT_FOLDER
// The windows run on an in-memory Outlook with answers given in advance.
#include "ForwardShell.h"
#include "ui_AboutDlg.h"
#include "ui_ContactExistsDlg.h"
#include "ui_Unit1.h"
#include "wizard/qt/AboutDlg.h"
#include "wizard/qt/ContactExistsDlg.h"
#include "wizard/qt/Unit1.h"

#include "wizard/qt/QtShellDialogs.h"

#include "outlook/ReadingWatch.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake/FakeOutlook.h"
#include "import/ImportRun.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

#ifndef KVX_SAMPLE_DESCRIPTION
// Used where the sample's description is not at hand.
constexpr char kStore[] = R"store(
store "Personal Folders"
  folder "Inbox" IPF.Note
  folder "Contacts" IPF.Contact
    folder "Family" IPF.Contact
      contact
        FullName "Ann Lee"
        Email1Address "ann.lee@example.com"
        Email1DisplayName "Ann Lee (ann.lee@example.com)"
        HomeTelephoneNumber "01 23 45 67 89"
    folder "Work" IPF.Contact
      contact
        FullName "Zo\u00e9 O'Hara"
        BusinessAddress "Smith & Sons, 4 Quay Street"
        BusinessTelephoneNumber "01 98 76 54 32"
    contact
      FullName "Bob Stone"
      Email1Address "bob@example.com"
store "Archive"
  folder "Old contacts" IPF.Contact
)store";
#endif

// Outlook data files of which none can be read, as the wizard's last box names them.
class UnreadableFiles : public outlook::fake::FakeOutlook {
public:
    // The description is empty and Connect fails on each call, so a form on this Outlook ends up
    // in its error path when it enters the folders page.
    UnreadableFiles() : FakeOutlook(outlook::fake::OutlookDescription{}) { FailCall("Application.Connect", kAlways); }
    std::vector<std::string> OpenFailures() const override {
        return {"\"/home/ann/Documents/Outlook Files/notes.pst\" is not an Outlook data file.",
                "The Outlook data file \"/home/ann/Documents/Outlook Files/archive.pst\" is damaged: it has no root "
                "folder."};
    }
};

// Declared ahead because the class below calls it from an inline method.
bool Save(QWidget& widget, const QDir& out, const QString& name);

// Shows the real message boxes and photographs each one before dismissing it.
class PhotographingShell : public wizard::QtShellDialogs {
public:
    PhotographingShell(const QDir& out, QString name) : out_(out), name_(std::move(name)) {}
    // The base class call blocks in the box's own event loop, so the picture has to be scheduled
    // before it. After 200 ms the timer fires inside that loop, grabs the active modal window and
    // closes it, which lets the base call return its result to the wizard. If no modal window is
    // active by then, nothing is saved and Saved keeps its value.
    wizard::ModalResult MessageBox(QWidget* parent, const QString& text, const QString& caption, wizard::MsgIcon icon,
                                   wizard::MsgButtons buttons) override {
        QTimer::singleShot(200, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                Saved = Save(*box, out_, name_);
                box->close();
            }
        });
        return QtShellDialogs::MessageBox(parent, text, caption, icon, buttons);
    }
    // Stays false until a box has been both shown and written to disk, so a box that never appears
    // counts as a failure in main.
    bool Saved = false;

private:
    QDir out_;
    QString name_;
};

bool Save(QWidget& widget, const QDir& out, const QString& name) {
    const QString path = out.filePath(name);
    // grab() renders the widget itself rather than the screen, so windows lying on top do not
    // spoil the picture. Paths written go to stdout and failures to stderr.
    if (!widget.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(wizard::kApplicationTitle));
    // The scenes below close their windows one after another while later scenes still need events,
    // so the last window closing must not ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Checked after QApplication is built, since its constructor removes the options Qt itself
    // understands, such as -platform, from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists, so repeated runs can write to the same
    // place.
    if (!QDir().mkpath(out.path()))
        return 1;
    // Declared before the shell that is given its path, so the folder is removed only after the
    // shell is gone.
    QTemporaryDir saveFolder;
    wizard::ForwardShell shell(saveFolder.path());
    // The same Outlook as `make run` shows, where the sample's description is at hand.
#ifdef KVX_SAMPLE_DESCRIPTION
    outlook::fake::FakeOutlook outlook(outlook::fake::LoadOutlookDescription(KVX_SAMPLE_DESCRIPTION));
#else
    outlook::fake::FakeOutlook outlook(outlook::fake::ParseOutlookDescription(kStore));
#endif
    // Collects the result of each picture. The &= form still calls Save after an earlier failure,
    // so one bad file does not stop the rest, but the exit code becomes 1.
    bool ok = true;
    {
        // Each scene has its own block, so its form is destroyed before the next scene builds one.
        wizard::TForm1 form(shell, outlook, QStringLiteral(KVX_HOMEPAGE));
        form.show();
        auto& ui = form.Controls();
        // No event loop runs in main, so pending layout and paint events are delivered by hand
        // after a click and before the grab.
        auto settle = [] { QApplication::processEvents(); };
        settle();
        ok &= Save(form, out, "page0-welcome.png");
        ui.btnNext->click();
        settle();
        ok &= Save(form, out, "page1-target.png");
        ui.btnNext->click();
        settle();
        ok &= Save(form, out, "page2-folders.png");
        ui.btnNext->click();
        settle();
        ok &= Save(form, out, "page3-preferences.png");
        ui.btnNext->click();
        settle();
        ok &= Save(form, out, "page4-process.png");
        // The overwrite question is a real modal window: answer Yes whenever it shows.
        QTimer answerYes;
        // Clicking btnProcess returns only when the run is over, so the questions must be answered
        // from inside it. A modal question runs its own event loop, where this timer fires and
        // clicks Button1. The check on the active modal window leaves other boxes alone, and the
        // repeating timer deals with one question after another.
        QObject::connect(&answerYes, &QTimer::timeout, [&form] {
            if (QApplication::activeModalWidget() == &form.frmContactExistsDlg())
                form.frmContactExistsDlg().Controls().Button1->click();
        });
        answerYes.start(1);
        ui.btnProcess->click();
        // Stopped before the later scenes, because the overwrite dialog is shown again below for
        // its own picture.
        answerYes.stop();
        settle();
        ok &= Save(form, out, "page4-process-done.png");
        // With the box ticked Next leads from the process page to the preview page; without it the
        // preview would be skipped and the save page would come next.
        ui.cbViewXML->setChecked(true);
        ui.btnNext->click();
        settle();
        ok &= Save(form, out, "page5-preview.png");
        ui.btnNext->click();
        settle();
        ok &= Save(form, out, "page6-save.png");
        ui.btnNext->click();
        settle();
        ok &= Save(form, out, "page8-finished.png");

        auto& question = form.frmContactExistsDlg();
        // No run fills in the text here, so it is set by hand. show() returns at once, unlike a
        // modal call, which leaves main free to take the picture.
        question.Controls().lblerrormsg->setText(QStringLiteral("The contact Ann Lee already exists."));
        question.show();
        settle();
        ok &= Save(question, out, "dialog-overwrite.png");
        question.hide();

        auto& about = form.frmAbout();
        about.Controls().lblVersion->setText(QStringLiteral("Version ") +
                                             QString::fromStdU16String(wizard::AppVersion));
        // The label keeps its old size when its text changes, so a longer version string could be
        // cut off without this.
        about.Controls().lblVersion->adjustSize();
        about.show();
        settle();
        ok &= Save(about, out, "dialog-about.png");
        about.hide();
    }
    {
        // Page 2 while a large data file opens beside the window.
        outlook::fake::FakeOutlook slow(
            outlook::fake::ParseOutlookDescription("store \"Personal Folders\"\n  folder \"Contacts\" IPF.Contact\n"));
        // Written by this thread and read by the worker, hence atomic. It is declared before the
        // form, as is the fake Outlook, because the worker uses both.
        std::atomic<bool> opened{false};
        // Holds Connect open on the worker thread: it reports progress first, so that the page has
        // something to show, then sleeps in 5 ms steps until opened is set. The 20 second limit
        // keeps a failure in this scene from blocking the program for good.
        slow.OnCall([&opened](const std::string& member, int) {
            if (member != "Application.Connect")
                return;
            outlook::ReportReading("/home/ann/Documents/Outlook Files/Outlook.pst", 48213);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!opened && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        // The thread runner moves the slow Connect off the window's thread. Run in place, it would
        // hold up the second click, and the picture could not be taken while reading goes on.
        wizard::TForm1 form(shell, slow, QStringLiteral(KVX_HOMEPAGE), nullptr, {}, wizard::MakeThreadRunner());
        form.show();
        form.Controls().btnNext->click();
        form.Controls().btnNext->click();
        // Runs the event loop long enough for the progress report to reach the page and be
        // painted.
        QTest::qWait(300);
        ok &= Save(form, out, "page2-reading.png");
        opened = true;
        // The worker must finish before the form, the fake Outlook and the flag leave scope. A
        // wait that runs out after 20 seconds makes the exit code 1.
        ok &= QTest::qWaitFor([&form] { return !form.Logic().Working(); }, 20000);
    }
    {
        wizard::TForm1 form(shell, outlook, QStringLiteral(KVX_HOMEPAGE));
        form.show();
        form.Controls().btnCancel->click();
        QApplication::processEvents();
        ok &= Save(form, out, "page7-cancelled.png");
    }
    {
        UnreadableFiles unreadable;
        PhotographingShell photographer(out, QStringLiteral("dialog-data-file-error.png"));
        wizard::TForm1 form(photographer, unreadable, QStringLiteral(KVX_HOMEPAGE));
        form.show();
        form.Controls().btnNext->click();
        // This second Next enters the folders page, where connecting fails and the message box
        // opens. The click returns after the photographer has closed the box, so Saved can be read
        // straight away.
        form.Controls().btnNext->click();
        ok &= photographer.Saved;
    }
    return ok ? 0 : 1;
}
