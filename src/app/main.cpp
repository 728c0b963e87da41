// Program entry: one running copy per user, then the main window with the
// folders its executable's place gives (app/ProgramFolders: portable or installed).
#include <QApplication>

#include "app/ProgramFolders.h"
#include "app/SingleInstance.h"
#include "app/widgets/FrmDUruzazivu.h"
#include "app/widgets/MessageBoxes.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window class desktops match windows to the launcher by, and the
    // desktop entry they belong to; the build takes both from the installed entry.
    QCoreApplication::setApplicationName(ORBISK_APPLICATION_NAME);
    QGuiApplication::setDesktopFileName(ORBISK_DESKTOP_FILE_NAME);
    // Held until the program ends; the system drops it however the program ends.
    orbisk::SingleInstance instance;
    if (instance.Acquire() == orbisk::SingleInstance::Outcome::AlreadyRunning) {
        // Built-in texts: no language file is read before the window exists.
        orbisk::TMessageBoxes(nullptr).ShowNotice("The software is already running!", "Information");
        return 0;
    }
    orbisk::TFrmDUruzazivu window(orbisk::TProgramFolders::Resolve(QCoreApplication::applicationDirPath()));
    window.show();
    return app.exec();
}
