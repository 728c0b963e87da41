#include "app/widgets/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QSessionManager>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include "app/OptionsFile.h"
#include "app/TerminationSignals.h"
#include "app/widgets/WindowChrome.h"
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
#include "tasks/FilePath.h"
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
    ImageLanguage->removeEventFilter(this);
    LabelLanguage->removeEventFilter(this);
    delete m_navigation;
    m_navigation = nullptr;
    delete m_chrome;
    m_chrome = nullptr;
    if (!m_closed && m_preview) m_preview->ClosePreview();
    m_currentItem = nullptr;
    delete PanelFace;
    delete m_preview;
}

void MainWindow::FormCreate() {
    // The program's folders came with the constructor. Floating-point exceptions are masked by
    // default on this platform, so nothing needs masking before FFmpeg runs, and
    // Qt paints every widget double-buffered already.

    ImageBk = new QLabel(this);
    ImageBk->setObjectName("ImageBk");
    ImageBk->setGeometry(0, 0, kClientWidth, kClientHeight);
    ImageBkPic = new QLabel(this);
    ImageBkPic->setObjectName("ImageBkPic");
    ImageBkPic->hide();

    BuildTitleStrip();
    // Skin and shadow: the window draws its own frame from here on.
    m_chrome = new WindowChrome(*this, {ImageBk, ImageBkPic, LabelFormTop, BtnSysMinSize, BtnSysClose});
    m_chrome->SetOnDragged([](int left, int top) { ProgressWindow::FollowMainWindow(left, top); });
    // The language selector lies on the drag strip but takes its own clicks.
    ImageLanguage->raise();
    LabelLanguage->raise();
    PanelFace = new QWidget(this);
    PanelFace->setObjectName("PanelFace");
    PanelFace->setGeometry(0, 32, kClientWidth, kClientHeight - 32);
    BuildSourcePanel();
    BuildOutputPanel();

    ImageLock = new QLabel(this);
    ImageLock->setObjectName("ImageLock");
    ImageLock->hide();

    for (QWidget* button : std::initializer_list<QWidget*>{BtnAdd, BtnClear, BtnSave, PanelPreview->BtnPreview})
        KeepLookWhenDisabled(button);

    // The drop target is ListViewFiles itself; it hands over only what was dropped on it.
    m_preview = new SourcePreview(*PanelPreview, *PanelClip, m_messages, m_updating, this);
    ConnectTaskList();
    ConnectBatch();
    ConnectPreview();

    PanelOutput->InitFormatLists(m_messages.Text("MS_Auto"));
    PanelOutput->ApplyFormat();
    m_preview->ClosePreview();

    BuildLanguageMenu(PopupMenuLanguage, m_folders.LanguagesFolder, [this](QAction* item) { LanguageItemClick(item); });
    LoadSettings();
    // The designed tips name the controls until a language names them anew.
    NameControlsByTheirTips(this);
    ApplySavedLanguage();
    // What runs killed before their clean-up left behind.
    ReclaimScratchFolders();
}

