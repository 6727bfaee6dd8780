#include "wizard/qt/ContactExistsDlg.h"

#include "ui_ContactExistsDlg.h"
#include "wizard/qt/Controls.h"
#include "wizard/qt/TextCodec.h"

namespace wizard {

TfrmContactExistsDlg::TfrmContactExistsDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TfrmContactExistsDlg>()) {
    ui->setupUi(this);
    // The message keeps its box: a long name wraps and what does not fit is cut off.
    ui->lblerrormsg->setProperty(kFixedSizeProperty, true);
    setFixedSize(272, 113);
    AutoSizeLabels(this);
    // Where the font is wider than designed the check box wraps down to the cream band;
    // it is drawn above the band then, so its text is never hidden.
    ui->cbKeepAnswer->raise();
    using importer::DuplicateAnswer;
    for (const auto& [button, answer] :
         {std::pair{ui->Button1, DuplicateAnswer::Overwrite}, std::pair{ui->Button2, DuplicateAnswer::Skip},
          std::pair{ui->Button3, DuplicateAnswer::Cancel}}) {
        connect(button, &QPushButton::clicked, this, [this, answer] {
            answer_ = answer;
            accept();
        });
    }
    // The first showing starts on the check box, where Enter answers No.
    ui->cbKeepAnswer->setFocus();
}

TfrmContactExistsDlg::~TfrmContactExistsDlg() = default;

// Esc and the title bar's close box both land here.
void TfrmContactExistsDlg::reject() {
    answer_ = importer::DuplicateAnswer::Cancel;
    QDialog::reject();
}

importer::DuplicateReply TfrmContactExistsDlg::Ask(const std::string& message) {
    ui->lblerrormsg->setText(FromAnsi(message));
    answer_ = importer::DuplicateAnswer::Cancel;
    exec();
    return {answer_, ui->cbKeepAnswer->isChecked()};
}

void TfrmContactExistsDlg::ClearApplyForAll() {
    ui->cbKeepAnswer->setChecked(false);
}

} // namespace wizard
