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

class TfrmContactExistsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmContactExistsDlg(QWidget* parent = nullptr);
    ~TfrmContactExistsDlg() override;

    // Shows the message modally; the close box and Esc answer Cancel.
    importer::DuplicateReply Ask(const std::string& message);
    // Unticks "Apply for all" (cbKeepAnswer).
    void ClearApplyForAll();

    Ui::TfrmContactExistsDlg& Controls() { return *ui; }

public slots:
    void reject() override;

private:
    std::unique_ptr<Ui::TfrmContactExistsDlg> ui;
    importer::DuplicateAnswer answer_ = importer::DuplicateAnswer::Cancel;
};

} // namespace wizard
