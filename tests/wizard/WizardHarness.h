// The main window on an in-memory Outlook with scripted dialogs, and the few moves the
// tests make with it.
#pragma once

#include "ExampleContacts.h"

#include "ScriptedShell.h"
#include "ui_Unit1.h"
#include "wizard/Unit1.h"

#include "fake/FakeOutlook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

class WizardHarness {
public:
    explicit WizardHarness(const std::string& store = kExampleStore, PspLocator psp = {})
        : outlook(outlook::fake::ParseOutlookDescription(store)),
          form(shell, outlook, QString::fromLatin1(kHomepage), nullptr, std::move(psp)) {
        form.show();
    }

    Ui::TForm1& ui() { return form.Controls(); }
    QString Dir() const { return temp.path(); }
    QString DirFile(const QString& name) const { return QDir(temp.path()).filePath(name); }

    void Next() { ui().btnNext->click(); }
    void Prev() { ui().btnPrev->click(); }
    void Cancel() { ui().btnCancel->click(); }
    void Proceed() { ui().btnProcess->click(); }

    // Next until the page is reached, with a successful import on the way past page 4.
    void GoTo(int page) {
        while (form.CurrentPage() < page && form.CurrentPage() < pgSave) {
            if (form.CurrentPage() == pgProcess && !ui().btnNext->isEnabled())
                Proceed();
            const int before = form.CurrentPage();
            Next();
            if (form.CurrentPage() == before) {
                ADD_FAILURE() << "stuck on page " << before;
                return;
            }
        }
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
