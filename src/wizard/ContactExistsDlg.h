// The overwrite question: "The contact NAME already exists." with Yes, No, Cancel and
// "Apply for all". Created once and reused, so the tick and the focus carry over.
#pragma once

#include "wizard/ShellDialogs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmContactExistsDlg;
}

namespace wizard {

class TfrmContactExistsDlg : public QDialog {
    Q_OBJECT
public:
    struct Answer {
        int Result = mrCancel; // mrYes, mrNo or mrCancel
        bool ApplyForAll = false;
    };

    explicit TfrmContactExistsDlg(QWidget* parent = nullptr);
    ~TfrmContactExistsDlg() override;

    // Shows the message modally; the close box and Esc answer mrCancel.
    Answer Ask(const std::string& message);
    // Unticks "Apply for all" (cbKeepAnswer).
    void ClearApplyForAll();

    Ui::TfrmContactExistsDlg& Controls() { return *ui; }

public slots:
    void reject() override;

private:
    std::unique_ptr<Ui::TfrmContactExistsDlg> ui;
};

} // namespace wizard
