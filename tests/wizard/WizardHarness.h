// The main window on an in-memory Outlook with scripted dialogs, and the few moves the
// tests make with it.
#pragma once

#include "ExampleContacts.h"
#include "PageFlowTable.h"

#include "ScriptedShell.h"
#include "ui_Unit1.h"
#include "wizard/qt/TextCodec.h"
#include "wizard/qt/Unit1.h"

#include "fake/FakeOutlook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace wizard::test {

inline constexpr const char* kExampleStore = kvxtest::kExampleStore;

// The file that the example store gives in new-file mode, byte for byte.
inline const std::string& kExampleFile = kvxtest::kExampleContactsFile;

inline constexpr char kHomepage[] = "https://homepage.test/kvx";

inline std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll().toStdString();
}

inline void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

class WizardHarness : public kvxtest::flow::Driver {
public:
    // beside: the long steps run on a thread of their own, as in the program, and each
    // action waits, with the event loop running, until the step it started has ended.
    explicit WizardHarness(const std::string& store = kExampleStore, PspLocator psp = {}, bool beside = false)
        : outlook(outlook::fake::ParseOutlookDescription(store)),
          form(shell, outlook, QString::fromLatin1(kHomepage), nullptr, std::move(psp),
               beside ? MakeThreadRunner() : nullptr) {
        form.show();
    }
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form.Logic().Working(); }, 20000)) << "a step never ended";
    }

    Ui::TForm1& ui() { return form.Controls(); }
    QString Dir() const { return temp.path(); }
    QString DirFile(const QString& name) const { return QDir(temp.path()).filePath(name); }

    // flow::Driver
    void Next() override {
        ui().btnNext->click();
        Settle();
    }
    void Prev() override {
        ui().btnPrev->click();
        Settle();
    }
    void Cancel() override {
        ui().btnCancel->click();
        Settle();
    }
    void Proceed() override {
        ui().btnProcess->click();
        Settle();
    }
    void UncheckAll() override { ui().btnUncheckAll->click(); }
    void ChooseExistingFile() override { ui().rdAppend->click(); }
    void TickViewXml() override { ui().cbViewXML->setChecked(true); }
    void TickShowFolderOnClose() override { ui().cbShowFolderOnClose->setChecked(true); }
    void AnswerFolder(bool chooseScratch) override {
        shell.FolderAnswers.push_back(chooseScratch ? std::optional<QString>(Dir()) : std::nullopt);
    }
    void AnswerYesNo(ModalResult answer) override { shell.YesNoAnswers.push_back(answer); }
    kvxtest::flow::Shown State() override {
        Settle();
        Ui::TForm1& c = ui();
        kvxtest::flow::Shown s;
        s.Page = form.CurrentPage();
        s.Open = form.isVisible();
        // The band and its shape always go together.
        s.Header = c.pnlHeader->isVisibleTo(&form);
        EXPECT_EQ(c.Shape1->isVisibleTo(&form), s.Header);
        s.Bold = c.lblhdrboldtext->text().toStdString();
        s.Regular = c.lblhdrtext->text().toStdString();
        s.PrevEnabled = c.btnPrev->isEnabled();
        s.PrevVisible = c.btnPrev->isVisibleTo(&form);
        s.NextEnabled = c.btnNext->isEnabled();
        s.NextVisible = c.btnNext->isVisibleTo(&form);
        s.NextCaption = c.btnNext->text().toStdString();
        s.CancelCaption = c.btnCancel->text().toStdString();
        s.ProcessEnabled = c.btnProcess->isEnabled();
        for (const QString& line : form.LogLines())
            s.Log.push_back(line.toStdString());
        s.Preview = c.mXML->toPlainText().toStdString();
        return s;
    }
    std::filesystem::path ScratchFolder() override { return ToPath(Dir()); }
    std::filesystem::path ContactsFolder() override { return form.ContactsFolder(); }
    std::vector<std::filesystem::path> OpenedFolders() override {
        std::vector<std::filesystem::path> opened;
        for (const QString& folder : shell.OpenedFolders)
            opened.push_back(ToPath(folder));
        return opened;
    }
    std::vector<std::string> ErrorBoxes() override {
        std::vector<std::string> boxes;
        for (const ShownMessage& m : shell.Messages)
            if (m.Icon == MsgIcon::Error)
                boxes.push_back(m.Text.toStdString());
        return boxes;
    }

    ScriptedShell shell;
    outlook::fake::FakeOutlook outlook;
    TForm1 form;
    QTemporaryDir temp;
};

// Answers the modal windows that open while it lives: each poll that finds a modal
// window showing runs the next action on it.
class ModalScript {
public:
    using Action = std::function<void(QWidget& modal)>;

    explicit ModalScript(std::vector<Action> actions) : actions_(std::move(actions)) {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    ~ModalScript() { timer_.stop(); }
    std::size_t Done() const { return next_; }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || next_ >= actions_.size())
            return;
        actions_[next_++](*modal);
    }

    std::vector<Action> actions_;
    std::size_t next_ = 0;
    QTimer timer_;
};

} // namespace wizard::test
