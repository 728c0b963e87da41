#include "convert/widgets/ProgressWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>

#include "i18n/LanguageLook.h"
#include "i18n/widgets/FormLanguage.h"

namespace orbisk {

QPointer<ProgressWindow> ProgressWindow::s_window;

namespace {

constexpr QPoint kOutputPlace{77, 41};
// A line's height: 13 in the design, 15 so that an underscore in a file name shows.
constexpr int kLineHeight = 15;
constexpr QPoint kCompletedPlace{30, 54};
// Room for a text label that starts at `left` before the window's right edge.
int RoomFrom(int left) { return ProgressWindow::kClientWidth - left - 6; }

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setGeometry(place);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setFocusPolicy(Qt::NoFocus);  // no focus frame on the faces
    return button;
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* mainWindow, Hooks hooks)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), m_hooks(std::move(hooks)) {
    FormCreate();
    // Its soft grey shadow; it shows and hides with the window and goes with it.
    m_shadow = MakeWindowShadow(*this);
}

QString ProgressWindow::Message(const QString& key, const char* english) const {
    return m_hooks.Message ? m_hooks.Message(key) : QString::fromUtf8(english);
}

void ProgressWindow::FormCreate() {
    setObjectName("FrmPress");
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed pixel size: the design does not grow with the screen's text size.
    setFixedSize(kClientWidth, kClientHeight);

    m_background = new QWidget(this);
    m_background->setObjectName("PanelBk");
    m_background->setGeometry(0, 0, kClientWidth, kClientHeight);
    m_background->setAttribute(Qt::WA_StyledBackground);
    m_background->setStyleSheet(
        "#PanelBk { background: rgb(224, 232, 241); border: 1px solid rgb(166, 202, 240); border-radius: 2px; }");

    m_figuresPanel = new QWidget(m_background);
    m_figuresPanel->setObjectName("RzPanel1");
    m_figuresPanel->setGeometry(1, 1, 309, 75);

    m_totalBar = new QProgressBar(m_figuresPanel);
    m_totalBar->setObjectName("ProgressBarTotal");
    m_totalBar->setGeometry(27, 24, 259, 6);
    m_totalBar->setRange(0, 100);
    m_totalBar->setValue(0);
    m_totalBar->setTextVisible(false);
    m_totalBar->setStyleSheet(
        "QProgressBar { border: 1px solid rgb(127, 157, 185); background: white; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 rgb(98, 160, 222), stop:1 rgb(40, 110, 190)); }");

    m_output = MakeFigure("LabelOutPut", "Output:", {4, 41, 65, kLineHeight}, kOutputPlace);
    m_speed = MakeFigure("LabelSpeed", "Speed:", {4, 57, 65, kLineHeight}, {77, 57});
    // Beside the speed, its title hidden until the first time is told.
    m_remaining = MakeFigure("LabelRemain", "Remaining:", {140, 57, 90, kLineHeight}, {236, 57});
    m_remaining.Title->hide();

    m_pauseButton = MakeButton(m_background, "BtnPause", "Pause", {82, 78, 100, 26});
    m_cancelButton = MakeButton(m_background, "BtnCancel", "Cancel", {187, 78, 100, 26});
    m_cancelButton->setEnabled(false);
    // Both buttons share one face, as the design's pictures do.
    const QString face =
        "QPushButton { color: white; border: 1px solid rgb(40, 96, 160); border-radius: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(104, 160, 220), stop:1 rgb(52, 112, 184)); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 rgb(130, 184, 238), stop:1 rgb(70, 136, 208)); }"
        "QPushButton:disabled { color: rgb(226, 232, 240); border-color: rgb(150, 166, 186);"
        " background: rgb(176, 190, 208); }";
    m_pauseButton->setStyleSheet(face);
    m_cancelButton->setStyleSheet(face);
    connect(m_pauseButton, &QPushButton::clicked, this, &ProgressWindow::PauseOrResumeClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressWindow::CancelOrOkClicked);

    if (!m_hooks.LanguageFile.isEmpty())
        ApplyFormLanguage(this, m_hooks.LanguageFile);
    else
        NameControlsByTheirTips(this);

    // Fonts by language, in pixels so they keep to the fixed design.
    const bool chinese = IsChineseLanguage(m_hooks.Language);
    QFont windowFont(chinese ? QString::fromUtf8("宋体") : QString("Tahoma"));
    windowFont.setPixelSize(chinese ? 12 : 11);
    setFont(windowFont);
    QFont buttonFont(chinese ? QString::fromUtf8("宋体") : QString("Arial"));
    buttonFont.setPixelSize(chinese ? 12 : 14);
    buttonFont.setBold(!chinese);
    m_pauseButton->setFont(buttonFont);
    m_cancelButton->setFont(buttonFont);
    for (const Figure& figure : {m_output, m_speed, m_remaining}) {
        figure.Title->setStyleSheet("color: rgb(30, 58, 92);");
        figure.Value->setStyleSheet("color: rgb(30, 58, 92);");
    }
}

