// The main window's task list and its binding to the settings panel and the
// preview: adding, dropping, selecting, removing, storing and loading.
#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>

#include "app/widgets/MainWindow.h"
#include "base/ArgumentText.h"
#include "base/MediaTime.h"
#include "output/PanelBinding.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/ClipBar.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/SourcePreview.h"
#include "source/AutoCut.h"
#include "tasks/TaskFiles.h"
#include "tasks/widgets/TaskListView.h"

namespace orbisk {

// Each handler here is wired in one place. The selection handler is the only path by which a row's
// task gets stored and another row's task gets loaded.
void MainWindow::ConnectTaskList() {
    connect(m_addButton, &QPushButton::clicked, this, &MainWindow::AddClicked);
    connect(m_removeButton, &QPushButton::clicked, this, &MainWindow::ShowRemoveMenu);
    connect(m_removeMenu.All, &QAction::triggered, this, &MainWindow::RemoveAllClicked);
    // Both menu entries share one slot. The lambda's argument chooses whether checked or unchecked
    // rows are removed.
    connect(m_removeMenu.Checked, &QAction::triggered, this, [this] { RemoveByCheckClicked(true); });
    connect(m_removeMenu.Unchecked, &QAction::triggered, this, [this] { RemoveByCheckClicked(false); });
    connect(m_taskMenu.RemoveHighlighted, &QAction::triggered, this, &MainWindow::RemoveHighlightedClicked);
    connect(m_taskList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The highlighted-row entry is enabled or disabled right before the menu pops up, so it
        // matches the selection at that moment.
        PrepareTaskMenu();
        m_taskMenu.Menu->popup(m_taskList->viewport()->mapToGlobal(at));
    });
    connect(m_taskList, &TaskListView::FilesDropped, this, &MainWindow::DropFiles);
    // The row losing the selection first: its task is stored while its source is
    // still open, before the new row's source replaces it.
    connect(m_taskList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Selection changes made while the program fills or empties the list are its own,
                // so they neither store nor load any task.
                if (m_updating.IsRaised()) return;
                // indexes() yields one index per selected cell. Only the file column's index is
                // passed on, so each row is handled once per change.
                for (const QModelIndex& index : deselected.indexes())
                    if (index.column() == ColFile)
                        RowSelectionChanged(static_cast<TaskItem*>(m_taskList->itemFromIndex(index)), false);
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == ColFile)
                        RowSelectionChanged(static_cast<TaskItem*>(m_taskList->itemFromIndex(index)), true);
            });

    connect(m_settingsPanel, &SettingsPanel::FormatChanged, this, &MainWindow::FormatChanged);
    connect(m_settingsPanel, &SettingsPanel::OutputLookChanged, this, &MainWindow::OutputLookChanged);
    connect(m_settingsPanel, &SettingsPanel::ChooseFolderClicked, this, &MainWindow::ChooseOutputFolder);
    connect(m_settingsPanel, &SettingsPanel::ChooseWatermarkClicked, this, &MainWindow::ChooseWatermarkFile);
    connect(m_preview, &SourcePreview::ClipChanged, this, &MainWindow::UpdateClipTimeColumn);
}

// Nothing is asked for when EnsureLibraries reports false.
void MainWindow::AddClicked() {
    if (!EnsureLibraries()) return;
    const QStringList files = m_dialogs.GetOpenFileNames(VideoDialogFilter(m_messages.Text("MS_Video")));
    AddFiles(files);
}

void MainWindow::AddFiles(const QStringList& files) {
    // Each new row takes the format the panel shows now. Its total and clip times stay empty until
    // its source is opened on selection.
    for (const QString& file : files) AddTaskRow(file, m_settingsPanel->FormatText(), QString(), QString());
}

void MainWindow::DropFiles(const QStringList& files) {
    // An empty drop returns before EnsureLibraries is consulted.
    if (files.isEmpty() || !EnsureLibraries()) return;
    AddFiles(DropAddOrder(files));
}

