// The progress window of a batch: overall bar, the output being written, the
// speed and the time still needed, with Pause/Resume and Cancel, and at the end
// the completion line with Ok. One window at most; a fresh one for each batch,
// destroyed when it closes. It floats above the main window and keeps its place
// relative to it.
//
// The static operations act on the one window and do nothing while there is
// none, so events that arrive after a cancelled batch's window closed are
// ignored. UI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "base/widgets/FormShadow.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace orbisk {

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    // What the window's buttons act on, and where its texts come from.
    struct Hooks {
        std::function<void()> Pause;
        std::function<void()> Resume;
        std::function<void()> Stop;  // the batch encoder, told not to wait
        std::function<void()> UnlockMainWindow;
        // The cancel question (question icon, Yes/No); true for Yes.
        std::function<bool(const QString& text, const QString& caption)> Ask;
        // MS_ messages of the language catalogue; empty: the English texts.
        std::function<QString(const QString& key)> Message;
        QString Language;  // the current language's name; "Chinese" takes its own fonts
        // The current language's file: its section FrmPress retitles the window
        // when it is made (a missing file or section changes nothing).
        QString LanguageFile;
    };

    static constexpr int kClientWidth = 312;
    static constexpr int kClientHeight = 112;

    // Creates the window over mainWindow unless one exists, shows it (centred on
    // the main window the first time) and keeps its offset from (left, top).
    static void ShowProgress(QWidget* mainWindow, int left, int top, Hooks hooks);
    static void UpdateProgress(int percent, const QString& output, const QString& speed,
                               const QString& remaining = QString());
    static void SetProgressPercent(int percent);
    // The completion line; with failures it carries the first one's reason
    // (reasons: one per failed task), and its tooltip every failed task's line.
    // A batch the user cancelled ends here instead: the window closes and the
    // main window is unlocked.
    static void ShowCompleted(int failedCount, const QStringList& reasons = {}, const QStringList& lines = {});
    static void FollowMainWindow(int left, int top);
    // Closes the window without unlocking anything (the main window is closing).
    static void CloseProgress();
    // "Stopping..." (MS_InfoStopping) in place of the figures, both buttons
    // off, until the batch's end: a task inside one long encoder call answers
    // a stop only when that call returns. Drawn at once, so that it shows
    // also while the caller waits for that end.
    static void ShowStopping();
    // The window, or nullptr while there is none.
    static ProgressWindow* Instance();

    // "Pause" / "Resume": the batch pauses or goes on; only a paused batch
    // may be cancelled.
    void PauseOrResumeClicked();
    // "Cancel" asks, then stops the batch; once finished, as "Ok", it closes
    // the window and unlocks the main window.
    void CancelOrOkClicked();
    // Paused by "Pause", until "Resume".
    bool Paused() const { return m_paused; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One figure of the batch: its title ("Speed:") and the value beside it.
    struct Figure {
        QLabel* Title = nullptr;
        QLabel* Value = nullptr;
    };

    ProgressWindow(QWidget* mainWindow, Hooks hooks);
    void FormCreate();
    Figure MakeFigure(const char* name, const char* title, const QRect& titlePlace, QPoint valuePlace);
    QString Message(const QString& key, const char* english) const;
    void SetLabelText(QLabel* label, const QString& text);
    // The completion or stopping line in place of the figures: only the
    // output's value stays, moved to where the line stands.
    void ShowLineInPlaceOfFigures();

    Hooks m_hooks;
    bool m_stopping = false;  // cancelled: the batch's end closes the window
    bool m_paused = false;    // "Pause" pressed: its button says "Resume"
    bool m_finished = false;  // the completion line shows: "Cancel" says "Ok" and closes
    std::unique_ptr<FormShadow> m_shadow;
    int m_offsetX = 0;
    int m_offsetY = 0;
    static QPointer<ProgressWindow> s_window;

    QWidget* m_background = nullptr;
    QWidget* m_figuresPanel = nullptr;
    QProgressBar* m_totalBar = nullptr;
    Figure m_output;
    Figure m_speed;
    Figure m_remaining;  // the time the batch still needs, once it can be told
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

}  // namespace orbisk