void MainWindow::BuildTitleStrip() {
    LabelFormTop = new QLabel(this);
    LabelFormTop->setObjectName("LabelFormTop");
    LabelFormTop->setGeometry(0, 0, kClientWidth, 31);

    LabelTitle = WhiteBoldLabel(this, "LabelTitle", "Orbisk Video Converter");
    LabelTitle->setGeometry(29, 8, 400, 16);

    ImageLanguage = new QLabel(this);
    ImageLanguage->setObjectName("ImageLanguage");
    ImageLanguage->setGeometry(446, 11, 18, 13);
    QPixmap blankFlag(18, 13);
    blankFlag.fill(Qt::white);
    ImageLanguage->setPixmap(blankFlag);
    ImageLanguage->setCursor(Qt::PointingHandCursor);
    ImageLanguage->installEventFilter(this);

    LabelLanguage = WhiteBoldLabel(this, "LabelLanguage", "Change Language");
    LabelLanguage->setGeometry(470, 8, 160, 16);
    LabelLanguage->setCursor(Qt::PointingHandCursor);
    LabelLanguage->installEventFilter(this);

    PopupMenuLanguage = new QMenu(this);
    PopupMenuLanguage->setObjectName("PopupMenuLanguage");

    BtnSysMinSize = new QPushButton(this);
    BtnSysMinSize->setObjectName("BtnSysMinSize");
    BtnSysMinSize->setToolTip("Minimize");
    BtnSysMinSize->setGeometry(742, 1, 33, 20);
    BtnSysClose = new QPushButton(this);
    BtnSysClose->setObjectName("BtnSysClose");
    BtnSysClose->setToolTip("Close");
    BtnSysClose->setGeometry(775, 1, 47, 20);
    connect(BtnSysMinSize, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(BtnSysClose, &QPushButton::clicked, this, &QWidget::close);
}

void MainWindow::BuildSourcePanel() {
    PanelSource = new QWidget(PanelFace);
    PanelSource->setObjectName("PanelSource");
    PanelSource->setGeometry(6, 6, PreviewPane::kWidth, kClientHeight - 32 - 12);

    LabelSource = Heading(PanelSource, "LabelSource", "Source Files", QRect(0, 0, 200, 26));
    BtnAdd = MainButton(PanelSource, "BtnAdd", "Add", QRect(PreviewPane::kWidth - 180, 0, 88, 26));
    BtnClear = MainButton(PanelSource, "BtnClear", "Remove", QRect(PreviewPane::kWidth - 88, 0, 88, 26));

    ListViewFiles = new TaskListView(PanelSource);
    ListViewFiles->setGeometry(0, 30, PreviewPane::kWidth, 150);

    PopupMenuRemove = new QMenu(this);
    PopupMenuRemove->setObjectName("PopupMenuRemove");
    PM_Removeall = PopupMenuRemove->addAction("Remove All");
    PM_Removeall->setObjectName("PM_Removeall");
    PM_RemoveSelected = PopupMenuRemove->addAction("Remove Selected");
    PM_RemoveSelected->setObjectName("PM_RemoveSelected");
    PM_RemoveUnselected = PopupMenuRemove->addAction("Remove Unselected");
    PM_RemoveUnselected->setObjectName("PM_RemoveUnselected");

    PopupMenuTask = new QMenu(this);
    PopupMenuTask->setObjectName("PopupMenuTask");
    PM_RemoveSel = PopupMenuTask->addAction("Remove selected");
    PM_RemoveSel->setObjectName("PM_RemoveSel");

    PanelPreview = new PreviewPane(PanelSource);
    PanelPreview->move(0, PanelSource->height() - PreviewPane::kHeight);
}

void MainWindow::BuildOutputPanel() {
    PanelOutput = new SettingsPanel(PanelFace);
    PanelOutput->move(kClientWidth - 6 - SettingsPanel::kWidth, 6);

    PanelClip = new ClipBar(PanelOutput);
    PanelClip->move(0, 402);

    BtnSave = MainButton(PanelOutput, "BtnSave", "Convert",
                         QRect(SettingsPanel::kWidth - 130, SettingsPanel::kHeight - 34, 130, 34));
}

void MainWindow::LoadSettings() {
    const AppSettings settings =
        OptionsFile(m_folders.SettingsFolder).Load(m_folders.DefaultOutPath, m_folders.FallbackOutPath);
    m_currentLanguage = settings.CurrentLanguage;
    m_appVersion = settings.AppVersion;
    PanelOutput->SetOutputFolder(settings.OutPath);
    // Partial files a run that ended early (a crash, a power cut) left behind;
    // a run still writing there keeps its own.
    if (!settings.OutPath.isEmpty()) RemoveAbandonedPartialFiles(QStringToPath(settings.OutPath));
}

void MainWindow::SaveSettings() {
    // A file that cannot be written keeps its old contents. One box a run is
    // enough to tell: the next saves would fail for the same reason.
    const OptionsFile options(m_folders.SettingsFolder);
    QString error;
    if (options.Save(m_currentLanguage, PanelOutput->OutputFolder(), &error) || m_settingsFailureShown) return;
    m_settingsFailureShown = true;
    m_boxes.ShowError(m_messages.Text("MS_ErrorSettings") + u'\n' + options.Path() + u'\n' + error,
                      m_messages.Text("MS_Error"));
}

bool MainWindow::EnsureLibraries() {
    if (!m_encoder.LibrariesLoaded() && !m_encoder.LoadLibraries(QFile::encodeName(m_folders.EngineFolder).toStdString())) {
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
    ImageLock->setPixmap(PanelFace->grab());
    ImageLock->setGeometry(PanelFace->geometry());
    ImageLock->show();
    ImageLock->raise();
    PanelSource->hide();
    PanelOutput->hide();
    LabelLanguage->setEnabled(false);
    ImageLanguage->setEnabled(false);
}

void MainWindow::UnlockMainWindow() {
    PanelSource->show();
    PanelOutput->show();
    LabelLanguage->setEnabled(true);
    ImageLanguage->setEnabled(true);
    ImageLock->hide();
    // Files handed over during the batch come now.
    ScheduleWaitingFiles(0);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == LabelLanguage || watched == ImageLanguage) && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QWidget*>(watched)->isEnabled()) LabelLanguageClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::ConnectBatch() {
    BatchConversion::Links links;
    links.MainWindow = this;
    links.List = ListViewFiles;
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
    connect(BtnSave, &QPushButton::clicked, this, &MainWindow::BtnSaveClick);
}

void MainWindow::BtnSaveClick() {
    if (m_currentItem) StoreTask(m_currentItem->Record());
    m_batch->BtnSaveClick();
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
    ListViewFiles->FreeAllTasks();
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
