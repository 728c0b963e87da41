#include "convert/widgets/BatchConversion.h"

#include <QWidget>

#include "app/widgets/MessageBoxes.h"
#include "convert/widgets/FrmPress.h"
#include "i18n/MessageCatalogue.h"
#include "tasks/widgets/TaskListView.h"

namespace orbisk {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The texts are built with CR LF line breaks; a box shows a plain line break.
QString BoxText(const std::string& text) {
    return FromUtf8(text).replace("\r\n", "\n");
}

}  // namespace

TBatchConversion::TBatchConversion(TLinks links) : QObject(links.MainWindow), m_links(std::move(links)) {
    IEncoder& encoder = FFEncoderDo();
    encoder.SetPoster([this](std::function<void()> call) {
        // Queued into the UI thread's event loop; dropped once this object is gone.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    });
    encoder.SetOnProgress([this](const TProgressInfo& info) { FFEncoderDoProgress(info); });
    encoder.SetOnTerminate([this](const TTerminateInfo& info) { FFEncoderDoTerminate(info); });

    // Rows added or removed while a stopped batch still reports: each task keeps
    // naming the row it came from, or none once that row is gone.
    QAbstractItemModel* model = m_links.List->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (!parent.isValid()) m_driver.RowsInserted(first, last - first + 1);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
        if (!parent.isValid()) m_driver.RowsRemoved(first, last - first + 1);
    });
}

TBatchConversion::~TBatchConversion() {
    // Whatever still runs is stopped and waited for; events posted meanwhile die with this object.
    m_driver.StopAndWait();
}

QString TBatchConversion::Message(const char* key) const {
    return m_links.Messages->Text(QString::fromLatin1(key));
}

TBatchMessages TBatchConversion::BatchMessages() const {
    TBatchMessages messages;
    messages.Conversion.ErrorOpen = Message("MS_ErrorOpen").toStdString();
    messages.Conversion.ErrorCvt = Message("MS_ErrorCvt").toStdString();
    messages.Conversion.NoWatermarkImage = Message("MS_ErrorWatermark").toStdString();
    messages.InfoLocat = Message("MS_InfoLocat").toStdString();
    return messages;
}

int TBatchConversion::RowCount() const {
    return m_links.List->RowCount();
}

bool TBatchConversion::RowChecked(int row) const {
    const TTaskItem* item = m_links.List->Row(row);
    return item && item->Checked();
}

const TCusOutputOptions* TBatchConversion::RowTask(int row) const {
    const TTaskItem* item = m_links.List->Row(row);
    return item ? &item->Record() : nullptr;
}

void TBatchConversion::SetProgressCell(int row, const std::string& text, const std::string& tip) {
    if (TTaskItem* item = m_links.List->Row(row)) {
        item->setText(ColProgress, FromUtf8(text));
        item->setToolTip(ColProgress, FromUtf8(tip));
    }
}

void TBatchConversion::UpdateProgress(int percent, const std::string& output, const std::string& speed,
                                      const std::string& remaining) {
    TFrmPress::UpdateProgress(percent, FromUtf8(output), FromUtf8(speed), FromUtf8(remaining));
}

void TBatchConversion::SetProgressPercent(int percent) {
    TFrmPress::SetProgressPercent(percent);
}

void TBatchConversion::ShowCompleted(int errorCount, const std::vector<TBatchFailure>& failures) {
    QStringList reasons, lines;
    for (const TBatchFailure& failure : failures) {
        reasons << FromUtf8(failure.Reason);
        lines << FromUtf8(failure.File + ": " + failure.Reason);
    }
    TFrmPress::ShowCompleted(errorCount, reasons, lines);
}

void TBatchConversion::BtnSaveClick() {
    TMessageBoxes& boxes = *m_links.Boxes;
    const TBatchDriver::TCheckResult check =
        m_driver.CheckBeforeQueue(*this, Message("MS_InfoConfirm").toStdString());
    if (check.Check == TBatchDriver::TCheck::NoFile) {
        boxes.ShowNotice(Message("MS_InfoNoFile"), Message("MS_Info"));
        return;
    }
    if (check.Check == TBatchDriver::TCheck::Wait) {
        boxes.ShowNotice(Message("MS_InfoWait"), Message("MS_Info"));
        return;
    }
    if (!boxes.AskQuestion(BoxText(check.Question), Message("MS_Info"))) return;

    const TBatchDriver::TQueueResult queued = m_driver.QueueTasks(*this, m_links.BuildContext(), BatchMessages());
    if (queued.Outcome == TBatchDriver::TQueueOutcome::Failed) {
        boxes.ShowError(BoxText(queued.Errors), Message("MS_Error"));
        return;
    }
    if (queued.Outcome == TBatchDriver::TQueueOutcome::NoTasks) {
        boxes.ShowNotice(Message("MS_InfoNoTask"), Message("MS_Info"));
        return;
    }

    m_links.LockMainWindow();
    TFrmPress::THooks hooks;
    hooks.Pause = [this] { m_driver.Pause(); };
    hooks.Resume = [this] { m_driver.Resume(); };
    hooks.Stop = [this] { m_driver.Stop(); };
    hooks.UnlockMainWindow = m_links.UnlockMainWindow;
    hooks.Ask = [&boxes](const QString& text, const QString& caption) { return boxes.AskQuestion(text, caption); };
    hooks.Message = [this](const QString& key) { return m_links.Messages->Text(key); };
    hooks.Language = m_links.Language ? m_links.Language() : QString();
    hooks.LanguageFile = m_links.LanguageFile ? m_links.LanguageFile() : QString();
    QWidget* main = m_links.MainWindow;
    TFrmPress::ShowProgress(main, main->x(), main->y(), std::move(hooks));

    std::string reason;
    if (!m_driver.Start(*this, reason)) StartRefused(reason);
}

void TBatchConversion::StartRefused(const std::string& reason) {
    TFrmPress::CloseProgress();
    m_links.UnlockMainWindow();
    m_links.Boxes->ShowError(FromUtf8(reason), Message("MS_Error"));
}

void TBatchConversion::FFEncoderDoProgress(const TProgressInfo& info) {
    m_driver.OnProgress(info, *this, BatchMessages());
}

void TBatchConversion::FFEncoderDoTerminate(const TTerminateInfo& info) {
    m_driver.OnTerminate(info, *this);
}

void TBatchConversion::MainWindowMoved() {
    const QWidget* main = m_links.MainWindow;
    TFrmPress::FollowMainWindow(main->x(), main->y());
}

void TBatchConversion::MainWindowClosing() {
    // The wait lasts as long as the task's current encoder call; meanwhile
    // the progress window says why nothing moves.
    if (m_driver.Active()) TFrmPress::ShowStopping();
    m_driver.StopAndWait();
    TFrmPress::CloseProgress();
}

}  // namespace orbisk
