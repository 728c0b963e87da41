/*
 * Drives the preview pane and clip bar from the decoder. OpenSource closes any previous source,
 * probes the new one and, only for a video, enables the controls, shows the first frame and scales
 * the slider. ShowCurrentFrame reads the decoder's current time into the PreviewState and moves
 * the slider to match. CopyFrame then fetches the picture either at the size the view shows it or
 * at the size it plays at, and UpdatePreview hands it, through the output look when one applies,
 * to the image view and the size label. The shared updating flag marks program-made changes,
 * during which ClipCheckClicked only follows the box.
 */
#include "preview/widgets/SourcePreview.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <utility>

#include "base/ArgumentText.h"
#include "base/FilePath.h"
#include "base/FlagScope.h"
#include "base/MediaTime.h"
#include "i18n/MessageCatalogue.h"
#include "preview/ClipMarks.h"
#include "preview/FrameNavigator.h"
#include "preview/widgets/ClipBar.h"
#include "preview/widgets/ImageView.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/TrackBar.h"
#include "source/SliderScale.h"

namespace orbisk {

namespace {

QString Text(int64_t time) { return QString::fromStdString(TimeText(time)); }

// The frame in the format the screen and the output look draw fastest, as the
// decoder converted it: the image's own copy (the bitmap is reused frame after
// frame), after which neither the paint nor the look converts the picture again.
QImage ImageOf(const Bitmap& bitmap) {
    // A bitmap without positive dimensions yields a null image. copy() detaches the image from
    // m_bitmap's buffer, which the next CopyFrameToScreen overwrites.
    if (bitmap.Width <= 0 || bitmap.Height <= 0) return {};
    return QImage(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, bitmap.Stride, QImage::Format_RGB32).copy();
}

}  // namespace

SourcePreview::SourcePreview(PreviewPane& pane, ClipBar& clip, const MessageCatalogue& messages, UpdatingFlag& updating,
                             QObject* parent)
    : QObject(parent), m_pane(pane), m_clip(clip), m_messages(messages), m_updating(updating) {
    connect(m_clip.m_clipCheck, &QCheckBox::clicked, this, &SourcePreview::ClipCheckClicked);
    // A click on the picture hands focus to the slider, so the arrow keys step at once.
    connect(m_pane.m_picture, &ImageView::Clicked, this, &SourcePreview::FocusTrackBar);
}

SourcePreview::~SourcePreview() = default;

void SourcePreview::SetDecoder(IDecoder* decoder) {
    // Setting the same decoder again keeps the navigator; a different one replaces it, and null
    // drops it.
    if (decoder == m_decoder) return;
    m_decoder = decoder;
    m_navigator = decoder ? std::make_unique<FrameNavigator>(*decoder) : nullptr;
}

void SourcePreview::SetOutputLook(std::function<QImage(const QImage&)> outputLook,
                                  std::function<bool(QSize)> keepsFrame) {
    m_outputLook = std::move(outputLook);
    m_lookKeepsFrame = std::move(keepsFrame);
}

SourceProbe SourcePreview::OpenSource(const QString& fileName) {
    // Closing first means a failed or non-video probe leaves the controls disabled and the status
    // line at Ready.
    ClosePreview();
    if (!m_decoder) return {};
    SourceProbe probe = ProbeSource(*m_decoder, EncodeArgument(fileName));
    if (probe.Outcome != ProbeVideo) return probe;

    m_state.TakeProbe(probe);
    const VideoStreamInfo video = m_decoder->GetVideoStreamInfo(-1);
    // An unusable stream size leaves m_playSize empty; CopyFrame then takes the size from the
    // first whole copy.
    m_playSize = video.Width > 0 && video.Height > 0 ? QSize(video.Width, video.Height) : QSize();
    EnablePreviewControls(true);
    if (probe.FirstFrameDecoded) ShowCurrentFrame();
    // ShowCurrentFrame places the slider against its old maximum; SetupTrackScale then rescales it
    // while disabled, so that move is not taken as a seek.
    SetupTrackScale();
    m_shownFile = PathToQString(EncodeArgument(fileName));
    m_pane.m_statusLabel->setText(m_shownFile);
    m_statusShowsFile = true;
    FocusTrackBar();
    return probe;
}

void SourcePreview::ClosePreview() {
    if (m_decoder) m_decoder->CloseFile();
    m_frameBitmap = QImage();
    m_frameWhole = false;
    m_playSize = QSize();
    m_labelSize = QSize();
    m_pane.m_picture->ClearPicture();
    m_pane.m_pictureFrame->hide();
    m_state.ResetOnClose();
    EnablePreviewControls(false);
    m_pane.m_timeLabel->setText(Text(0));
}

void SourcePreview::ShowCurrentFrame() {
    if (m_decoder && m_decoder->FramePTS() != kNoTime) {
        m_state.PreviewPosition = m_decoder->FramePTS();
        // FirstFrameTime is taken once, from the first frame shown after a reset.
        if (m_state.FirstFrameTime == kUnknownFirstFrame) m_state.FirstFrameTime = m_state.PreviewPosition;
        m_pane.m_timeLabel->setText(Text(m_state.PreviewPosition));

        // The position is set only while PositionBusy is clear, and FlagScope holds it set for
        // this block, so a re-entry from the slider's change does not move it again. An empty
        // result from TimeToPosition leaves the slider where it is.
        if (!m_state.PositionBusy && m_state.SourceDuration > 0) {
            FlagScope busy(m_state.PositionBusy);
            const std::optional<int32_t> position =
                TimeToPosition(m_state.PreviewPosition, m_pane.m_slider->maximum(), m_state.SourceDuration);
            if (position) {
                m_pane.m_slider->setValue(*position);
                // The next slider move, a key's above all, starts from the frame on
                // show, however the program got there (step buttons, jumps, marks).
                m_state.LastTrackPosition = *position;
            }
        }

        // When the copy fails, the picture already on show stays.
        if (CopyFrame(NeedsWholeFrame())) {
            m_pane.m_pictureFrame->show();
            UpdatePreview();
        }
    }
    // The size label is refreshed even when the decoder holds no frame.
    ShowFrameSize();
}

bool SourcePreview::NeedsWholeFrame() const {
    if (m_mode == PreviewMode::SourceFrame || !m_outputLook) return false;
    // A look exists here. The whole frame is needed unless keepsFrame is given, the play size is
    // known, and keepsFrame says a frame of that size is left unchanged.
    return !m_lookKeepsFrame || !m_playSize.isValid() || !m_lookKeepsFrame(m_playSize);
}

bool SourcePreview::CopyFrame(bool whole) {
    // Without the size it plays at, the size shown is unknown: the whole frame then.
    const ImageView& view = *m_pane.m_picture;
    // Empty when the whole frame was asked for or the play size is unknown; otherwise it is the
    // view's pixel size for the play size.
    const QSize pixels = whole || !m_playSize.isValid() ? QSize() : view.ShownPixels(m_playSize);
    // Example: play size 1920x1080 shown at 436x245 pixels gives a partial copy of 436x245; if
    // ShownPixels returned 1920x1080, the copy would be whole.
    whole = !pixels.isValid() || pixels == m_playSize;
    // On failure, m_frameBitmap, m_playSize and m_frameWhole keep their earlier values.
    if (!m_decoder->CopyFrameToScreen(m_bitmap, whole ? 0 : pixels.width(), whole ? 0 : pixels.height())) return false;
    m_frameBitmap = ImageOf(m_bitmap);
    // The play size is learned from the first copy, or corrected when a whole copy disagrees with
    // it.
    if (!m_playSize.isValid() || (whole && m_frameBitmap.size() != m_playSize)) m_playSize = m_frameBitmap.size();
    m_frameWhole = m_frameBitmap.size() == m_playSize;
    // On a screen of a higher pixel ratio the copy has more pixels than the view's
    // size in points: it is drawn at that ratio, one pixel to one.
    const QSize shown = view.ShownSize(m_playSize);
    // Example: a copy 872 pixels wide shown 436 points wide gets ratio 2.
    if (!m_frameWhole && !m_frameBitmap.isNull() && shown.width() > 0)
        m_frameBitmap.setDevicePixelRatio(static_cast<qreal>(m_frameBitmap.width()) / shown.width());
    return true;
}

void SourcePreview::UpdatePreview() {
    // Nothing is on show yet, or the source was closed.
    if (m_pane.m_pictureFrame->isHidden()) return;
    const bool whole = NeedsWholeFrame();
    // The frame is copied again only if the decoder still sits on the time on show.
    if (whole != m_frameWhole) {
        // The mode or the look changed what the frame on show is needed for: the
        // decoder still holds it (every move of the decoder shows its frame).
        const bool held = m_decoder && m_decoder->FramePTS() != kNoTime &&
                          m_decoder->FramePTS() == m_state.PreviewPosition && CopyFrame(whole);
        // A frame the decoder lost (a failed seek clears it) is stretched back to
        // the size it plays at, so the look places what it draws where it belongs.
        if (!held && whole) {
            // Once stretched to the play size, the picture has pixel ratio 1 again.
            m_frameBitmap = m_frameBitmap.scaled(m_playSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_frameBitmap.setDevicePixelRatio(1);
            m_frameWhole = true;
        }
    }
    if (!whole) {
        m_pane.m_picture->SetPicture(m_frameBitmap);
        m_labelSize = m_playSize;
    } else if (m_mode == PreviewMode::SourceFrame || !m_outputLook) {
        m_pane.m_picture->SetPicture(m_frameBitmap);
        m_labelSize = m_frameBitmap.size();
    } else {
        // The label takes the look's output size, so a look that turns a 1920x1080 frame shows
        // 1080x1920.
        m_pane.m_picture->SetPicture(m_outputLook(m_frameBitmap));
        m_labelSize = m_pane.m_picture->Picture().size();
    }
    ShowFrameSize();
}

void SourcePreview::ShowFrameSize() {
    // An empty size, as after a close, leaves the label as it is, for example "N/A".
    if (m_labelSize.isEmpty()) return;
    m_pane.m_sizeLabel->setText(QString("%1x%2").arg(m_labelSize.width()).arg(m_labelSize.height()));
}

void SourcePreview::EnablePreviewControls(bool on) {
    // Raised for this scope, so the clip box's handler and other listeners see these changes as
    // the program's.
    const FlagScope updating = m_updating.Raise();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_pane.m_slider, m_pane.m_steps.PreviousKeyFrame, m_pane.m_steps.NextFrame,
                                         m_pane.m_steps.NextKeyFrame, m_pane.m_timeLabel, m_clip.m_clipCheck})
        control->setEnabled(on);

