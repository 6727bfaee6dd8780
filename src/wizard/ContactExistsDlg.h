// The overwrite question: "The contact NAME already exists." with Yes, No, Cancel and
// "Apply for all". Created once and reused, so the tick and the focus carry over.
#pragma once

#include "import/ImportRun.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmContactExistsDlg;
}

namespace wizard {

class TfrmContactExistsDlg : public QDialog, public import::OverwriteQuestion {
    Q_OBJECT
public:
    explicit TfrmContactExistsDlg(QWidget* parent = nullptr);
    ~TfrmContactExistsDlg() override;

    Answer Ask(const std::string& message) override;
    void ClearApplyForAll() override;

    Ui::TfrmContactExistsDlg& Controls() { return *ui; }

public slots:
    void reject() override;

private:
    std::unique_ptr<Ui::TfrmContactExistsDlg> ui;
};

} // namespace wizard
