// The main window's side of files handed to the program from outside it: the
// command line, and later starts of the program through the channel of
// app/HandoffChannel.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "app/HandoffChannel.h"
#include "app/widgets/MainWindow.h"
#include "base/ArgumentText.h"
#include "tasks/TaskFiles.h"

namespace orbisk {

namespace {

// How soon files kept back by a dialog or menu look again.
constexpr int kWaitingFilesRetryMs = 200;

}  // namespace

void MainWindow::OpenFiles(const QStringList& files) {
    if (m_closed || files.isEmpty()) return;
    m_waitingFiles.push_back(files);
    // From the event loop: what the window is doing now (its first paint, the
    // handler that runs) ends first, as it would before a drop.
    ScheduleWaitingFiles(0);
}

void MainWindow::ScheduleWaitingFiles(int delayMs) {
    if (m_waitingFilesDue || m_waitingFiles.empty()) return;
    m_waitingFilesDue = true;
    QTimer::singleShot(delayMs, this, &MainWindow::AddWaitingFiles);
}

void MainWindow::AddWaitingFiles() {
    m_waitingFilesDue = false;
    if (m_closed) return;
    // The list is hidden while a batch runs; UnlockMainWindow asks again.
    if (!m_lockPicture->isHidden()) return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        ScheduleWaitingFiles(kWaitingFilesRetryMs);
        return;
    }
    while (!m_waitingFiles.empty() && m_lockPicture->isHidden() && !m_closed) {
        const QStringList files = WithoutFolders(m_waitingFiles.front());
        m_waitingFiles.pop_front();
        DropFiles(files);
    }
}

void MainWindow::TakeFilesFrom(HandoffListener& listener) {
    listener.SetReceiver([window = QPointer<MainWindow>(this)](const std::vector<std::string>& files) {
        if (!window) return;
        window->OpenFiles(DecodeArguments(files));
        window->BringToFront();
    });
}

void MainWindow::BringToFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // A window manager may refuse to move the focus (it guards against windows
    // taking it); the window then asks for attention instead. Nothing happens
    // when it is the active window already.
    QApplication::alert(this);
}

}  // namespace orbisk
