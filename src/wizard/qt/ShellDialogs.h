// Everything modal or shell-like that the Qt window asks of the desktop: message boxes,
// the open-file dialog, the folder browser and the shell's "open". Tests pass a
// scripted implementation, the program passes QtShellDialogs.
#pragma once

#include "wizard/logic/WizardView.h"

#include <QString>

#include <optional>

class QWidget;

namespace wizard {

struct FileDialogRequest {
    QString Title;
    QString Filter;   // one entry, "Description (pattern ...)"
    QString FileName; // the dialog starts from this file; empty: nowhere in particular
};

class ShellDialogs {
public:
    virtual ~ShellDialogs() = default;
    // Modal; returns the button pressed (Ok, Yes, No).
    virtual ModalResult MessageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                                   MsgButtons buttons) = 0;
    // Modal; the full path of an existing file, or nothing when the user cancels.
    virtual std::optional<QString> OpenFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // Modal; the path of a file-system folder, or nothing when the user cancels.
    virtual std::optional<QString> BrowseForFolder(QWidget* parent, const QString& title,
                                                   const QString& initialFolder) = 0;
    // Fire and forget: neither waits nor reports whether anything opened.
    virtual void OpenFolder(const QString& path) = 0;
    virtual void OpenUrl(const QString& url) = 0;
};

} // namespace wizard
