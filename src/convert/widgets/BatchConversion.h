// The main window's conversion side: "Convert" with its questions, the batch
// encoder FFEncoderDo and its events, the progress window, and the task list's
// "Progress" column. The rules are TBatchDriver's; this wires them to widgets.
//
// Events of the encoder are posted into the Qt event loop with this object as
// their context, so one that arrives after the window is gone does nothing.
// UI thread only.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "convert/BatchDriver.h"
#include "engine/api/FFEncoder.h"

class QWidget;

namespace orbisk {

class TMessageBoxes;
class TMessageCatalogue;
class TTaskListView;

class TBatchConversion : public QObject, private IBatchRows, private IBatchView {
    Q_OBJECT
public:
    // What the conversion needs of the main window.
    struct TLinks {
        QWidget* MainWindow = nullptr;
        TTaskListView* List = nullptr;
        TMessageCatalogue* Messages = nullptr;
        TMessageBoxes* Boxes = nullptr;
        std::function<void()> LockMainWindow;
        std::function<void()> UnlockMainWindow;
        // What the option builder needs besides the record (capabilities, Tmp/).
        std::function<TBuildContext()> BuildContext;
        // The current language's name and its file, for the progress window.
        std::function<QString()> Language;
        std::function<QString()> LanguageFile;
        // Tests: an encoder to drive in place of FFEncoderDo (whose events it must post the same way).
        IEncoder* Encoder = nullptr;
    };

    explicit TBatchConversion(TLinks links);
    ~TBatchConversion() override;

    // "Convert" after the selected task was stored: count, ask, queue, lock,
    // open the progress window and start.
    void BtnSaveClick();
    void FFEncoderDoProgress(const TProgressInfo& info);
    void FFEncoderDoTerminate(const TTerminateInfo& info);

    // The main window moved: the progress window keeps its place beside it.
    void MainWindowMoved();
    // The main window is closing: a running batch is stopped and waited for, so
    // no partly written file stays behind, and the progress window goes.
    void MainWindowClosing();

    IEncoder& FFEncoderDo() { return m_links.Encoder ? *m_links.Encoder : m_encoder; }
    const TBatchDriver& Driver() const { return m_driver; }

private:
    // IBatchRows
    int RowCount() const override;
    bool RowChecked(int row) const override;
    const TCusOutputOptions* RowTask(int row) const override;
    // IBatchView
    void SetProgressCell(int row, const std::string& text, const std::string& tip) override;
    void UpdateProgress(int percent, const std::string& output, const std::string& speed,
                        const std::string& remaining) override;
    void SetProgressPercent(int percent) override;
    void ShowCompleted(int errorCount, const std::vector<TBatchFailure>& failures) override;

    QString Message(const char* key) const;
    TBatchMessages BatchMessages() const;
    // A start that failed: the encoder's reason shown, nothing left locked.
    void StartRefused(const std::string& reason);

    TLinks m_links;
    TFFEncoder m_encoder;
    TBatchDriver m_driver{FFEncoderDo()};
};

}  // namespace orbisk
