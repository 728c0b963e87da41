/*
 * Connects the preview pane's slider, step buttons, clip marks and preview-mode menu to the shared
 * SourcePreview and its state. Slider moves pass through a PositionFolder and a single-shot timer
 * with a zero interval: the first position is handled at once, positions arriving during that
 * handling are folded into one, and SettleDrag handles that one when the timer fires. The timer
 * keeps rearming until nothing more is kept. Each handled position asks the FrameNavigator to
 * follow it, shows the frame when told to, and then records it as LastTrackPosition. Most handlers
 * end by giving focus back to the track bar.
 */
#include "preview/widgets/PreviewNavigation.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <utility>

#include "base/FlagScope.h"
#include "base/MediaTime.h"
#include "i18n/MessageCatalogue.h"
#include "preview/ClipMarks.h"
#include "preview/FrameNavigator.h"
#include "preview/widgets/ClipBar.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/SourcePreview.h"
#include "preview/widgets/TrackBar.h"
#include "source/SliderScale.h"

namespace orbisk {

namespace {

QString Text(int64_t time) { return QString::fromStdString(TimeText(time)); }

const QString kNotAvailable = QStringLiteral("N/A");

}  // namespace

PreviewNavigation::PreviewNavigation(SourcePreview& preview, PreviewPane& pane, ClipBar& clip,
                                     const MessageCatalogue& messages, UpdatingFlag& updating,
                                     std::function<void()> seekFailed, QObject* parent)
    : QObject(parent),
      m_preview(preview),
      m_pane(pane),
      m_clip(clip),
      m_messages(messages),
      m_updating(updating),
      m_seekFailed(std::move(seekFailed)) {
    // With a zero interval the timer fires once the events queued during handling have been
    // delivered, which is when the folder expects Settle to be called.
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &PreviewNavigation::SettleDrag);

    connect(m_pane.m_slider, &QSlider::valueChanged, this, &PreviewNavigation::SliderChanged);
    // Kept so that the destructor can remove the filter from the same slider.
    m_track = m_pane.m_slider;
    m_track->installEventFilter(this);
    connect(m_pane.m_steps.PreviousKeyFrame, &QToolButton::clicked, this, &PreviewNavigation::PreviousKeyFrameClicked);
    connect(m_pane.m_steps.NextFrame, &QToolButton::clicked, this, &PreviewNavigation::NextFrameClicked);
    connect(m_pane.m_steps.NextKeyFrame, &QToolButton::clicked, this, &PreviewNavigation::NextKeyFrameClicked);

    connect(m_clip.m_start.SetButton, &QPushButton::clicked, this, &PreviewNavigation::SetStartClicked);
    connect(m_clip.m_end.SetButton, &QPushButton::clicked, this, &PreviewNavigation::SetEndClicked);
    connect(m_clip.m_start.GotoButton, &QPushButton::clicked, this, &PreviewNavigation::GotoStartClicked);
    connect(m_clip.m_end.GotoButton, &QPushButton::clicked, this, &PreviewNavigation::GotoEndClicked);

    connect(m_pane.m_mode.Button, &QPushButton::clicked, this, &PreviewNavigation::ShowPreviewModeMenu);
    connect(m_pane.m_mode.Menu, &QMenu::triggered, this, &PreviewNavigation::PreviewModeChosen);
}

void PreviewNavigation::SliderChanged(int position) {
    // While the updating flag is raised, value changes are not followed at all.
    if (m_updating.IsRaised()) return;
    const PreviewState& state = m_preview.State();
    // PositionBusy stops a nested move while a frame is being shown for an earlier position. A
    // position equal to the last handled one needs no move.
    if (state.PositionBusy || !m_pane.m_slider->isEnabled() || position == state.LastTrackPosition) return;
    // False means the folder kept this position; SettleDrag handles the latest one kept.
    if (!m_folder.Arrive(position)) return;
    HandlePosition(position);
    m_settle.start();
}

