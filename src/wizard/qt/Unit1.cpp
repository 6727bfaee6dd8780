#include "wizard/qt/Unit1.h"

#include "ui_AboutDlg.h"
#include "ui_Unit1.h"
#include "wizard/qt/AboutDlg.h"
#include "wizard/qt/ContactExistsDlg.h"
#include "wizard/qt/Controls.h"
#include "wizard/qt/JpegImage.h"
#include "wizard/qt/TextCodec.h"

#include "contacts/ContactsFile.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <exception>

namespace wizard {

namespace {

void InstallFontSubstitutes() {
    // The forms name the font they were designed with; where it is missing, take the
    // closest metrics that a Linux desktop usually has.
    static const bool installed = [] {
        QFont::insertSubstitutions(QStringLiteral("Microsoft Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)installed;
}

const QImage& WizardPicture() {
    static const QImage picture = LoadJpeg(QStringLiteral(":/wizard.jpg"));
    return picture;
}

} // namespace

QString ContactsFileIn(const QString& folder) {
    return FromPath(contacts::ContactsFileIn(ToPath(folder)));
}

TForm1::TForm1(ShellDialogs& shell, outlook::OutlookApplication& outlookApplication, QString homepage, QWidget* parent,
               PspLocator psp, std::unique_ptr<WorkRunner> runner)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TForm1>()), shell_(shell) {
    InstallFontSubstitutes();
    ui->setupUi(this);
    setFixedSize(427, 355);
    // The pages get their real size from the layout, which sizes only the page shown;
    // fitting before that would measure the others at the designer's default size.
    layout()->activate();
    for (int i = 0; i < ui->PageControl1->count(); ++i)
        ui->PageControl1->widget(i)->resize(ui->PageControl1->size());
    FitTexts();
    // The log is read-only, yet the keyboard moves through it (Ctrl+End to its end).
    ui->mLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Neither can be edited, and an undo record of every line taken would double what a
    // long log or a large preview costs.
    ui->mLog->setUndoRedoEnabled(false);
    ui->mXML->setUndoRedoEnabled(false);
    move(357, 170);
    for (ImageView* image : {ui->Image1, ui->Image2, ui->Image3})
        image->SetPicture(WizardPicture());

    // Created after the main window and kept hidden until needed.
    frmContactExistsDlg_ = new TfrmContactExistsDlg(this);
    frmAbout_ = new TfrmAbout(shell_, std::move(homepage), this);

    // The reading shows over the tree, which stays empty until the data files are open.
    readingText_ = new QLabel(ui->jvtvFoldersTree->parentWidget());
    readingText_->setObjectName(QStringLiteral("lblReading"));
    readingText_->setAlignment(Qt::AlignCenter);
    readingText_->setWordWrap(true);
    readingBar_ = new QProgressBar(ui->jvtvFoldersTree->parentWidget());
    readingBar_->setObjectName(QStringLiteral("pbReading"));
    readingBar_->setRange(0, 0); // the total is not known before the end
    readingBar_->setTextVisible(false);
    const QRect tree = ui->jvtvFoldersTree->geometry();
    const int middle = tree.top() + tree.height() / 2;
    readingText_->setGeometry(tree.left() + 8, middle - 40, tree.width() - 16, 34);
    readingBar_->setGeometry(tree.left() + 24, middle + 2, tree.width() - 48, 16);
    readingText_->hide();
    readingBar_->hide();

    logic_ = std::make_unique<WizardLogic>(*this, outlookApplication, std::move(psp), std::move(runner));
    ConnectHandlers();
    logic_->FormCreate();
}

TForm1::~TForm1() = default;

QWidget* TForm1::ControlNamed(const char* name) {
    // The dialogs are children of the window too; their controls are not the window's.
    for (QWidget* control : findChildren<QWidget*>(QString::fromLatin1(name)))
        if (control->window() == this)
            return control;
    return nullptr;
}

void TForm1::ConnectHandlers() {
    // The radio buttons' Tab stops follow the selection before any handler runs.
    for (QRadioButton* radio : {ui->rdNew, ui->rdAppend})
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateRadioTabStops(); });
    UpdateRadioTabStops();
    WizardLogic& logic = *logic_;
    for (const EventBinding& binding : WizardLogic::EventBindings()) {
        QWidget* control = ControlNamed(binding.Control);
        if (control == nullptr)
            continue;
        const EventBinding* bound = &binding;
        auto* button = qobject_cast<QAbstractButton*>(control);
        switch (binding.Event) {
        case ControlEvent::Click:
            if (auto* label = qobject_cast<ClickLabel*>(control))
                connect(label, &ClickLabel::clicked, this, [&logic, bound] { logic.Dispatch(*bound); });
            else if (auto* tree = qobject_cast<CheckTreeWidget*>(control))
                connect(tree, &CheckTreeWidget::treeClicked, this, [&logic, bound] { logic.Dispatch(*bound); });
            else if (button != nullptr)
                connect(button, &QAbstractButton::clicked, this, [&logic, bound] { logic.Dispatch(*bound); });
            break;
        case ControlEvent::Toggle:
            if (button != nullptr)
                connect(button, &QAbstractButton::toggled, this, [&logic, bound](bool ticked) {
                    logic.Dispatch(*bound, {ticked, {}});
                });
            break;
        case ControlEvent::Change:
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                connect(edit, &QLineEdit::textChanged, this, [&logic, bound](const QString& text) {
                    logic.Dispatch(*bound, {false, text.toStdString()});
                });
            break;
        }
    }
    connect(ui->Button1, &QPushButton::clicked, this, [this] { logic_->Guarded([this] { Button1Click(); }); });
}

void TForm1::UpdateRadioTabStops() {
    // Tab enters the group at the selected button, arrows move within it; a button that
    // is not selected still takes the focus from a click.
    for (QRadioButton* radio : {ui->rdNew, ui->rdAppend})
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TForm1::closeEvent(QCloseEvent* event) {
    logic_->Guarded([this] { logic_->FormClose(); });
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (ui->btnCancel->isVisible() && ui->btnCancel->isEnabled())
            ui->btnCancel->click();
        return;
    }
    // Enter: the focused push button, else the default button btnNext while it is
    // visible and enabled.
    QDialog::keyPressEvent(event);
}

void TForm1::FitTexts() {
    AutoSizeLabels(this);
}

void TForm1::Button1Click() {
    if (!frmAbout_->VersionShown) {
        frmAbout_->Controls().lblVersion->setText(QStringLiteral("Version ") +
                                                  QString::fromStdU16String(std::u16string(AppVersion)));
        frmAbout_->Controls().lblVersion->adjustSize();
        frmAbout_->VersionShown = true;
    }
    frmAbout_->exec();
}

// ---- What the page logic shows ------------------------------------------------------------

void TForm1::ShowPage(Page page) {
    // The page area shows no tabs at all, so there is nothing to hide page by page.
    ui->PageControl1->setCurrentIndex(static_cast<int>(page));
}

void TForm1::SetHeaderVisible(bool on) {
    ui->Shape1->setVisible(on);
    ui->pnlHeader->setVisible(on);
    // The page area takes the band's room at once, not at the next turn of the event loop.
    layout()->activate();
}

void TForm1::SetHeaderTexts(const std::string& bold, const std::string& regular) {
    ui->lblhdrboldtext->setText(QString::fromStdString(bold));
    ui->lblhdrtext->setText(QString::fromStdString(regular));
    // Each page brings its own header texts, measured afresh.
    FitLabel(ui->lblhdrboldtext, this);
    FitLabel(ui->lblhdrtext, this);
}

void TForm1::SetPrevEnabled(bool on) {
    ui->btnPrev->setEnabled(on);
}

void TForm1::SetPrevVisible(bool on) {
    ui->btnPrev->setVisible(on);
}

void TForm1::SetNextEnabled(bool on) {
    // Disabling the focused Next would hand the focus on to Cancel, where the user's next
    // Enter would end the wizard; it goes into the page instead.
    if (!on && ui->btnNext->hasFocus())
        MoveFocusIntoPage();
    ui->btnNext->setEnabled(on);
}

void TForm1::MoveFocusIntoPage() {
    QWidget* page = ui->PageControl1->currentWidget();
    for (QWidget* w = ui->btnNext->nextInFocusChain(); w != ui->btnNext; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(page)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A page without any control: the bar's first button, which never ends the wizard.
    ui->Button1->setFocus(Qt::OtherFocusReason);
}

void TForm1::SetNextVisible(bool on) {
    ui->btnNext->setVisible(on);
}

void TForm1::SetNextCaption(const std::string& caption) {
    ui->btnNext->setText(QString::fromStdString(caption));
}

void TForm1::SetCancelCaption(const std::string& caption) {
    ui->btnCancel->setText(QString::fromStdString(caption));
}

void TForm1::SetAppendMode(bool append) {
    (append ? ui->rdAppend : ui->rdNew)->setChecked(true);
}

void TForm1::SetXmlFileText(const std::filesystem::path& path) {
    // Setting the text the box already holds changes nothing, and then runs nothing.
    ui->edtXMLFile->setText(FromPath(path));
}

void TForm1::SetFileControlsEnabled(bool on) {
    ui->edtXMLFile->setEnabled(on);
    ui->btnBrowse->setEnabled(on);
}

CheckTree& TForm1::FoldersTree() {
    return *ui->jvtvFoldersTree;
}

void TForm1::SetCheckAllEnabled(bool on) {
    ui->btnCheckAll->setEnabled(on);
}

void TForm1::SetUncheckAllEnabled(bool on) {
    ui->btnUncheckAll->setEnabled(on);
}

void TForm1::SetAddNoEmails(bool on) {
    ui->cbAddNoEmails->setChecked(on);
}

void TForm1::SetUseEmail(bool on) {
    ui->cbUseEmail->setChecked(on);
}

void TForm1::SetProcessEnabled(bool on) {
    ui->btnProcess->setEnabled(on);
}

void TForm1::ClearLog() {
    ui->mLog->clear();
    logLineCount_ = 0;
}

void TForm1::AddLogLine(const std::string& ansi) {
    AddLogLines({ansi});
}

void TForm1::AddLogLines(const std::vector<std::string>& ansiLines) {
    // Like a console, the log follows its end unless the user has scrolled up to read.
    QScrollBar* bar = ui->mLog->verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    // A fresh document already holds one empty block, so the first line goes into it;
    // every later line opens a block of its own, empty lines included.
    QTextCursor cursor(ui->mLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const std::string& ansi : ansiLines) {
        if (logLineCount_ > 0)
            cursor.insertBlock();
        cursor.insertText(FromAnsi(ansi));
        ++logLineCount_;
    }
    cursor.endEditBlock();
    if (follow) {
        ui->mLog->moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
    }
}

QStringList TForm1::LogLines() const {
    QStringList lines;
    if (logLineCount_ == 0)
        return lines;
    for (QTextBlock block = ui->mLog->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

void TForm1::ShowXml(const std::vector<std::string>& ansiLines) {
    QStringList lines;
    for (const std::string& line : ansiLines)
        lines.append(FromAnsi(line));
    ui->mXML->setPlainText(lines.join(QLatin1Char('\n')));
}

void TForm1::AppendXml(const std::vector<std::string>& ansiLines) {
    // Through a cursor of its own, so the view stays where the user reads, and a block per
    // line: text with line breaks in it costs the document far more to take.
    QTextCursor cursor(ui->mXML->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const std::string& line : ansiLines) {
        cursor.insertBlock();
        cursor.insertText(FromAnsi(line));
    }
    cursor.endEditBlock();
}

void TForm1::Post(std::function<void()> task) {
    // Queued on this window, so a task still waiting when the window goes is dropped.
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void TForm1::ShowReading(const std::string& file, std::uint64_t done) {
    QString text = QStringLiteral("Opening the contacts...");
    if (!file.empty()) {
        const QString name = QFileInfo(QString::fromStdString(file)).fileName();
        text = QStringLiteral("Reading %1")
                   .arg(readingText_->fontMetrics().elidedText(name, Qt::ElideMiddle, readingText_->width() - 8));
        if (done > 0)
            text +=
                QStringLiteral("\n%1 folders and items read").arg(QLocale().toString(static_cast<qulonglong>(done)));
    }
    readingText_->setText(text);
    readingText_->show();
    readingBar_->show();
    readingText_->raise();
    readingBar_->raise();
}

void TForm1::HideReading() {
    readingText_->hide();
    readingBar_->hide();
}

ModalResult TForm1::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) {
    return shell_.MessageBox(this, QString::fromStdString(text), QString::fromStdString(caption), icon, buttons);
}

std::optional<std::filesystem::path> TForm1::OpenFile(const OpenFileRequest& request) {
    FileDialogRequest dialog;
    dialog.Title = QString::fromStdString(request.Title);
    dialog.Filter = QString::fromStdString(request.Filter);
    dialog.FileName = FromPath(request.FileName);
    const std::optional<QString> chosen = shell_.OpenFile(this, dialog);
    if (!chosen)
        return std::nullopt;
    return ToPath(*chosen);
}

std::optional<std::filesystem::path> TForm1::BrowseForFolder(const std::string& title,
                                                             const std::filesystem::path& initialFolder) {
    const std::optional<QString> chosen =
        shell_.BrowseForFolder(this, QString::fromStdString(title), FromPath(initialFolder));
    if (!chosen)
        return std::nullopt;
    return ToPath(*chosen);
}

void TForm1::OpenFolder(const std::filesystem::path& path) {
    shell_.OpenFolder(FromPath(path));
}

importer::DuplicateReply TForm1::AskDuplicate(const std::string& ansiMessage) {
    return frmContactExistsDlg_->Ask(ansiMessage);
}

void TForm1::ClearApplyForAll() {
    frmContactExistsDlg_->ClearApplyForAll();
}

void TForm1::CloseWindow() {
    close();
}

} // namespace wizard