    // The marks are enabled only when the controls are on and the clip box is ticked.
    const bool clipControls = on && m_clip.m_clipCheck->isChecked();
    m_clip.EnableMarks(clipControls);
    if (on) return;

    // Disabling also resets what the controls show: slider at 0 with no selection, clip and size
    // labels "N/A", status line Ready.
    m_pane.m_slider->setValue(0);
    m_pane.m_slider->SetSelection(0, 0);
    m_clip.m_start.TimeLabel->setText("N/A");
    m_clip.m_end.TimeLabel->setText("N/A");
    m_pane.m_sizeLabel->setText("N/A");
    SetReady();
}

void SourcePreview::RelabelStatusLine() {
    m_pane.m_statusLabel->setText(m_statusShowsFile ? m_shownFile : m_messages.Text("MS_Ready"));
}

void SourcePreview::SetReady() {
    m_pane.m_statusLabel->setText(m_messages.Text("MS_Ready"));
    m_statusShowsFile = false;
}

void SourcePreview::SetupTrackScale() {
    TrackBar& slider = *m_pane.m_slider;
    // The slider's enabled state is restored afterwards.
    const bool wasEnabled = slider.isEnabled();
    // The slider's change handler ignores a disabled slider, so rescaling moves no frame.
    slider.setEnabled(false);
    // Maximum, page step and position come from RescaleTrack given the step count, current maximum
    // and value. LastTrackPosition follows, so the next key move starts from the rescaled
    // position.
    const TrackScale scale = RescaleTrack(m_state.StepCount, slider.maximum(), slider.value());
    slider.setMaximum(scale.maximum);
    slider.setPageStep(scale.pageSize);
    slider.setValue(scale.position);
    m_state.LastTrackPosition = scale.position;
    slider.setEnabled(wasEnabled);
}

