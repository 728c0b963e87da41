// Program entry: one running copy per user, then the main window with the
// folders its executable's place gives (app/ProgramFolders: portable or installed).
// Files named on the command line ("Open with", a file manager's double-click)
// are added as a drop of them would be; a later start hands its files to the
// running copy and ends.
#include <QApplication>

#include <string>
#include <vector>

#include "app/HandoffChannel.h"
#include "app/HandoffMessage.h"
#include "app/ProgramFolders.h"
#include "app/SingleInstance.h"
#include "app/widgets/MainWindow.h"
#include "base/ArgumentText.h"
#include "base/widgets/MessageBoxes.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window class desktops match windows to the launcher by, and the
    // desktop entry they belong to; the build takes both from the installed entry.
    QCoreApplication::setApplicationName(ORBISK_APPLICATION_NAME);
    QGuiApplication::setDesktopFileName(ORBISK_DESKTOP_FILE_NAME);
    // What Qt left of the words after taking its own options, as bytes.
    const std::vector<std::string> files =
        orbisk::AbsoluteFileNames(std::vector<std::string>(argv + 1, argv + argc), orbisk::WorkingFolder());
    // Held until the program ends; the system drops it however the program ends.
    orbisk::SingleInstance instance;
    // Made after the lock, so it is gone (its socket file removed) before the lock is released.
    orbisk::HandoffListener listener;
    switch (orbisk::TakeLockOrHandOff(instance, listener, files)) {
        case orbisk::StartRole::HandedOver: return 0;
        case orbisk::StartRole::AlreadyRunning:
            // Built-in texts: no language file is read before the window exists.
            orbisk::MessageBoxes(nullptr).ShowNotice("The software is already running!", "Information");
            return 0;
        case orbisk::StartRole::First: break;
    }
    orbisk::MainWindow window(orbisk::ProgramFolders::Resolve(QCoreApplication::applicationDirPath()));
    window.TakeFilesFrom(listener);
    window.EndWithTheSession();
    window.show();
    window.OpenFiles(orbisk::DecodeArguments(files));
    return app.exec();
}
