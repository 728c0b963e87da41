/*
 * Wires BatchDriver to the main window's widgets: this object is the driver's row source, reading
 * checked rows and task records from the task list, and its view, writing the list's Progress
 * cells and forwarding bar, figure and completion updates to the one progress window.
 * ConvertClicked runs check, question, queue, lock, progress window and start, in that order.
 * Encoder events reach the driver through this object. Row insertions and removals in the list
 * model are passed on, so the driver's tasks keep pointing at the right rows.
 */
#include "convert/widgets/BatchConversion.h"

#include <QWidget>

#include "base/widgets/MessageBoxes.h"
#include "convert/widgets/ProgressWindow.h"
#include "i18n/MessageCatalogue.h"
#include "tasks/widgets/TaskListView.h"

namespace orbisk {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The texts are built with CR LF line breaks; a box shows a plain line break.
QString BoxText(const std::string& text) { return FromUtf8(text).replace("\r\n", "\n"); }

}  // namespace

// m_driver was already built from Encoder(), so any encoder given in m_links is the one both the
// driver and these callbacks use. The poster is installed before the event handlers.
BatchConversion::BatchConversion(Links links) : QObject(links.MainWindow), m_links(std::move(links)) {
    IEncoder& encoder = Encoder();
    encoder.SetPoster([this](std::function<void()> call) {
        // Queued into the UI thread's event loop; dropped once this object is gone.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    });
    encoder.SetOnProgress([this](const ProgressInfo& info) { EncoderProgress(info); });
    encoder.SetOnTerminate([this](const TerminateInfo& info) { EncoderTerminate(info); });

    // Rows added or removed while a stopped batch still reports: each task keeps
    // naming the row it came from, or none once that row is gone.
    QAbstractItemModel* model = m_links.List->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        // Only top-level rows count. The range is inclusive: rows 3 to 5 inserted give
        // RowsInserted(3, 3).
        if (!parent.isValid()) m_driver.RowsInserted(first, last - first + 1);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
        if (!parent.isValid()) m_driver.RowsRemoved(first, last - first + 1);
    });
}

BatchConversion::~BatchConversion() {
    // Whatever still runs is stopped and waited for; events posted meanwhile die with this object.
    m_driver.StopAndWait();
}

// Keys are plain ASCII names such as "MS_Error", passed to the catalogue as Latin-1.
QString BatchConversion::Message(const char* key) const { return m_links.Messages->Text(QString::fromLatin1(key)); }

// Rebuilt from the catalogue on every call, including every progress event, rather than cached.
BatchMessages BatchConversion::CatalogueMessages() const {
    BatchMessages messages;
    messages.Conversion.ErrorOpen = Message("MS_ErrorOpen").toStdString();
    messages.Conversion.ErrorCvt = Message("MS_ErrorCvt").toStdString();
    messages.Conversion.NoWatermarkImage = Message("MS_ErrorWatermark").toStdString();
    messages.InfoLocat = Message("MS_InfoLocat").toStdString();
    return messages;
}

int BatchConversion::RowCount() const { return m_links.List->RowCount(); }

// A row index with no item counts as unchecked.
bool BatchConversion::RowChecked(int row) const {
    const TaskItem* item = m_links.List->Row(row);
    return item && item->Checked();
}

// nullptr when no item exists at that row.
const TaskSettings* BatchConversion::RowTask(int row) const {
    const TaskItem* item = m_links.List->Row(row);
    return item ? &item->Record() : nullptr;
}

// A row that has no item, for example one removed meanwhile, is silently skipped.
void BatchConversion::SetProgressCell(int row, const std::string& text, const std::string& tip) {
    if (TaskItem* item = m_links.List->Row(row)) {
        item->setText(ColProgress, FromUtf8(text));
        item->setToolTip(ColProgress, FromUtf8(tip));
    }
}

void BatchConversion::UpdateProgress(int percent, const std::string& output, const std::string& speed,
                                     const std::string& remaining) {
    ProgressWindow::UpdateProgress(percent, FromUtf8(output), FromUtf8(speed), FromUtf8(remaining));
}

void BatchConversion::SetProgressPercent(int percent) { ProgressWindow::SetProgressPercent(percent); }

