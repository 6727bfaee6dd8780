// Renders every wizard page and both dialogs to PNG files for review:
//   wizard_screenshots OUTPUT_FOLDER
// The windows run on an in-memory Outlook with answers given in advance.
#include "ui_AboutDlg.h"
#include "ui_ContactExistsDlg.h"
#include "ui_Unit1.h"
#include "wizard/qt/AboutDlg.h"
#include "wizard/qt/ContactExistsDlg.h"
#include "wizard/qt/Unit1.h"

#include "wizard/qt/QtShellDialogs.h"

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

// Answers every question in the way that moves the wizard forward.
class ForwardShell : public wizard::ShellDialogs {
public:
    explicit ForwardShell(QString folder) : folder_(std::move(folder)) {}
    wizard::ModalResult MessageBox(QWidget*, const QString&, const QString&, wizard::MsgIcon,
                                   wizard::MsgButtons) override {
        return wizard::ModalResult::Yes;
    }
    std::optional<QString> OpenFile(QWidget*, const wizard::FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> BrowseForFolder(QWidget*, const QString&, const QString&) override { return folder_; }
    void OpenFolder(const QString&) override {}
    void OpenUrl(const QString&) override {}

private:
    QString folder_;
};

// Outlook data files of which none can be read, as the wizard's last box names them.
class UnreadableFiles : public outlook::fake::FakeOutlook {
public:
    UnreadableFiles() : FakeOutlook(outlook::fake::OutlookDescription{}) { FailCall("Application.Connect", kAlways); }
    std::vector<std::string> OpenFailures() const override {
        return {"\"/home/ann/Documents/Outlook Files/notes.pst\" is not an Outlook data file.",
                "The Outlook data file \"/home/ann/Documents/Outlook Files/archive.pst\" is damaged: it has no root "
                "folder."};
    }
};

bool Save(QWidget& widget, const QDir& out, const QString& name);

// Shows the real message boxes and photographs each one before dismissing it.
class PhotographingShell : public wizard::QtShellDialogs {
public:
    PhotographingShell(const QDir& out, QString name) : out_(out), name_(std::move(name)) {}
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
    bool Saved = false;

private:
    QDir out_;
    QString name_;
};

bool Save(QWidget& widget, const QDir& out, const QString& name) {
    const QString path = out.filePath(name);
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
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    QTemporaryDir saveFolder;
    ForwardShell shell(saveFolder.path());
    // The same Outlook as `make run` shows, where the sample's description is at hand.
#ifdef KVX_SAMPLE_DESCRIPTION
    outlook::fake::FakeOutlook outlook(outlook::fake::LoadOutlookDescription(KVX_SAMPLE_DESCRIPTION));
#else
    outlook::fake::FakeOutlook outlook(outlook::fake::ParseOutlookDescription(kStore));
#endif
    bool ok = true;
    {
        wizard::TForm1 form(shell, outlook, QStringLiteral(KVX_HOMEPAGE));
        form.show();
        auto& ui = form.Controls();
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
        QObject::connect(&answerYes, &QTimer::timeout, [&form] {
            if (QApplication::activeModalWidget() == &form.frmContactExistsDlg())
                form.frmContactExistsDlg().Controls().Button1->click();
        });
        answerYes.start(1);
        ui.btnProcess->click();
        answerYes.stop();
        settle();
        ok &= Save(form, out, "page4-process-done.png");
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
        question.Controls().lblerrormsg->setText(QStringLiteral("The contact Ann Lee already exists."));
        question.show();
        settle();
        ok &= Save(question, out, "dialog-overwrite.png");
        question.hide();

        auto& about = form.frmAbout();
        about.Controls().lblVersion->setText(QStringLiteral("Version ") +
                                             QString::fromStdU16String(wizard::AppVersion));
        about.Controls().lblVersion->adjustSize();
        about.show();
        settle();
        ok &= Save(about, out, "dialog-about.png");
        about.hide();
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
        form.Controls().btnNext->click();
        ok &= photographer.Saved;
    }
    return ok ? 0 : 1;
}