void PreviewNavigation::SettleDrag() {
    const std::optional<int32_t> latest = m_folder.Settle();
    if (!latest) return;
    const PreviewState& state = m_preview.State();
    // The kept position is stale when the program has moved or closed the slider since.
    const bool stillWanted = !m_updating.IsRaised() && !state.PositionBusy && m_pane.m_slider->isEnabled() &&
                             *latest == m_pane.m_slider->value() && *latest != state.LastTrackPosition;
    if (stillWanted) HandlePosition(*latest);
    // A kept position leaves the folder busy, so the timer is started again; the next Settle
    // clears busy if nothing else arrived.
    m_settle.start();
}

void PreviewNavigation::HandlePosition(int position) {
    PreviewState& state = m_preview.State();
    {
        // Held while the frame is shown, so the thumb stays where the user put it.
        FlagScope busy(state.PositionBusy);
        // The time comes from the slider's own maximum and the source duration, so it follows
        // whatever range the slider was given.
        const int64_t time = PositionToTime(position, m_pane.m_slider->maximum(), state.SourceDuration);
        FrameNavigator* navigator = m_preview.Navigator();
        if (navigator && navigator->FollowSlider(position, state.LastTrackPosition, time, state.LastKeyTime))
            m_preview.ShowCurrentFrame();
    }
    // Recorded after the busy flag drops, and whether or not the move succeeded, so the next plan
    // measures its step from this position.
    state.LastTrackPosition = position;
}

bool PreviewNavigation::SliderKeyPressed(const QKeyEvent& event) {
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    // Right is taken only while the next key frame button is enabled. Shift+Right steps one frame,
    // plain Right steps a key frame.
    if (event.key() == Qt::Key_Right && m_pane.m_steps.NextKeyFrame->isEnabled()) {
        (shift ? m_pane.m_steps.NextFrame : m_pane.m_steps.NextKeyFrame)->click();
        return true;
    }
    if (event.key() == Qt::Key_Left && m_pane.m_steps.PreviousKeyFrame->isEnabled()) {
        // Shift+Left has no step of its own (there is no previous single frame button).
        if (!shift) m_pane.m_steps.PreviousKeyFrame->click();
        // Left is consumed even with Shift, so the slider's own Left step never runs while the
        // buttons are enabled.
        return true;
    }
    // Other keys, and arrows while the step buttons are disabled, go on to the slider itself.
    return false;
}

PreviewNavigation::~PreviewNavigation() {
    if (m_track) m_track->removeEventFilter(this);
}

bool PreviewNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (m_track && watched == m_track && event->type() == QEvent::KeyPress &&
        SliderKeyPressed(static_cast<const QKeyEvent&>(*event)))
        return true;
    return QObject::eventFilter(watched, event);
}

void PreviewNavigation::PreviousKeyFrameClicked() {
    if (FrameNavigator* navigator = m_preview.Navigator(); navigator && navigator->PreviousKeyFrame())
        m_preview.ShowCurrentFrame();
    m_preview.FocusTrackBar();
}

void PreviewNavigation::NextFrameClicked() {
    if (FrameNavigator* navigator = m_preview.Navigator(); navigator && navigator->NextFrame())
        m_preview.ShowCurrentFrame();
    m_preview.FocusTrackBar();
}

void PreviewNavigation::NextKeyFrameClicked() {
    if (FrameNavigator* navigator = m_preview.Navigator(); navigator && navigator->NextKeyFrame())
        m_preview.ShowCurrentFrame();
    m_preview.FocusTrackBar();
}

void PreviewNavigation::SetStartClicked() {
    const ClipMarks marks = SetStartMark(CurrentMarks(), CurrentMarkPlace());
    ShowMarks(marks);
    // A start between key frames is sought from the key frame before it; the
    // search walks the decoder back to the start frame afterwards.
    if (FrameNavigator* navigator = m_preview.Navigator())
        m_preview.State().ClipSeekFrom = navigator->FindClipSeekStart(marks.ClipFrom);
    m_preview.FocusTrackBar();
    // Emitted after the state holds the new marks, so listeners read the updated clip.
    emit m_preview.ClipChanged();
}

void PreviewNavigation::SetEndClicked() {
    // The end is the exact frame on show: no key-frame search.
    ShowMarks(SetEndMark(CurrentMarks(), CurrentMarkPlace()));
    m_preview.FocusTrackBar();
    emit m_preview.ClipChanged();
}