// Both lists follow the order of failures. For File "a.mp4" and Reason "bad" they get "bad" and
// "a.mp4: bad".
void BatchConversion::ShowCompleted(int errorCount, const std::vector<BatchFailure>& failures) {
    QStringList reasons, lines;
    for (const BatchFailure& failure : failures) {
        reasons << FromUtf8(failure.Reason);
        lines << FromUtf8(failure.File + ": " + failure.Reason);
    }
    ProgressWindow::ShowCompleted(errorCount, reasons, lines);
}

void BatchConversion::ConvertClicked() {
    MessageBoxes& boxes = *m_links.Boxes;
    // The question text comes back from the check, so the user is asked only when neither the
    // NoFile nor the Wait verdict applies.
    const BatchDriver::CheckResult check = m_driver.CheckBeforeQueue(*this, Message("MS_InfoConfirm").toStdString());
    if (check.Check == BatchDriver::Verdict::NoFile) {
        boxes.ShowNotice(Message("MS_InfoNoFile"), Message("MS_Info"));
        return;
    }
    if (check.Check == BatchDriver::Verdict::Wait) {
        boxes.ShowNotice(Message("MS_InfoWait"), Message("MS_Info"));
        return;
    }
    // Answering No leaves nothing queued and nothing locked.
    if (!boxes.AskQuestion(BoxText(check.Question), Message("MS_Info"))) return;

    const BatchDriver::QueueResult queued = m_driver.QueueTasks(*this, m_links.MakeBuildContext(), CatalogueMessages());
    if (queued.Outcome == BatchDriver::QueueOutcome::Failed) {
        boxes.ShowError(BoxText(queued.Errors), Message("MS_Error"));
        return;
    }
    if (queued.Outcome == BatchDriver::QueueOutcome::NoTasks) {
        boxes.ShowNotice(Message("MS_InfoNoTask"), Message("MS_Info"));
        return;
    }

    // The lock comes only after queueing succeeded, so every earlier return leaves the main window
    // usable.
    m_links.LockMainWindow();
    ProgressWindow::Hooks hooks;
    hooks.Pause = [this] { m_driver.Pause(); };
    hooks.Resume = [this] { m_driver.Resume(); };
    hooks.Stop = [this] { m_driver.Stop(); };
    hooks.UnlockMainWindow = m_links.UnlockMainWindow;
    hooks.Ask = [&boxes](const QString& text, const QString& caption) { return boxes.AskQuestion(text, caption); };
    hooks.Message = [this](const QString& key) { return m_links.Messages->Text(key); };
    hooks.Language = m_links.Language ? m_links.Language() : QString();
    hooks.LanguageFile = m_links.LanguageFile ? m_links.LanguageFile() : QString();
    QWidget* main = m_links.MainWindow;
    // The window stores its offset from the main window's position, which MainWindowMoved uses to
    // keep it in place.
    ProgressWindow::ShowProgress(main, main->x(), main->y(), std::move(hooks));

    std::string reason;
    // Start runs with the window already open. A refusal is undone through StartRefused.
    if (!m_driver.Start(*this, reason)) StartRefused(reason);
}

void BatchConversion::StartRefused(const std::string& reason) {
    // CloseProgress unlocks nothing, so the unlock here is needed, and it comes before the error
    // box.
    ProgressWindow::CloseProgress();
    m_links.UnlockMainWindow();
    m_links.Boxes->ShowError(FromUtf8(reason), Message("MS_Error"));
}

void BatchConversion::EncoderProgress(const ProgressInfo& info) {
    m_driver.OnProgress(info, *this, CatalogueMessages());
}

void BatchConversion::EncoderTerminate(const TerminateInfo& info) { m_driver.OnTerminate(info, *this); }

void BatchConversion::MainWindowMoved() {
    const QWidget* main = m_links.MainWindow;
    ProgressWindow::FollowMainWindow(main->x(), main->y());
}

void BatchConversion::MainWindowClosing() {
    // The wait lasts as long as the task's current encoder call; meanwhile
    // the progress window says why nothing moves.
    if (m_driver.Active()) ProgressWindow::ShowStopping();
    // Called whether or not a batch runs. CloseProgress clears the window pointer before closing,
    // so the window's closeEvent lets this close through.
    m_driver.StopAndWait();
    ProgressWindow::CloseProgress();
}

}  // namespace orbisk
