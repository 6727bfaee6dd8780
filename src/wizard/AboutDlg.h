// The About box: program name, credit, version and a way to the homepage.
#pragma once

#include "wizard/ShellDialogs.h"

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
    // 0 at creation; the main window sets it to 1 once the version text is in place.
    int Tag = 0;

    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmAbout> ui;
    ShellDialogs& shell_;
    QString homepage_;
};

} // namespace wizard
