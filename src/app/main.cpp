// Program entry: the application, its three windows and the Outlook they read.
#include "AboutDlg.h"
#include "DataFileOutlook.h"
#include "QtShellDialogs.h"
#include "TextCodec.h"
#include "Unit1.h"

#include "../outlook/pst/PstOutlook.h"

#include <QApplication>
#include <QIcon>

#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The title of the application's own boxes; the window keeps its longer caption.
    QApplication::setApplicationName(QString::fromLatin1(wizard::kApplicationTitle));
    QApplication::setApplicationVersion(QString::fromStdU16String(wizard::AppVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kvx_importer.png")));

    // What remains after Qt has taken its own options names Outlook data files.
    std::vector<std::string> dataFiles;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        dataFiles.push_back(wizard::ToPath(arguments[i]));

    wizard::QtShellDialogs shell;
    QWidget* dialogParent = nullptr;
    wizard::DataFileOutlook outlook(
        std::move(dataFiles), wizard::DataFileOutlook::DefaultDataFileFolder(),
        [&shell, &dialogParent]() -> std::optional<std::string> {
            wizard::OpenFileRequest request;
            request.Title = QStringLiteral("Locate your Outlook data file");
            request.Filter = QStringLiteral("Outlook Data Files (*.pst *.ost)");
            const std::optional<QString> chosen = shell.OpenFile(dialogParent, request);
            if (!chosen)
                return std::nullopt;
            return wizard::ToPath(*chosen);
        },
        [](std::vector<std::string> paths) { return outlook::pst::MakePstApplication(std::move(paths)); });

    wizard::TForm1 form(shell, outlook, QStringLiteral(KVX_HOMEPAGE));
    dialogParent = &form;
    form.show();
    return QApplication::exec();
}
