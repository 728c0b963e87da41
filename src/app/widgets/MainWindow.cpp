#include "app/widgets/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSessionManager>

#include "app/OptionsFile.h"
#include "app/TerminationSignals.h"
#include "app/widgets/WindowChrome.h"
#include "base/FilePath.h"
#include "convert/widgets/BatchConversion.h"
#include "convert/widgets/ProgressWindow.h"
#include "engine/api/PartialFile.h"
#include "i18n/FontSubstitutes.h"
#include "i18n/LanguageSwitch.h"
#include "i18n/widgets/FormLanguage.h"
#include "i18n/widgets/LanguageMenu.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/ClipBar.h"
#include "preview/widgets/PreviewNavigation.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/SourcePreview.h"
#include "tasks/widgets/TaskListView.h"

namespace orbisk {

namespace {

QLabel* WhiteBoldLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(200, 210, 225));
    label->setPalette(palette);
    return label;
}

QLabel* Heading(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(geometry);
    return label;
}

QPushButton* MainButton(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

QMenu* NamedMenu(QWidget* parent, const char* name) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(name);
    return menu;
}

QAction* NamedAction(QMenu* menu, const char* name, const char* text) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(name);
    return action;
}

// A button of the window's own, drawn by the window's skin.
QPushButton* WindowButton(QWidget* parent, const char* name, const char* tip, QRect geometry) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setToolTip(QString::fromUtf8(tip));
    button->setGeometry(geometry);
    return button;
}

// A disabled main button looks as it does when enabled.
void KeepLookWhenDisabled(QWidget* widget) {
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Button, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    widget->setPalette(palette);
}

}  // namespace

MainWindow::MainWindow(const QString& appPath, QWidget* parent)
    : MainWindow(ProgramFolders::PortableAt(appPath), parent) {}

MainWindow::MainWindow(const ProgramFolders& folders, QWidget* parent)
    : QWidget(parent), m_folders(folders), m_boxes(this), m_dialogs(this) {
    setObjectName("FrmDUruzazivu");
    setWindowTitle("Orbisk Video Converter");
    setFixedSize(kClientWidth, kClientHeight);
    // The designed font, Tahoma 8 pt, or the installed family that stands for
    // it: the list's column widths and the panel's captions are measured for it.
    InstallFontSubstitutes();
    QFont designFont("Tahoma");
    designFont.setPointSize(8);
    setFont(designFont);
    FormCreate();
}

MainWindow::~MainWindow() {
    // Nothing the widgets announce while they go may reach the handlers: those
    // that filter the widgets' events go first, while every widget still is
    // what it was made as.
    m_updating.RaiseForGood();
    m_language.Flag->removeEventFilter(this);
    m_language.Caption->removeEventFilter(this);
    delete m_navigation;
    m_navigation = nullptr;
    delete m_chrome;
    m_chrome = nullptr;
    if (!m_closed && m_preview) m_preview->ClosePreview();
    m_currentItem = nullptr;
    delete m_face;
    delete m_preview;
}

void MainWindow::FormCreate() {
    // The program's folders came with the constructor. Floating-point exceptions are masked by
    // default on this platform, so nothing needs masking before FFmpeg runs, and
    // Qt paints every widget double-buffered already.

    m_background = new QLabel(this);
    m_background->setObjectName("ImageBk");
    m_background->setGeometry(0, 0, kClientWidth, kClientHeight);
    m_skinPicture = new QLabel(this);
    m_skinPicture->setObjectName("ImageBkPic");
    m_skinPicture->hide();

    BuildTitleStrip();
    // Skin and shadow: the window draws its own frame from here on.
    m_chrome = new WindowChrome(*this, {m_background, m_skinPicture, m_titleStrip.Strip, m_titleStrip.MinimiseButton,
                                        m_titleStrip.CloseButton});
    m_chrome->SetOnDragged([](int left, int top) { ProgressWindow::FollowMainWindow(left, top); });
    // The language selector lies on the drag strip but takes its own clicks.
    m_language.Flag->raise();
    m_language.Caption->raise();
    m_face = new QWidget(this);
    m_face->setObjectName("PanelFace");
    m_face->setGeometry(0, 32, kClientWidth, kClientHeight - 32);
    BuildSourcePanel();
    BuildOutputPanel();

    m_lockPicture = new QLabel(this);
    m_lockPicture->setObjectName("ImageLock");
    m_lockPicture->hide();

    // The preview-mode button is one of them; the pane keeps it, the window gives it its look.
    for (QWidget* button : std::initializer_list<QWidget*>{m_addButton, m_removeButton, m_convertButton,
                                                           m_previewPane->findChild<QPushButton*>("BtnPreview")})
        KeepLookWhenDisabled(button);

    // The drop target is m_taskList itself; it hands over only what was dropped on it.
    m_preview = new SourcePreview(*m_previewPane, *m_clipBar, m_messages, m_updating, this);
    ConnectTaskList();
    ConnectBatch();
    ConnectPreview();

    m_settingsPanel->InitFormatLists(m_messages.Text("MS_Auto"));
    m_settingsPanel->ApplyFormat();
    m_preview->ClosePreview();

    BuildLanguageMenu(m_language.Menu, m_folders.LanguagesFolder, [this](QAction* item) { LanguageChosen(item); });
    LoadSettings();
    // The designed tips name the controls until a language names them anew.
    NameControlsByTheirTips(this);
    ApplySavedLanguage();
    // What runs killed before their clean-up left behind.
    ReclaimScratchFolders();
}