ProgressWindow::Figure ProgressWindow::MakeFigure(const char* name, const char* title, const QRect& titlePlace,
                                                  QPoint valuePlace) {
    // The title ends where the design ends it but may grow to the left: a
    // substituted font or a translation can be wider than the design's.
    return {MakeLabel(m_figuresPanel, QString(name) + "Title", title, titlePlace, Qt::AlignRight | Qt::AlignVCenter),
            MakeLabel(m_figuresPanel, name, "", {valuePlace, QSize(0, kLineHeight)})};
}

void ProgressWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The whole client area with slightly rounded corners.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 2, 2);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // Only the buttons close the window: they stop the batch or unlock the main
    // window, which a close from elsewhere (a window manager's key) would skip.
    if (s_window == this) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ProgressWindow::SetLabelText(QLabel* label, const QString& text) {
    // Sized to its text, but a long file name is shortened in its middle rather
    // than cut off by the window's edge; the tip keeps the whole name.
    const int room = RoomFrom(label->x() + m_figuresPanel->x());
    const QFontMetrics metrics(label->font());
    const QString shown =
        metrics.horizontalAdvance(text) > room ? metrics.elidedText(text, Qt::ElideMiddle, room) : text;
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
    label->adjustSize();
    label->resize(label->width(), kLineHeight);
}

ProgressWindow* ProgressWindow::Instance() { return s_window.data(); }

void ProgressWindow::ShowProgress(QWidget* mainWindow, int left, int top, Hooks hooks) {
    const bool first = !s_window;
    if (first) s_window = new ProgressWindow(mainWindow, std::move(hooks));
    ProgressWindow* window = s_window;
    if (first && mainWindow) {
        const QRect main = mainWindow->frameGeometry();
        window->move(main.x() + (main.width() - kClientWidth) / 2, main.y() + (main.height() - kClientHeight) / 2);
    }
    window->show();
    window->raise();
    window->m_offsetX = window->x() - left;
    window->m_offsetY = window->y() - top;
}

void ProgressWindow::UpdateProgress(int percent, const QString& output, const QString& speed,
                                    const QString& remaining) {
    ProgressWindow* window = s_window;
    // A stopping task may still report; the window keeps saying it stops.
    if (!window || window->m_stopping) return;
    // The bar shows what it can; a percentage above 100 fills it.
    window->m_totalBar->setValue(qBound(0, percent, 100));
    window->m_output.Value->move(kOutputPlace);
    QFont plain = window->m_output.Value->font();
    plain.setBold(false);
    window->m_output.Value->setFont(plain);
    window->SetLabelText(window->m_output.Value, output);
    window->SetLabelText(window->m_speed.Value, speed);
    window->SetLabelText(window->m_remaining.Value, remaining);
    window->m_output.Title->show();
    window->m_speed.Title->show();
    window->m_speed.Value->show();
    window->m_remaining.Title->setVisible(!remaining.isEmpty());
    window->m_remaining.Value->show();
}

