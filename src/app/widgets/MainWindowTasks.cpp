// The main window's task list and its binding to the settings panel and the
// preview: adding, dropping, selecting, removing, storing and loading.
#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>

#include "app/widgets/MainWindow.h"
#include "output/PanelBinding.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/AutoCut.h"
#include "preview/MediaTime.h"
#include "preview/widgets/ClipBar.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/SourcePreview.h"
#include "tasks/ArgumentText.h"
#include "tasks/TaskFiles.h"
#include "tasks/widgets/TaskListView.h"

namespace orbisk {

void MainWindow::ConnectTaskList() {
    connect(BtnAdd, &QPushButton::clicked, this, &MainWindow::BtnAddClick);
    connect(BtnClear, &QPushButton::clicked, this, &MainWindow::BtnClearClick);
    connect(PM_Removeall, &QAction::triggered, this, &MainWindow::PM_RemoveallClick);
    connect(PM_RemoveSelected, &QAction::triggered, this, [this] { RemoveByCheckClick(true); });
    connect(PM_RemoveUnselected, &QAction::triggered, this, [this] { RemoveByCheckClick(false); });
    connect(PM_RemoveSel, &QAction::triggered, this, &MainWindow::PM_RemoveSelClick);
    connect(ListViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuTaskPopup();
        PopupMenuTask->popup(ListViewFiles->viewport()->mapToGlobal(at));
    });
    connect(ListViewFiles, &TaskListView::FilesDropped, this, &MainWindow::DropFiles);
    // The row losing the selection first: its task is stored while its source is
    // still open, before the new row's source replaces it.
    connect(ListViewFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (m_updating.IsRaised()) return;
                for (const QModelIndex& index : deselected.indexes())
                    if (index.column() == ColFile)
                        ListViewFilesSelectItem(static_cast<TaskItem*>(ListViewFiles->itemFromIndex(index)), false);
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == ColFile)
                        ListViewFilesSelectItem(static_cast<TaskItem*>(ListViewFiles->itemFromIndex(index)), true);
            });

    connect(PanelOutput, &SettingsPanel::FormatChanged, this, &MainWindow::ComboBoxFormatChange);
    connect(PanelOutput, &SettingsPanel::OutputLookChanged, this, &MainWindow::OutputLookChanged);
    connect(PanelOutput, &SettingsPanel::EditPathButtonClicked, this, &MainWindow::EditPathButtonClick);
    connect(PanelOutput, &SettingsPanel::EditPathWatermarkButtonClicked, this,
            &MainWindow::EditPathWatermarkButtonClick);
    connect(m_preview, &SourcePreview::ClipChanged, this, &MainWindow::UpdateClipTimeColumn);
}

void MainWindow::BtnAddClick() {
    if (!EnsureLibraries()) return;
    const QStringList files = m_dialogs.GetOpenFileNames(VideoDialogFilter(m_messages.Text("MS_Video")));
    AddFiles(files);
}

void MainWindow::AddFiles(const QStringList& files) {
    for (const QString& file : files) AddTaskRow(file, PanelOutput->FormatText(), QString(), QString());
}

void MainWindow::DropFiles(const QStringList& files) {
    if (files.isEmpty() || !EnsureLibraries()) return;
    AddFiles(DropAddOrder(files));
}

TaskItem* MainWindow::AddTaskRow(const QString& sourceFile, const QString& formatText, const QString& totalTime,
                                      const QString& clipTime) {
    TaskItem* item = ListViewFiles->AppendRow(sourceFile, formatText, totalTime, clipTime);
    // The row shows before its source is probed, also in the middle of a long drop;
    // a repaint of the list alone, since handling other events here could start
    // another add or a removal in the middle of this one.
    if (ListViewFiles->isVisible()) ListViewFiles->viewport()->repaint();
    ListViewFiles->setCurrentItem(item);
    return item;
}

void MainWindow::ListViewFilesSelectItem(TaskItem* item, bool selected) {
    if (m_updating.IsRaised() || !item) return;
    if (!selected) {
        if (item->Record().Valid) StoreTask(item->Record());
        return;
    }
    if (item == m_currentItem) return;
    m_currentItem = item;
    TaskSettings& record = item->Record();
    if (!record.Valid) {
        m_preview->ClosePreview();
        return;
    }

    const SourceProbe probe = m_preview->OpenSource(DecodeArgument(record.SourceFile));
    if (probe.Outcome != ProbeVideo) {
        record.Valid = false;
        item->SetIconIndex(IconUnusable);
        return;
    }
    item->SetIconIndex(IconVideo);
    const QString total = QString::fromStdString(TimeText(m_preview->State().SourceDuration));
    item->setText(ColTotalTime, total);
    if (item->text(ColClipTime).isEmpty()) item->setText(ColClipTime, total);
    LoadTask(record);
}