void MainWindow::BuildTitleStrip() {
    m_titleStrip.Strip = new QLabel(this);
    m_titleStrip.Strip->setObjectName("LabelFormTop");
    m_titleStrip.Strip->setGeometry(0, 0, kClientWidth, 31);

    m_titleStrip.Title = WhiteBoldLabel(this, "LabelTitle", "Orbisk Video Converter");
    m_titleStrip.Title->setGeometry(29, 8, 400, 16);

    QLabel* flag = new QLabel(this);
    flag->setObjectName("ImageLanguage");
    flag->setGeometry(446, 11, 18, 13);
    QPixmap blankFlag(18, 13);
    blankFlag.fill(Qt::white);
    flag->setPixmap(blankFlag);
    QLabel* caption = WhiteBoldLabel(this, "LabelLanguage", "Change Language");
    caption->setGeometry(470, 8, 160, 16);
    for (QLabel* opener : {flag, caption}) {
        opener->setCursor(Qt::PointingHandCursor);
        opener->installEventFilter(this);
    }
    m_language = {flag, caption, NamedMenu(this, "PopupMenuLanguage")};

    m_titleStrip.MinimiseButton = WindowButton(this, "BtnSysMinSize", "Minimize", QRect(742, 1, 33, 20));
    m_titleStrip.CloseButton = WindowButton(this, "BtnSysClose", "Close", QRect(775, 1, 47, 20));
    connect(m_titleStrip.MinimiseButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_titleStrip.CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void MainWindow::BuildSourcePanel() {
    m_sourcePanel = new QWidget(m_face);
    m_sourcePanel->setObjectName("PanelSource");
    m_sourcePanel->setGeometry(6, 6, PreviewPane::kWidth, kClientHeight - 32 - 12);

    m_sourceLabel = Heading(m_sourcePanel, "LabelSource", "Source Files", QRect(0, 0, 200, 26));
    m_addButton = MainButton(m_sourcePanel, "BtnAdd", "Add", QRect(PreviewPane::kWidth - 180, 0, 88, 26));
    m_removeButton = MainButton(m_sourcePanel, "BtnClear", "Remove", QRect(PreviewPane::kWidth - 88, 0, 88, 26));

    m_taskList = new TaskListView(m_sourcePanel);
    m_taskList->setGeometry(0, 30, PreviewPane::kWidth, 150);

    // The entries in their menu's order (a braced list is built left to right).
    QMenu* removeMenu = NamedMenu(this, "PopupMenuRemove");
    m_removeMenu = {removeMenu, NamedAction(removeMenu, "PM_Removeall", "Remove All"),
                    NamedAction(removeMenu, "PM_RemoveSelected", "Remove Selected"),
                    NamedAction(removeMenu, "PM_RemoveUnselected", "Remove Unselected")};
    QMenu* taskMenu = NamedMenu(this, "PopupMenuTask");
    m_taskMenu = {taskMenu, NamedAction(taskMenu, "PM_RemoveSel", "Remove selected")};

    m_previewPane = new PreviewPane(m_sourcePanel);
    m_previewPane->move(0, m_sourcePanel->height() - PreviewPane::kHeight);
}

void MainWindow::BuildOutputPanel() {
    m_settingsPanel = new SettingsPanel(m_face);
    m_settingsPanel->move(kClientWidth - 6 - SettingsPanel::kWidth, 6);

    m_clipBar = new ClipBar(m_settingsPanel);
    m_clipBar->move(0, 402);

    m_convertButton = MainButton(m_settingsPanel, "BtnSave", "Convert",
                                 QRect(SettingsPanel::kWidth - 130, SettingsPanel::kHeight - 34, 130, 34));
}

void MainWindow::LoadSettings() {
    const AppSettings settings =
        OptionsFile(m_folders.SettingsFolder).Load(m_folders.DefaultOutPath, m_folders.FallbackOutPath);
    m_currentLanguage = settings.CurrentLanguage;
    m_appVersion = settings.AppVersion;
    m_settingsPanel->SetOutputFolder(settings.OutPath);
    // Partial files a run that ended early (a crash, a power cut) left behind;
    // a run still writing there keeps its own.
    if (!settings.OutPath.isEmpty()) RemoveAbandonedPartialFiles(QStringToPath(settings.OutPath));
}

void MainWindow::SaveSettings() {
    // A file that cannot be written keeps its old contents. One box a run is
    // enough to tell: the next saves would fail for the same reason.
    const OptionsFile options(m_folders.SettingsFolder);
    QString error;
    if (options.Save(m_currentLanguage, m_settingsPanel->OutputFolder(), &error) || m_settingsFailureShown) return;
    m_settingsFailureShown = true;
    m_boxes.ShowError(m_messages.Text("MS_ErrorSettings") + u'\n' + options.Path() + u'\n' + error,
                      m_messages.Text("MS_Error"));
}

bool MainWindow::EnsureLibraries() {
    if (!m_encoder.LibrariesLoaded() &&
        !m_encoder.LoadLibraries(QFile::encodeName(m_folders.EngineFolder).toStdString())) {
        m_boxes.ShowError(m_messages.Text("MS_ErrorLib"), m_messages.Text("MS_Error"));
        return false;
    }
    // A source that blocks the decoder (a FIFO nobody writes to) gives way
    // at once to a signal that ends the program.
    if (IDecoder* decoder = m_encoder.Decoder()) decoder->SetInterrupt(&TerminationSignals::Requested());
    m_preview->SetDecoder(m_encoder.Decoder());
    return true;
}

void MainWindow::LockMainWindow() {
    m_lockPicture->setPixmap(m_face->grab());
    m_lockPicture->setGeometry(m_face->geometry());
    m_lockPicture->show();
    m_lockPicture->raise();
    m_sourcePanel->hide();
    m_settingsPanel->hide();
    m_language.Caption->setEnabled(false);
    m_language.Flag->setEnabled(false);
}

void MainWindow::UnlockMainWindow() {
    m_sourcePanel->show();
    m_settingsPanel->show();
    m_language.Caption->setEnabled(true);
    m_language.Flag->setEnabled(true);
    m_lockPicture->hide();
    // Files handed over during the batch come now.
    ScheduleWaitingFiles(0);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_language.Caption || watched == m_language.Flag) && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QWidget*>(watched)->isEnabled()) ShowLanguageMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::ConnectBatch() {
    BatchConversion::Links links;
    links.MainWindow = this;
    links.List = m_taskList;
    links.Messages = &m_messages;
    links.Boxes = &m_boxes;
    // The progress window speaks the language current when it is made.
    links.Language = [this] { return m_currentLanguage; };
    links.LanguageFile = [this] { return LanguageFilePath(m_folders.LanguagesFolder, m_currentLanguage); };
    links.LockMainWindow = [this] { LockMainWindow(); };
    links.UnlockMainWindow = [this] { UnlockMainWindow(); };
    links.MakeBuildContext = [this] {
        BuildContext context;
        context.Capabilities = m_encoder.Capabilities();
        // Made on first use; when it cannot be, a task with a watermark
        // fails with the reason instead of going without it.
        if (m_scratch.Path().empty()) m_scratch = OwnedScratchFolder(m_folders.ScratchCandidates(), "window");
        context.TmpDir = m_scratch.Path();
        context.TmpError = m_scratch.Error();
        return context;
    };
    m_batch = new BatchConversion(links);
    connect(m_convertButton, &QPushButton::clicked, this, &MainWindow::ConvertClicked);
}

void MainWindow::ConvertClicked() {
    if (m_currentItem) StoreTask(m_currentItem->Record());
    m_batch->ConvertClicked();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_batch) m_batch->MainWindowMoved();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void MainWindow::EndWithTheSession() {
    const auto end = [this] {
        close();
        // Also ends a box or dialog waiting for the user: the program ends now.
        QCoreApplication::quit();
    };
    new TerminationSignals([end](int) { end(); }, this);
    // The session manager asks for the data before it ends the program; on
    // quitting for any other reason the close runs too.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [end](QSessionManager&) { end(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { close(); });
}

void MainWindow::FormClose() {
    if (m_closed) return;
    m_closed = true;
    // A running batch ends here, its partly written file removed, before the tasks go.
    m_batch->MainWindowClosing();
    m_updating.RaiseForGood();
    m_preview->ClosePreview();
    m_taskList->FreeAllTasks();
    m_currentItem = nullptr;
    SaveSettings();
    // Only this window's own folder and those whose owner has ended: an
    // orbisk-convert running meanwhile keeps its own.
    m_scratch.Remove();
    ReclaimScratchFolders();
}

void MainWindow::ReclaimScratchFolders() {
    for (const std::string& tmpDir : m_folders.ScratchCandidates()) ReclaimAbandonedScratchFolders(tmpDir);
}

}  // namespace orbisk