TaskItem* MainWindow::AddTaskRow(const QString& sourceFile, const QString& formatText, const QString& totalTime,
                                 const QString& clipTime) {
    TaskItem* item = m_taskList->AppendRow(sourceFile, formatText, totalTime, clipTime);
    // The row shows before its source is probed, also in the middle of a long drop;
    // a repaint of the list alone, since handling other events here could start
    // another add or a removal in the middle of this one.
    if (m_taskList->isVisible()) m_taskList->viewport()->repaint();
    // Making a row current also selects it, which runs the selection handler: the previous row's
    // task is stored and this row's source is opened. After adding several files, the last one is
    // the one shown.
    m_taskList->setCurrentItem(item);
    return item;
}

// This runs once for the row that lost the selection and once for the row that gained it.
void MainWindow::RowSelectionChanged(TaskItem* item, bool selected) {
    if (m_updating.IsRaised() || !item) return;
    if (!selected) {
        // Leaving a valid row writes the panel's and the preview's values into its record, while
        // its source is still open in the preview.
        if (item->Record().Valid) StoreTask(item->Record());
        return;
    }
    // Selecting the row already loaded again does nothing, so its source is not reopened and its
    // settings are not reloaded.
    if (item == m_currentItem) return;
    m_currentItem = item;
    TaskSettings& record = item->Record();
    // A record already marked invalid closes the preview and leaves the panel as it is.
    if (!record.Valid) {
        m_preview->ClosePreview();
        return;
    }

    // The stored file name is bytes, decoded so that names which are not UTF-8 still reach the
    // preview whole.
    const SourceProbe probe = m_preview->OpenSource(DecodeArgument(record.SourceFile));
    // Any outcome other than a video marks the row unusable. From then on, selecting it only
    // closes the preview, and leaving it stores nothing.
    if (probe.Outcome != ProbeVideo) {
        record.Valid = false;
        item->SetIconIndex(IconUnusable);
        return;
    }
    item->SetIconIndex(IconVideo);
    const QString total = QString::fromStdString(TimeText(m_preview->State().SourceDuration));
    item->setText(ColTotalTime, total);
    // An empty clip column means no clip has been set yet, so the clip starts out as the whole
    // source length.
    if (item->text(ColClipTime).isEmpty()) item->setText(ColClipTime, total);
    LoadTask(record);
}

void MainWindow::StoreTask(TaskSettings& record) {
    if (!record.Valid) return;
    // Source facts are read into the record only when the preview has a decoder open.
    if (IDecoder* decoder = m_preview->Decoder()) ReadSourceFacts(*decoder, record);
    StorePanelIntoTask(m_settingsPanel->Values(), m_preview->Values(), record);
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
        // While the flag is up, FormatChanged and OutputLookChanged return at once, so loading the
        // panel neither rewrites the format column nor redraws the preview per control. The
        // preview loads once afterwards, with the flag lowered.
        const FlagScope updating = m_updating.Raise();
        m_settingsPanel->LoadTask(record);
    }
    m_preview->LoadTask(record);
}

void MainWindow::UpdateClipTimeColumn() {
    // With no row loaded, as after a removal, a clip change has no row to show on.
    if (!m_currentItem) return;
    const PreviewState& state = m_preview->State();
    const bool clipOn = m_clipBar->ClipOn();
    // The column's text is built from whether the clip is on, its bounds and the total already
    // shown in the row.
    m_currentItem->setText(ColClipTime,
                           QString::fromStdString(ClipTimeText(clipOn, state.ClipFrom, state.ClipTo,
                                                               m_currentItem->text(ColTotalTime).toStdString())));
}

void MainWindow::ShowRemoveMenu() {
    // The menu opens just under the button's lower edge, 2 pixels in from its left.
    m_removeMenu.Menu->popup(m_removeButton->mapToGlobal(QPoint(2, m_removeButton->height())));
}

void MainWindow::RemoveAllClicked() {
    // An empty list asks nothing.
    if (m_taskList->RowCount() == 0) return;
    if (!m_boxes.AskQuestion(m_messages.Text("MS_InfoDelAll"), m_messages.Text("MS_Info"))) return;
    {
        const FlagScope updating = m_updating.Raise();
        // The pointer is cleared before the rows are freed, so nothing reached while freeing sees
        // a deleted row. It is cleared again after the preview and panel are reset, which run with
        // the flag lowered.
        m_currentItem = nullptr;
        m_taskList->FreeAllTasks();
    }
    m_preview->ClosePreview();
    m_settingsPanel->ResetPanel();
    m_currentItem = nullptr;
}

