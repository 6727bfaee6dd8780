#include "wizard/ContactExistsDlg.h"

#include "ui_ContactExistsDlg.h"
#include "wizard/Controls.h"
#include "wizard/TextCodec.h"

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
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The first showing starts on the check box, where Enter answers No.
    ui->cbKeepAnswer->setFocus();
}

TfrmContactExistsDlg::~TfrmContactExistsDlg() = default;

// Esc and the title bar's close box both land here.
void TfrmContactExistsDlg::reject() {
    done(mrCancel);
}

TfrmContactExistsDlg::Answer TfrmContactExistsDlg::Ask(const std::string& message) {
    ui->lblerrormsg->setText(FromAnsi(message));
    const int result = exec();
    Answer answer;
    answer.Result = (result == mrYes || result == mrNo) ? result : mrCancel;
    answer.ApplyForAll = ui->cbKeepAnswer->isChecked();
    return answer;
}

void TfrmContactExistsDlg::ClearApplyForAll() {
    ui->cbKeepAnswer->setChecked(false);
}

} // namespace wizard
