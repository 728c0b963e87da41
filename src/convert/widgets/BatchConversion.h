// The main window's conversion side: "Convert" with its questions, the batch
// batch encoder and its events, the progress window, and the task list's
// "Progress" column. The rules are BatchDriver's; this wires them to widgets.
//
// Events of the encoder are posted into the Qt event loop with this object as
// their context, so one that arrives after the window is gone does nothing.
// UI thread only.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "convert/BatchDriver.h"
#include "engine/api/EngineEncoder.h"

class QWidget;

namespace orbisk {

class MessageBoxes;
class MessageCatalogue;
class TaskListView;

class BatchConversion : public QObject, private IBatchRows, private IBatchView {
    Q_OBJECT
public:
    // What the conversion needs of the main window.
    struct Links {
        QWidget* MainWindow = nullptr;
        TaskListView* List = nullptr;
        MessageCatalogue* Messages = nullptr;
        MessageBoxes* Boxes = nullptr;
        std::function<void()> LockMainWindow;
        std::function<void()> UnlockMainWindow;
        // What the option builder needs besides the record (capabilities, Tmp/).
        std::function<BuildContext()> MakeBuildContext;
        // The current language's name and its file, for the progress window.
        std::function<QString()> Language;
        std::function<QString()> LanguageFile;
        // Tests: an encoder to drive in place of the batch encoder (whose events it must post the same way).
        IEncoder* Encoder = nullptr;
    };

    explicit BatchConversion(Links links);
    ~BatchConversion() override;

    // "Convert" after the selected task was stored: count, ask, queue, lock,
    // open the progress window and start.
    void ConvertClicked();
    void EncoderProgress(const ProgressInfo& info);
    void EncoderTerminate(const TerminateInfo& info);

    // The main window moved: the progress window keeps its place beside it.
    void MainWindowMoved();
    // The main window is closing: a running batch is stopped and waited for, so
    // no partly written file stays behind, and the progress window goes.
    void MainWindowClosing();

    IEncoder& Encoder() { return m_links.Encoder ? *m_links.Encoder : m_encoder; }
    const BatchDriver& Driver() const { return m_driver; }

private:
    // IBatchRows
    int RowCount() const override;
    bool RowChecked(int row) const override;
    const TaskSettings* RowTask(int row) const override;
    // IBatchView
    void SetProgressCell(int row, const std::string& text, const std::string& tip) override;
    void UpdateProgress(int percent, const std::string& output, const std::string& speed,
                        const std::string& remaining) override;
    void SetProgressPercent(int percent) override;
    void ShowCompleted(int errorCount, const std::vector<BatchFailure>& failures) override;

    QString Message(const char* key) const;
    BatchMessages CatalogueMessages() const;
    // A start that failed: the encoder's reason shown, nothing left locked.
    void StartRefused(const std::string& reason);

    Links m_links;
    EngineEncoder m_encoder;
    BatchDriver m_driver{Encoder()};
};

}  // namespace orbisk