void MainWindow::RemoveByCheckClicked(bool removeChecked) {
    if (m_taskList->RowCount() == 0) return;
    // "Selected" in the entries' captions means checked; the highlighted row plays no part.
    const QString question = m_messages.Text(removeChecked ? "MS_InfoDelSel" : "MS_InfoDelUnSel");
    if (!m_boxes.AskQuestion(question, m_messages.Text("MS_Info"))) return;
    // The predicate compares each row's check state with the chosen one, so one pass serves both
    // menu entries.
    RemoveRows([removeChecked](TaskItem* item) { return item->Checked() == removeChecked; });
}

void MainWindow::PrepareTaskMenu() { m_taskMenu.RemoveHighlighted->setEnabled(m_taskList->SelectedRow() != nullptr); }

void MainWindow::RemoveHighlightedClicked() {
    TaskItem* highlighted = m_taskList->SelectedRow();
    if (!highlighted) return;
    RemoveRows([highlighted](TaskItem* item) { return item == highlighted; });
}

void MainWindow::RemoveRows(const std::function<bool(TaskItem*)>& which) {
    {
        const FlagScope updating = m_updating.Raise();
        bool selectedGone = false;
        // Rows are deleted from the last one upward, so deleting a row never shifts the rows still
        // to be visited.
        for (int row = m_taskList->RowCount() - 1; row >= 0; --row) {
            TaskItem* item = m_taskList->Row(row);
            if (!which(item)) continue;
            // The loaded row is forgotten before it is deleted, so m_currentItem never points at a
            // freed item. No task is stored for a removed row.
            if (item == m_currentItem) m_currentItem = nullptr;
            if (item->isSelected()) selectedGone = true;
            delete item;
        }
        // The view may move the selection to a neighbour of a deleted row; a
        // removed selected row leaves none, as the task list expects.
        if (selectedGone) m_taskList->clearSelection();
    }
    // This runs after the flag is lowered again.
    AfterRemoval();
}

void MainWindow::AfterRemoval() {
    // When a row is still selected, the preview and panel keep showing it.
    if (m_taskList->SelectedRow()) return;
    m_preview->ClosePreview();
    m_settingsPanel->ResetPanel();
    m_currentItem = nullptr;
}

void MainWindow::FormatChanged() {
    // Format changes made while a task is loading are skipped. Only the user's choice updates the
    // row and the preview.
    if (m_updating.IsRaised()) return;
    TaskItem* selected = m_taskList->SelectedRow();
    // Only a valid selected row takes the new format into its column. An unusable row keeps the
    // text it had.
    if (selected && selected->Record().Valid) selected->setText(ColFormat, m_settingsPanel->FormatText());
    m_settingsPanel->ApplyFormat();
    m_preview->UpdatePreview();
}

void MainWindow::OutputLookChanged() {
    if (!m_updating.IsRaised()) m_preview->UpdatePreview();
}

void MainWindow::ChooseOutputFolder() {
    const QString before = m_settingsPanel->OutputFolder();
    // The dialog starts in the current output folder.
    const QString chosen = m_dialogs.GetExistingDirectory(before);
    // Whether the panel took the chosen folder is seen only through the comparison below. An
    // unchanged folder saves nothing.
    m_settingsPanel->SetOutputFolderIfExists(chosen);
    // A new folder is kept at once, as a new language is.
    if (m_settingsPanel->OutputFolder() != before) SaveSettings();
}

void MainWindow::ChooseWatermarkFile() {
    const QString file = m_dialogs.GetOpenFileName("Images (*.png *.bmp *.jpg *.jpeg *.gif *.psd *.ico)");
    // A cancelled dialog returns an empty name, and nothing changes.
    if (file.isEmpty()) return;
    // The preview is redrawn only when the panel accepted the image, through the same handler as
    // any other change to the output's look.
    if (m_settingsPanel->LoadWatermarkFile(file)) OutputLookChanged();
}

}  // namespace orbisk