ClipMarks PreviewNavigation::CurrentMarks() const {
    const PreviewState& state = m_preview.State();
    const TrackBar& slider = *m_pane.m_slider;
    // The state's clip times together with the slider's current selection.
    return {state.ClipFrom, state.ClipSeekFrom, state.ClipTo, slider.SelStart(), slider.SelEnd()};
}

MarkPlace PreviewNavigation::CurrentMarkPlace() const {
    const PreviewState& state = m_preview.State();
    const TrackBar& slider = *m_pane.m_slider;
    // The slider's value and maximum, with the preview position and the source duration: the place
    // at which a mark is set.
    return {slider.value(), state.PreviewPosition, slider.maximum(), state.SourceDuration};
}

void PreviewNavigation::ShowMarks(const ClipMarks& marks) {
    PreviewState& state = m_preview.State();
    // The slider's selection and its copy in the state are written together, so the two stay
    // equal.
    m_pane.m_slider->SetSelection(marks.SelStart, marks.SelEnd);
    state.SavedSelStart = marks.SelStart;
    state.SavedSelEnd = marks.SelEnd;
    state.ClipFrom = marks.ClipFrom;
    state.ClipSeekFrom = marks.ClipSeekFrom;
    state.ClipTo = marks.ClipTo;
    // Both labels are rewritten from the state, including the end that SetStart leaves unchanged.
    m_clip.m_start.TimeLabel->setText(Text(state.ClipFrom));
    m_clip.m_end.TimeLabel->setText(Text(state.ClipTo));
}

void PreviewNavigation::GotoStartClicked() { GotoMark(true); }

void PreviewNavigation::GotoEndClicked() { GotoMark(false); }

void PreviewNavigation::GotoMark(bool start) {
    const QLabel* label = start ? m_clip.m_start.TimeLabel : m_clip.m_end.TimeLabel;
    // No time has been set for this end yet, so there is nothing to go to.
    if (label->text() == kNotAvailable) return;
    // The notice runs a modal loop: a click that reaches a jump button meanwhile
    // must not start a second walk and a second notice.
    if (m_jumping) return;
    FlagScope jumping(m_jumping);

    const PreviewState& state = m_preview.State();
    const int64_t time = start ? state.ClipFrom : state.ClipTo;
    FrameNavigator* navigator = m_preview.Navigator();
    // The walk does not report its own failure (showError is false); the handler below does that.
    // With no navigator, reached is false and the handler is still called.
    const bool reached = navigator && navigator->PositionAt(true, false, false, time);
    if (!reached && m_seekFailed) m_seekFailed();
    // Whatever was reached is shown, and the slider follows it.
    m_preview.ShowCurrentFrame();
    m_preview.FocusTrackBar();
}

void PreviewNavigation::ShowPreviewModeMenu() {
    QPushButton& button = *m_pane.m_mode.Button;
    // Pops up just below the button's lower-left corner.
    m_pane.m_mode.Menu->popup(button.mapToGlobal(QPoint(0, button.height())));
}

void PreviewNavigation::PreviewModeChosen(QAction* entry) {
    // Any entry other than the source-frame action selects the output look.
    const PreviewMode mode = entry == m_pane.m_mode.SourceFrame ? PreviewMode::SourceFrame : PreviewMode::OutputLook;
    // Choosing the mode already on show only returns focus to the track bar.
    if (mode != m_preview.Mode()) {
        m_preview.SetMode(mode);
        RelabelPreviewButton();
        m_preview.UpdatePreview();
    }
    m_preview.FocusTrackBar();
}

void PreviewNavigation::RelabelPreviewButton() {
    const QAction* mode =
        m_preview.Mode() == PreviewMode::SourceFrame ? m_pane.m_mode.SourceFrame : m_pane.m_mode.OutputLook;
    // The button reads as the catalogue's MS_Preview text, a dash, and the chosen entry's own
    // text.
    m_pane.m_mode.Button->setText(m_messages.Text("MS_Preview") + " - " + mode->text());
}

}  // namespace orbisk
