// The main window under test: a QApplication (offscreen), a program folder of
// the test's own (with the engine module of the build linked in as LibAV/, or
// without it), and the window's message boxes and dialogs answered by the test.
// Include from exactly one file per test executable: it defines the test
// program's application object.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/MainWindow.h"
#include "support/MediaFixtures.h"
#include "tasks/widgets/TaskListView.h"

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    // Listing the tests at build time runs this too, with no display around.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

namespace orbisk::test {

// The build's program folder; ORBISK_APP_DIR in the environment names another.
inline std::string BuildAppDir() {
    const char* fromEnvironment = std::getenv("ORBISK_APP_DIR");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : ORBISK_APP_DIR;
}

// One message box the window showed.
struct ShownBox {
    MessageBoxes::Kind kind;
    QString text;
    QString caption;
};

class WindowTest : public ::testing::Test {
protected:
    // Makes the program folder and the window; withLibAv false leaves LibAV/ out.
    void OpenWindow(bool withLibAv = true) {
        namespace fs = std::filesystem;
        MakeAppDir();
        // A window opened before in this test program may have left the link.
        std::error_code ignored;
        fs::remove(m_appDir + "/LibAV", ignored);
        if (withLibAv) fs::create_directory_symlink(BuildAppDir() + "/LibAV", m_appDir + "/LibAV");
        window = std::make_unique<MainWindow>(QString::fromStdString(m_appDir));
        AnswerForTheUser();
    }

    // The window of a program laid out as `folders` say (an installed one, say).
    void OpenWindowWith(const ProgramFolders& folders) {
        window = std::make_unique<MainWindow>(folders);
        AnswerForTheUser();
    }

    // The test sees every box and dialog, and answers them.
    void AnswerForTheUser() {
        window->Boxes().SetAnswerer([this](MessageBoxes::Kind kind, const QString& text, const QString& caption) {
            boxes.push_back({kind, text, caption});
            return answerYes;
        });
        window->Dialogs().SetAnswerer([this](FileDialogs::Kind kind, const QString& filterOrStart) {
            dialogs.push_back({kind, filterOrStart});
            if (dialogAnswers.empty()) return QStringList();
            QStringList answer = dialogAnswers.front();
            dialogAnswers.pop_front();
            return answer;
        });
    }

    void TearDown() override { window.reset(); }

    // The program folder with Tmp/ and Languages/, for files a test puts there
    // before the window opens.
    std::string MakeAppDir() {
        namespace fs = std::filesystem;
        m_appDir = TempDir() + "/app";
        fs::create_directories(m_appDir + "/Tmp");
        fs::create_directories(m_appDir + "/Languages");
        return m_appDir;
    }

    std::string AppDir() const { return m_appDir; }

    // Runs the event loop until pred holds or the time is up.
    template <typename Pred>
    static bool PumpUntil(Pred pred, int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (!pred()) {
            if (timer.elapsed() > timeoutMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    template <typename T>
    T* Find(const char* name) const {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Adds a video file as the selected row, its first frame on show.
    void OpenVideo(const QString& file) {
        ASSERT_TRUE(window->EnsureLibraries());
        window->AddFiles({file});
        ASSERT_FALSE(window->findChild<QWidget*>("PanelViewBk")->isHidden()) << file.toStdString();
    }

    TaskListView& List() const { return *window->TaskList(); }
    TaskItem& Row(int index) const { return *List().Row(index); }
    QStringList RowNames() const {
        QStringList names;
        for (int i = 0; i < List().RowCount(); ++i) names << Row(i).text(ColFile);
        return names;
    }

    // Drops local files onto a widget (the list's viewport unless told), as a
    // file manager does: enter, then drop.
    static void DropOn(QWidget* target, const QStringList& files) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& file : files) urls << QUrl::fromLocalFile(file);
        mime.setUrls(urls);
        const QPoint at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    void Drop(const QStringList& files) { DropOn(List().viewport(), files); }

    std::unique_ptr<MainWindow> window;
    std::vector<ShownBox> boxes;
    bool answerYes = true;
    std::vector<std::pair<FileDialogs::Kind, QString>> dialogs;
    std::deque<QStringList> dialogAnswers;

private:
    std::string m_appDir;
};

// Tiny media made once per build tree.
inline QString VideoFile(const std::string& name, const std::string& extra = "-c:v mpeg4") {
    return QString::fromStdString(
        MakeMedia(name,
                  "-f lavfi -i testsrc=size=160x120:rate=10:duration=1 -f lavfi -i sine=sample_rate=22050:duration=1 "
                  "-shortest " +
                      extra));
}

inline QString Mp3File(const std::string& name) {
    return QString::fromStdString(MakeMedia(name, "-f lavfi -i sine=sample_rate=22050:duration=1 -c:a libmp3lame"));
}

}  // namespace orbisk::test