void SourcePreview::FocusTrackBar() {
    TrackBar& slider = *m_pane.m_slider;
    if (slider.isEnabled() && slider.isVisible()) slider.setFocus();
}

void SourcePreview::ClipCheckClicked() {
    const bool checked = m_clip.m_clipCheck->isChecked();
    m_clip.EnableMarks(checked);
    // While the flag is raised, only the marks follow the box: no selection change, focus or
    // ClipChanged.
    if (m_updating.IsRaised()) return;

    TrackBar& slider = *m_pane.m_slider;
    if (checked) {
        // The first tick sets up a clip over the whole source; later ticks reuse the saved marks.
        if (m_state.ClipFrom == kNoClipStart) {
            // The whole source; one of unknown duration gets no end before its start.
            const ClipMarks whole = WholeSourceClip(m_state.SourceDuration, slider.maximum());
            m_state.ClipFrom = whole.ClipFrom;
            m_state.ClipTo = whole.ClipTo;
            m_state.SavedSelStart = whole.SelStart;
            m_state.SavedSelEnd = whole.SelEnd;
            m_clip.m_start.TimeLabel->setText(Text(0));
            m_clip.m_end.TimeLabel->setText(Text(m_state.ClipTo));
        }
        slider.SetSelection(m_state.SavedSelStart, m_state.SavedSelEnd);
    } else {
        // Unticking clears only the drawn selection; the clip times and saved selection stay for
        // the next tick.
        slider.SetSelection(0, 0);
    }
    FocusTrackBar();
    emit ClipChanged();
}