void MainWindow::StoreTask(TaskSettings& record) {
    if (!record.Valid) return;
    if (IDecoder* decoder = m_preview->Decoder()) ReadSourceFacts(*decoder, record);
    StorePanelIntoTask(PanelOutput->Values(), m_preview->Values(), record);
}

void MainWindow::LoadTask(const TaskSettings& stored) {
    const TaskSettings record = stored;  // the load may outlive a change of the row
    if (!record.Valid) return;
    if (!record.Stored) {
        // A new task keeps what the panel shows; it gets those values when it is stored.
        m_preview->LoadNewTask();
        return;
    }
    {
        const FlagScope updating = m_updating.Raise();
        PanelOutput->LoadTask(record);
    }
    m_preview->LoadTask(record);
}

void MainWindow::UpdateClipTimeColumn() {
    if (!m_currentItem) return;
    const PreviewState& state = m_preview->State();
    const bool clipOn = PanelClip->CheckBoxCut->isEnabled() && PanelClip->CheckBoxCut->isChecked();
    m_currentItem->setText(ColClipTime, QString::fromStdString(ClipTimeText(
                                            clipOn, state.ClipFrom, state.ClipTo,
                                            m_currentItem->text(ColTotalTime).toStdString())));
}

void MainWindow::BtnClearClick() {
    PopupMenuRemove->popup(BtnClear->mapToGlobal(QPoint(2, BtnClear->height())));
}

void MainWindow::PM_RemoveallClick() {
    if (ListViewFiles->RowCount() == 0) return;
    if (!m_boxes.AskQuestion(m_messages.Text("MS_InfoDelAll"), m_messages.Text("MS_Info"))) return;
    {
        const FlagScope updating = m_updating.Raise();
        m_currentItem = nullptr;
        ListViewFiles->FreeAllTasks();
    }
    m_preview->ClosePreview();
    PanelOutput->ResetPanel();
    m_currentItem = nullptr;
}

void MainWindow::RemoveByCheckClick(bool removeChecked) {
    if (ListViewFiles->RowCount() == 0) return;
    // "Selected" in the entries' captions means checked; the highlighted row plays no part.
    const QString question = m_messages.Text(removeChecked ? "MS_InfoDelSel" : "MS_InfoDelUnSel");
    if (!m_boxes.AskQuestion(question, m_messages.Text("MS_Info"))) return;
    RemoveRows([removeChecked](TaskItem* item) { return item->Checked() == removeChecked; });
}

void MainWindow::PopupMenuTaskPopup() { PM_RemoveSel->setEnabled(ListViewFiles->SelectedRow() != nullptr); }

void MainWindow::PM_RemoveSelClick() {
    TaskItem* highlighted = ListViewFiles->SelectedRow();
    if (!highlighted) return;
    RemoveRows([highlighted](TaskItem* item) { return item == highlighted; });
}

void MainWindow::RemoveRows(const std::function<bool(TaskItem*)>& which) {
    {
        const FlagScope updating = m_updating.Raise();
        bool selectedGone = false;
        for (int row = ListViewFiles->RowCount() - 1; row >= 0; --row) {
            TaskItem* item = ListViewFiles->Row(row);
            if (!which(item)) continue;
            if (item == m_currentItem) m_currentItem = nullptr;
            if (item->isSelected()) selectedGone = true;
            delete item;
        }
        // The view may move the selection to a neighbour of a deleted row; a
        // removed selected row leaves none, as the task list expects.
        if (selectedGone) ListViewFiles->clearSelection();
    }
    AfterRemoval();
}

void MainWindow::AfterRemoval() {
    if (ListViewFiles->SelectedRow()) return;
    m_preview->ClosePreview();
    PanelOutput->ResetPanel();
    m_currentItem = nullptr;
}

void MainWindow::ComboBoxFormatChange() {
    if (m_updating.IsRaised()) return;
    TaskItem* selected = ListViewFiles->SelectedRow();
    if (selected && selected->Record().Valid) selected->setText(ColFormat, PanelOutput->FormatText());
    PanelOutput->ApplyFormat();
    m_preview->UpdatePreview();
}

void MainWindow::OutputLookChanged() {
    if (!m_updating.IsRaised()) m_preview->UpdatePreview();
}

void MainWindow::EditPathButtonClick() {
    const QString before = PanelOutput->OutputFolder();
    const QString chosen = m_dialogs.GetExistingDirectory(before);
    PanelOutput->SetOutputFolderIfExists(chosen);
    // A new folder is kept at once, as a new language is.
    if (PanelOutput->OutputFolder() != before) SaveSettings();
}

void MainWindow::EditPathWatermarkButtonClick() {
    const QString file =
        m_dialogs.GetOpenFileName("Images (*.png *.bmp *.jpg *.jpeg *.gif *.psd *.ico)");
    if (file.isEmpty()) return;
    if (PanelOutput->LoadWatermarkFile(file)) OutputLookChanged();
}

}  // namespace orbisk
