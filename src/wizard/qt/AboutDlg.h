// The About box: program name, credit, version and a way to the homepage.
#pragma once

#include "wizard/qt/ShellDialogs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAbout;
}

namespace wizard {

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    TfrmAbout(ShellDialogs& shell, QString homepage, QWidget* parent = nullptr);
    ~TfrmAbout() override;

    Ui::TfrmAbout& Controls() { return *ui; }
    // Set by the main window once the version text is in place.
    bool VersionShown = false;

    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmAbout> ui;
    ShellDialogs& shell_;
    QString homepage_;
};

} // namespace wizard
