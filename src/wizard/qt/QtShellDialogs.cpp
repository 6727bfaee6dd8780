#include "wizard/qt/QtShellDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace wizard {

ModalResult QtShellDialogs::MessageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                                       MsgButtons buttons) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    // The texts separate their lines by a bare carriage return, which a message box on
    // this platform would not break at.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? ModalResult::Yes : ModalResult::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return ModalResult::Ok;
}

std::optional<QString> QtShellDialogs::OpenFile(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent, request.Title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog's name patterns ignore case, so "contacts.xml" on a case-sensitive file
    // system is listed as well.
    dialog.setNameFilter(request.Filter);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtShellDialogs::BrowseForFolder(QWidget* parent, const QString& title,
                                                       const QString& initialFolder) {
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, initialFolder, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void QtShellDialogs::OpenFolder(const QString& path) {
    // A URL made from the path, never a command line: nothing in the path is interpreted.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtShellDialogs::OpenUrl(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace wizard