PreviewValues SourcePreview::Values() const {
    PreviewValues values;
    values.Slider = m_pane.m_slider->State();
    values.PreviewPosition = m_state.PreviewPosition;
    values.ClipFrom = m_state.ClipFrom;
    values.ClipSeekFrom = m_state.ClipSeekFrom;
    values.ClipTo = m_state.ClipTo;
    values.FirstFrameTime = m_state.FirstFrameTime;
    // The clip box's enabled and checked states are stored as the cut flags; the frame size is
    // empty while no frame is on show.
    values.CutEnabled = m_clip.m_clipCheck->isEnabled();
    values.CutChecked = m_clip.m_clipCheck->isChecked();
    const QSize frame = FrameSize();
    values.FrameWidth = frame.width();
    values.FrameHeight = frame.height();
    return values;
}

void SourcePreview::LoadNewTask() {
    const FlagScope updating = m_updating.Raise();
    m_clip.m_clipCheck->setChecked(false);
    // The flag is still raised here, so ClipCheckClicked only disables the marks and emits
    // nothing.
    ClipCheckClicked();  // with the updating flag raised: only the clip controls follow the box
}

void SourcePreview::LoadTask(const TaskSettings& record) {
    {
        // The block lowers the flag before ClipCheckClicked, which then applies the saved
        // selection and emits ClipChanged.
        const FlagScope updating = m_updating.Raise();
        m_state.ClipFrom = record.ClipStart;
        m_state.ClipSeekFrom = record.ClipSeekStart;
        m_state.ClipTo = record.ClipEnd;
        m_state.PreviewPosition = record.PreviewPos;
        m_state.SavedSelStart = record.Slider.SelStart;
        m_state.SavedSelEnd = record.Slider.SelEnd;

        m_clip.m_clipCheck->setEnabled(record.CutEnabled);
        // A disabled clip box is never left checked.
        m_clip.m_clipCheck->setChecked(record.CutEnabled && record.CutChecked);
        m_pane.m_slider->Restore(record.Slider);
    }

    m_pane.m_timeLabel->setText(Text(m_state.PreviewPosition));
    ClipCheckClicked();
    ShowClipLabels();
    // ShowCurrentFrame then reads the time the decoder actually reached, which replaces
    // PreviewPosition; without a navigator, the decoder's current frame is shown.
    if (m_navigator) m_navigator->PositionAt(true, false, false, m_state.PreviewPosition);
    ShowCurrentFrame();
}

void SourcePreview::ShowClipLabels() {
    // The clip labels show times only while the clip box is ticked; otherwise "N/A".
    if (m_clip.m_clipCheck->isChecked()) {
        m_clip.m_start.TimeLabel->setText(Text(m_state.ClipFrom));
        m_clip.m_end.TimeLabel->setText(Text(m_state.ClipTo));
    } else {
        m_clip.m_start.TimeLabel->setText("N/A");
        m_clip.m_end.TimeLabel->setText("N/A");
    }
    emit ClipChanged();
}

}  // namespace orbisk
