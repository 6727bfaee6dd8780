/*
 * Shows a fixed-size box whose first button closes it, while the second hands the homepage address
 * to the shell and leaves the box open.
 */
#include "wizard/qt/AboutDlg.h"

#include "ui_AboutDlg.h"
#include "wizard/qt/Controls.h"
#include "wizard/qt/ShellDialogs.h"

#include <QIcon>
#include <QKeyEvent>

namespace wizard {

// The shell is kept by reference, so it must outlive the box.
TfrmAbout::TfrmAbout(ShellDialogs& shell, QString homepage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TfrmAbout>()), shell_(shell), homepage_(std::move(homepage)) {
    ui->setupUi(this);
    setFixedSize(283, 145);
    AutoSizeLabels(this);
    ui->Image1->SetPicture(QImage(QStringLiteral(":/kvx_importer.png")));
    ui->lblVersion->adjustSize();
    connect(ui->Button1, &QPushButton::clicked, this, [this] { accept(); });
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmAbout::Button2Click);
}

// Defined here because the header only forward-declares the form type, which unique_ptr needs
// complete to delete it.
TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::Button2Click() {
    shell_.OpenUrl(homepage_);
}

void TfrmAbout::keyPressEvent(QKeyEvent* event) {
    // The box has no cancel button, so Esc does nothing; the close box still closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Other keys keep QDialog's handling, such as Enter pressing the default button.
    QDialog::keyPressEvent(event);
}

} // namespace wizard
