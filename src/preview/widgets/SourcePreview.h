// The source preview's behaviour over its controls (PreviewPane, ClipBar):
// opening a source, which is also the usability probe, closing it, showing the
// decoder's current frame with its time and size, the slider's scale, enabling
// the preview and clip controls together, and the clip part of loading and
// storing a task. Runs on the UI thread; the decoder is called synchronously.
#pragma once

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

#include "engine/api/Decoder.h"
#include "output/PanelBinding.h"
#include "preview/PreviewState.h"
#include "source/SourceProbe.h"

namespace orbisk {

class ClipBar;
class FrameNavigator;
class MessageCatalogue;
class UpdatingFlag;
class PreviewPane;

// What the picture shows: the frame as the output will look (the design's
// choice) or as the source has it.
enum class PreviewMode { OutputLook, SourceFrame };

class SourcePreview : public QObject {
    Q_OBJECT
public:
    // `updating` is the window's updating flag, which this preview raises while
    // it sets many controls at once.
    SourcePreview(PreviewPane& pane, ClipBar& clip, const MessageCatalogue& messages, UpdatingFlag& updating,
                  QObject* parent = nullptr);
    ~SourcePreview() override;

    // The decoder of the window's encoder, once the libraries are loaded.
    void SetDecoder(IDecoder* decoder);
    IDecoder* Decoder() const { return m_decoder; }
    FrameNavigator* Navigator() const { return m_navigator.get(); }

    // Opens fileName (a text of ArgumentText.h, so any bytes of the name survive)
    // and classifies it; only a video source stays open, with its first frame on
    // show, the controls enabled and the slider scaled.
    SourceProbe OpenSource(const QString& fileName);
    void ClosePreview();
    void ShowCurrentFrame();
    void EnablePreviewControls(bool on);
    void SetupTrackScale();
    void FocusTrackBar();
    // Puts the frame on show into m_picture as the current mode draws it: at the
    // size the view shows it, converted once by the decoder, unless the output
    // look changes the frame (a size, a turn, a flip, a watermark) and so needs it
    // at the size it plays at.
    void UpdatePreview();
    PreviewMode Mode() const { return m_mode; }
    // The mode only; the caller relabels and redraws.
    void SetMode(PreviewMode mode) { m_mode = mode; }
    // Draws the output look of a frame; without one the source frame is shown.
    // keepsFrame says whether the look of a frame of a size leaves it as it is
    // (then the frame is copied only at the size shown); without it the look
    // always gets the frame at the size it plays at.
    void SetOutputLook(std::function<QImage(const QImage&)> outputLook,
                       std::function<bool(QSize)> keepsFrame = nullptr);
    // The status line again after a language switch: MS_Ready when it shows
    // no file, else the file's name, whatever the language's
    // section wrote into it.
    void RelabelStatusLine();

    // The clip box's rule: the clip controls follow its check; unless the window is updating,
    // ticking it selects the saved marks (the whole source the first time) and
    // unticking hides them.
    void ClipCheckClicked();

    // What a store takes from the preview.
    PreviewValues Values() const;
    // LoadTask's preview part for a stored task: clip state and slider, with
    // the updating flag raised; then (lowered) the labels, the clip box rule and
    // the frame at the task's position.
    void LoadTask(const TaskSettings& record);
    // LoadTask for a task never stored: only the clip box is unchecked.
    void LoadNewTask();

    PreviewState& State() { return m_state; }
    const PreviewState& State() const { return m_state; }
    // The frame on show as copied: at the size it plays at, or smaller, at the
    // size the view shows it (FrameIsWhole says which).
    const QImage& FrameBitmap() const { return m_frameBitmap; }
    bool FrameIsWhole() const { return m_frameWhole; }
    // The size the frame on show plays at (empty while none is on show).
    QSize FrameSize() const { return m_frameBitmap.isNull() ? QSize() : m_playSize; }

signals:
    // The clip of the shown task changed: its "Clip Time" text may differ.
    void ClipChanged();

private:
    void ShowFrameSize();
    // Whether the current mode needs the frame at the size it plays at.
    bool NeedsWholeFrame() const;
    // Copies the decoder's current frame into m_frameBitmap, whole or at the size shown.
    bool CopyFrame(bool whole);
    void ShowClipLabels();
    void SetReady();

    // The source whose name the status line shows, while it shows one (else "Ready").
    QString m_shownFile;
    bool m_statusShowsFile = false;
    PreviewMode m_mode = PreviewMode::OutputLook;
    PreviewPane& m_pane;
    ClipBar& m_clip;
    const MessageCatalogue& m_messages;
    UpdatingFlag& m_updating;
    IDecoder* m_decoder = nullptr;
    std::unique_ptr<FrameNavigator> m_navigator;
    std::function<QImage(const QImage&)> m_outputLook;
    std::function<bool(QSize)> m_lookKeepsFrame;
    PreviewState m_state;
    // The decoder's copy of the frame, kept between frames: its buffer is
    // reused instead of allocated and cleared for every step.
    Bitmap m_bitmap;
    QImage m_frameBitmap;
    bool m_frameWhole = false;
    // The size the source's pictures play at (the stream's, upright and stretched by
    // the sample aspect), which the size label shows while the look keeps the frame.
    QSize m_playSize;
    QSize m_labelSize;
};

}  // namespace orbisk
