// How the wizard's window answers while its long steps run beside it, drawn off screen:
// the longest time its event loop goes without running while a data file of 100,000
// mails beside 100 contacts opens, and during the import of 100,000 contacts from a
// vCard file, their preview and their save; and the import's wall time in the window
// against kvx-import's on the same file, run in the same process's lifetime.
//
// A plain program, not a Google Benchmark: each figure is one pass through the window.
#include "ForwardShell.h"
#include "WindowInputs.h"
#include "wizard/logic/WorkBeside.h"
#include "wizard/qt/LargeBlocks.h"
#include "wizard/qt/Unit1.h"

#include "outlook/files/DataFiles.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kContacts = bench::kWindowContacts;
constexpr int kMails = bench::kWindowMails;

// The longest wait between two turns of the event loop while armed: a timer due at every
// turn notes each turn's time.
class LoopGaps {
public:
    LoopGaps() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            if (armed_)
                longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start(0);
    }
    void Arm() {
        QCoreApplication::processEvents();
        last_ = Clock::now();
        longest_ = {};
        armed_ = true;
    }
    double StopMs() {
        armed_ = false;
        return std::chrono::duration<double, std::milli>(longest_).count();
    }

private:
    QTimer timer_;
    bool armed_ = false;
    Clock::time_point last_;
    Clock::duration longest_{};
};

bool WaitIdle(wizard::TForm1& form) {
    return QTest::qWaitFor([&] { return !form.Logic().Working(); }, 600000);
}

struct Figures {
    double Open = 0, Import = 0, Preview = 0, Save = 0, ImportWallMs = 0;
};

// Through the window from the first page to the saved file, or to the folders page only.
Figures RunWindow(const fs::path& file, const fs::path& saveFolder, bool whole) {
    Figures f;
    wizard::ForwardShell shell(QString::fromStdString(saveFolder.string()));
    std::unique_ptr<outlook::OutlookApplication> outlook = outlook::files::MakeDataFileApplication({file});
    wizard::TForm1 form(shell, *outlook, QStringLiteral("https://example.org/"), nullptr, {},
                        wizard::MakeThreadRunner());
    form.show();
    Ui::TForm1& ui = form.Controls();
    LoopGaps gaps;
    ui.btnNext->click(); // the target page
    gaps.Arm();
    ui.btnNext->click(); // the folders page: the file opens
    WaitIdle(form);
    f.Open = gaps.StopMs();
    if (!whole)
        return f;
    ui.btnNext->click(); // preferences
    ui.btnNext->click(); // process
    gaps.Arm();
    QElapsedTimer wall;
    wall.start();
    ui.btnProcess->click();
    WaitIdle(form);
    f.ImportWallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    f.Import = gaps.StopMs();
    ui.cbViewXML->setChecked(true);
    gaps.Arm();
    ui.btnNext->click(); // the preview
    WaitIdle(form);
    f.Preview = gaps.StopMs();
    ui.btnNext->click(); // the save page
    gaps.Arm();
    ui.btnNext->click(); // the save
    WaitIdle(form);
    f.Save = gaps.StopMs();
    if (form.CurrentPage() != wizard::Page::Finished)
        std::fprintf(stderr, "the save did not finish\n");
    form.close();
    return f;
}

double KvxImportMs(const fs::path& file, const fs::path& outFolder) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string program = KVX_IMPORT_PROGRAM;
        const std::string in = file.string(), out = outFolder.string();
        // The log is the window's business here; only the time counts.
        std::freopen("/dev/null", "w", stdout);
        execl(program.c_str(), program.c_str(), "--force", "-o", out.c_str(), in.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "kvx-import failed (%d)\n", status);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // As the program does.
    wizard::MapLargeBlocks();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bench::WindowInputs in(static_cast<unsigned long>(getpid()));

    const Figures mail = RunWindow(in.Mails, in.Saved, false);
    const Figures run = RunWindow(in.Cards, in.Saved, true);
    // The peer: the command line over the same file, from the same disk cache.
    const double cli = KvxImportMs(in.Cards, in.Cli);

    std::printf("Longest time the window's event loop did not run (target: at most 100 ms)\n");
    std::printf("  opening %d mails beside %d contacts  %8.1f ms\n", kMails, bench::kMailContacts, mail.Open);
    std::printf("  importing %d contacts               %8.1f ms\n", kContacts, run.Import);
    std::printf("  showing their preview                  %8.1f ms\n", run.Preview);
    std::printf("  saving them                            %8.1f ms\n", run.Save);
    std::printf("Import of %d contacts: window %.0f ms, kvx-import %.0f ms, ratio %.2f (target: at most 1.5)\n",
                kContacts, run.ImportWallMs, cli, run.ImportWallMs / cli);
    return 0;
}
