// The main window: the task list with the source preview on the left, the
// output settings on the right, the title strip with the language selector.
// It creates the subsystems' widgets and wires them; their rules live in the
// core and in their own widget classes. Runs on the UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>

#include "app/ProgramFolders.h"
#include "app/ScratchFolders.h"
#include "base/FlagScope.h"
#include "base/widgets/FileDialogs.h"
#include "base/widgets/MessageBoxes.h"
#include "engine/api/EngineEncoder.h"
#include "i18n/MessageCatalogue.h"
#include "tasks/TaskSettings.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace orbisk {

class ClipBar;
class PreviewNavigation;
class PreviewPane;
class SettingsPanel;
class SourcePreview;
class BatchConversion;
class TaskItem;
class WindowChrome;
class TaskListView;
class HandoffListener;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // folders: where the engine, the languages, Options.ini and Tmp/ are.
    explicit MainWindow(const ProgramFolders& folders, QWidget* parent = nullptr);
    // A portable program in appPath: LibAV/, Languages/, Tmp/ and Options.ini there.
    explicit MainWindow(const QString& appPath, QWidget* parent = nullptr);
    ~MainWindow() override;

    QString AppPath() const { return m_folders.ProgramFolder; }
    // The saved interface language (Options.ini) and the version text of the title.
    QString CurrentLanguage() const { return m_currentLanguage; }
    QString AppVersion() const { return m_appVersion; }
    MessageCatalogue& Messages() { return m_messages; }
    MessageBoxes& Boxes() { return m_boxes; }
    FileDialogs& Dialogs() { return m_dialogs; }
    EngineEncoder& Encoder() { return m_encoder; }

    TaskListView* TaskList() const { return m_taskList; }
    SettingsPanel* Settings() const { return m_settingsPanel; }
    SourcePreview* Preview() const { return m_preview; }
    PreviewNavigation* Navigation() const { return m_navigation; }
    TaskItem* CurrentItem() const { return m_currentItem; }

    // Loads the engine from the LibAV folder unless loaded; false after an error box.
    bool EnsureLibraries();
    // The batch freezes the window behind a still picture of its working area.
    void LockMainWindow();
    void UnlockMainWindow();

    // Adds a row for each file in order (the Add button's part after its dialog).
    void AddFiles(const QStringList& files);
    // The drop handler: dropped files in the order they were dropped.
    void DropFiles(const QStringList& files);
    // Files handed to the program (its command line, or a later start's): each
    // list is added as a drop of it would be, folders left out. Nothing is added
    // while a batch runs or a dialog or menu waits for the user, as no drop
    // reaches the list then; the files wait and come afterwards, in order.
    void OpenFiles(const QStringList& files);
    // Files that later starts hand over come to OpenFiles, and bring the window
    // to the front.
    void TakeFilesFrom(HandoffListener& listener);
    // SIGTERM, SIGHUP, SIGINT and the session's end (logout) close the window
    // as its close button does: the batch stops, its partial file is removed
    // and the settings are saved before the program ends.
    void EndWithTheSession();
    // Shown, restored when minimised, raised and activated.
    void BringToFront();
    // Appends a row and selects it, which stores the task shown before and
    // probes the new one.
    TaskItem* AddTaskRow(const QString& sourceFile, const QString& formatText, const QString& totalTime,
                         const QString& clipTime);
    // The panel and the preview's clip into a task / a task into them.
    void StoreTask(TaskSettings& record);
    void LoadTask(const TaskSettings& record);

    // Handlers, public so the other windows and the tests reach them as a user would.
    void AddClicked();
    void ShowRemoveMenu();
    void RemoveAllClicked();
    // "Remove Selected" (true: the checked rows) and "Remove Unselected"
    // (false: the unchecked rows), each after its question.
    void RemoveByCheckClicked(bool removeChecked);
    void PrepareTaskMenu();
    void RemoveHighlightedClicked();
    void RowSelectionChanged(TaskItem* item, bool selected);
    void FormatChanged();
    void ChooseOutputFolder();
    void ChooseWatermarkFile();
    void ShowLanguageMenu();
    // Applies a language to this window: its messages, its section of the
    // language file, its flag, then what code sets (Auto entries, preview
    // caption, status line, title and fonts). Nothing at all when the file is
    // missing; the selected choices stay selected.
    void ApplyLanguage(const QString& name, int flagIndex);
    // An entry of the language menu: its language unless it is the current one.
    void LanguageChosen(QAction* item);
    // "Convert": stores the selected task, then the batch takes over.
    void ConvertClicked();
    // The conversion side: the batch encoder, its events and the progress window.
    BatchConversion* Batch() const { return m_batch; }
    // Auto Cut: the dialog, then the cut on the selected row or on every row.
    void AutoCutClicked();
    void AutoCutRow(TaskItem* row, int head, int end);

    // The window sets many controls at once (a task's load, a removal, a
    // language): their change handlers ignore what it does meanwhile.
    bool IsUpdating() const { return m_updating.IsRaised(); }

    static constexpr int kClientWidth = 842;
    static constexpr int kClientHeight = 544;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void BuildTitleStrip();
    void BuildSourcePanel();
    void BuildOutputPanel();
    void ConnectTaskList();
    void ConnectBatch();
    // The preview's navigation, clip marks, mode menu and output look.
    void ConnectPreview();
    void LoadSettings();
    // The language saved in Options.ini, when the menu offers it.
    void ApplySavedLanguage();
    // Writes Options.ini; the first failure of a run says so in an error box
    // (file and reason), later ones are silent. Work goes on either way.
    void SaveSettings();
    // After a removal: no selected row left means no current task.
    void AfterRemoval();
    void RemoveRows(const std::function<bool(TaskItem*)>& which);
    void UpdateClipTimeColumn();
    void OutputLookChanged();
    // Adds the files waiting since OpenFiles, when nothing stands in the way.
    void AddWaitingFiles();
    void ScheduleWaitingFiles(int delayMs);
    void ReclaimScratchFolders();

    // The strip the window is dragged by: its title and the window's own buttons.
    struct TitleStrip {
        QLabel* Strip = nullptr;
        QLabel* Title = nullptr;
        QPushButton* MinimiseButton = nullptr;
        QPushButton* CloseButton = nullptr;
    };
    // The title strip's language selector: a click on its flag or its caption
    // opens its menu.
    struct LanguageSelector {
        QLabel* Flag = nullptr;
        QLabel* Caption = nullptr;
        QMenu* Menu = nullptr;
    };
    // The Remove button's menu.
    struct RemoveMenu {
        QMenu* Menu = nullptr;
        QAction* All = nullptr;
        QAction* Checked = nullptr;    // "Remove Selected"
        QAction* Unchecked = nullptr;  // "Remove Unselected"
    };
    // The task list's context menu.
    struct TaskMenu {
        QMenu* Menu = nullptr;
        QAction* RemoveHighlighted = nullptr;
    };

    ProgramFolders m_folders;
    UpdatingFlag m_updating;
    // Where this window prepares watermark pictures, made on first use and
    // removed at close; other processes' folders are never touched.
    OwnedScratchFolder m_scratch;
    MessageCatalogue m_messages;
    MessageBoxes m_boxes;
    FileDialogs m_dialogs;
    EngineEncoder m_encoder;
    SourcePreview* m_preview = nullptr;
    PreviewNavigation* m_navigation = nullptr;
    WindowChrome* m_chrome = nullptr;
    TaskItem* m_currentItem = nullptr;
    BatchConversion* m_batch = nullptr;
    bool m_closed = false;
    bool m_settingsFailureShown = false;
    std::deque<QStringList> m_waitingFiles;
    bool m_waitingFilesDue = false;
    QString m_currentLanguage;
    QString m_appVersion;

    // Controls of the window itself (the subsystems' controls live in their
    // widgets); others reach them by objectName only (docs/control-names.md).
    QLabel* m_background = nullptr;
    QLabel* m_skinPicture = nullptr;
    TitleStrip m_titleStrip;
    LanguageSelector m_language;
    QWidget* m_face = nullptr;
    QWidget* m_sourcePanel = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    TaskListView* m_taskList = nullptr;
    RemoveMenu m_removeMenu;
    TaskMenu m_taskMenu;
    PreviewPane* m_previewPane = nullptr;
    SettingsPanel* m_settingsPanel = nullptr;
    ClipBar* m_clipBar = nullptr;
    QPushButton* m_convertButton = nullptr;
    QLabel* m_lockPicture = nullptr;
};

}  // namespace orbisk
