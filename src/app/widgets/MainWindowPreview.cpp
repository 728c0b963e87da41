// The main window's wiring of the preview: navigation and clip marks, the
// preview-mode menu, the output look drawn from the settings panel, Auto Cut.
#include <QPushButton>

#include "app/widgets/MainWindow.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/AutoCutDialog.h"
#include "preview/widgets/ClipBar.h"
#include "preview/widgets/OutputLookRender.h"
#include "preview/widgets/PreviewNavigation.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/SourcePreview.h"
#include "source/AutoCut.h"
#include "tasks/widgets/TaskListView.h"

namespace orbisk {

void MainWindow::ConnectPreview() {
    m_navigation = new PreviewNavigation(
        *m_preview, *m_previewPane, *m_clipBar, m_messages, m_updating,
        [this] { m_boxes.ShowNotice(m_messages.Text("MS_InfoSeek"), m_messages.Text("MS_Info")); }, this);
    m_preview->SetOutputLook([this](const QImage& frame) { return RenderOutputLook(*m_settingsPanel, frame); },
                             [this](QSize frameSize) { return OutputLookKeepsFrame(*m_settingsPanel, frameSize); });
    connect(m_clipBar, &ClipBar::AutoCutClicked, this, &MainWindow::AutoCutClicked);
}

void MainWindow::AutoCutClicked() {
    // The dialog speaks the current language, and carries the button's text as its title.
    const std::optional<AutoCutChoice> choice = ShowAutoCutDialog(
        this, m_clipBar->AutoCutCaption(),
        [this](AutoCutDialog& dialog) { ApplyAutoCutLanguage(dialog, m_folders.LanguagesFolder, m_currentLanguage); });
    if (!choice) return;
    // The record must hold the panel's state before the cut changes it.
    if (m_currentItem) StoreTask(m_currentItem->Record());
    if (choice->AllRows) {
        for (int i = 0; i < m_taskList->RowCount(); ++i) AutoCutRow(m_taskList->Row(i), choice->Head, choice->End);
    } else {
        AutoCutRow(m_currentItem, choice->Head, choice->End);
    }
    // Shows the new clip on the slider, in the labels and the column at once.
    if (m_currentItem) LoadTask(m_currentItem->Record());
}

void MainWindow::AutoCutRow(TaskItem* row, int head, int end) {
    if (!row) return;
    TaskSettings& record = row->Record();
    ApplyAutoCut(record, head, end);
    row->setText(ColClipTime, QString::fromStdString(ClipTimeText(record, row->text(ColTotalTime).toStdString())));
}

}  // namespace orbisk