void ProgressWindow::SetProgressPercent(int percent) {
    if (ProgressWindow* window = s_window) window->m_totalBar->setValue(qBound(0, percent, 100));
}

void ProgressWindow::ShowCompleted(int failedCount, const QStringList& reasons, const QStringList& lines) {
    ProgressWindow* window = s_window;
    if (!window) return;
    if (window->m_stopping) {
        // Kept: closing destroys the window.
        const std::function<void()> unlock = window->m_hooks.UnlockMainWindow;
        CloseProgress();
        if (unlock) unlock();
        return;
    }
    window->m_totalBar->setValue(100);
    window->ShowLineInPlaceOfFigures();
    QString text = window->Message("MS_InfoComplet", "Completed all the tasks.");
    if (failedCount >= 1) {
        const QString count = " (" + QString::number(failedCount) + " " + window->Message("MS_Error", "Error");
        // The count always shows; the first reason fills the rest of the line,
        // cut at its end, and the tip lists every one whole.
        const QFontMetrics metrics(window->m_output.Value->font());
        const int room = RoomFrom(window->m_output.Value->x() + window->m_figuresPanel->x()) -
                         metrics.horizontalAdvance(text + count + ": )");
        const QString reason =
            reasons.isEmpty() ? QString() : metrics.elidedText(reasons.first(), Qt::ElideRight, std::max(room, 0));
        text += count + (reason.isEmpty() ? QString() : ": " + reason) + ")";
    }
    window->SetLabelText(window->m_output.Value, text);
    if (!lines.isEmpty()) window->m_output.Value->setToolTip(lines.join('\n'));
    window->m_pauseButton->hide();
    window->m_cancelButton->setText(window->Message("MS_Close", "Ok"));
    window->m_finished = true;
    window->m_cancelButton->setEnabled(true);
}

void ProgressWindow::FollowMainWindow(int left, int top) {
    if (ProgressWindow* window = s_window) window->move(left + window->m_offsetX, top + window->m_offsetY);
}

void ProgressWindow::CloseProgress() {
    ProgressWindow* window = s_window;
    if (!window) return;
    s_window = nullptr;
    window->close();
}

void ProgressWindow::ShowStopping() {
    ProgressWindow* window = s_window;
    if (!window) return;
    window->m_stopping = true;
    window->ShowLineInPlaceOfFigures();
    window->SetLabelText(window->m_output.Value, window->Message("MS_InfoStopping", "Stopping..."));
    window->m_pauseButton->setEnabled(false);
    window->m_cancelButton->setEnabled(false);
    window->repaint();
}

void ProgressWindow::ShowLineInPlaceOfFigures() {
    for (const Figure& figure : {m_output, m_speed, m_remaining}) figure.Title->hide();
    m_speed.Value->hide();
    m_remaining.Value->hide();
    m_output.Value->move(kCompletedPlace);
    m_output.Value->show();
}

void ProgressWindow::PauseOrResumeClicked() {
    if (!m_paused) {
        if (m_hooks.Pause) m_hooks.Pause();
        m_cancelButton->setEnabled(true);
        m_pauseButton->setText(Message("MS_Resume", "Resume"));
        m_paused = true;
    } else {
        if (m_hooks.Resume) m_hooks.Resume();
        m_cancelButton->setEnabled(false);
        m_pauseButton->setText(Message("MS_Pause", "Pause"));
        m_paused = false;
    }
}

void ProgressWindow::CancelOrOkClicked() {
    // Kept: closing destroys this window, and the unlock runs after that.
    const Hooks hooks = m_hooks;
    if (!m_finished) {
        const bool yes = hooks.Ask && hooks.Ask(Message("MS_InfoCancelTask", "Really want to cancel all the tasks?"),
                                                Message("MS_Info", "Information"));
        if (!yes) return;
        if (hooks.Stop) hooks.Stop();
        // The batch's end (ShowCompleted) closes the window and unlocks.
        ShowStopping();
        return;
    }
    CloseProgress();
    if (hooks.UnlockMainWindow) hooks.UnlockMainWindow();
}

}  // namespace orbisk
