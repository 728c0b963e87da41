// The source preview's behaviour over its controls (TPreviewPane, TClipBar):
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
#include "preview/SourceProbe.h"

namespace orbisk {

class TClipBar;
class TFrameNavigator;
class TMessageCatalogue;
class TPreviewPane;

class TSourcePreview : public QObject {
    Q_OBJECT
public:
    // `updating` is the window's Updating flag, which this preview raises while
    // it sets many controls at once.
    TSourcePreview(TPreviewPane& pane, TClipBar& clip, const TMessageCatalogue& messages, bool& updating,
                   QObject* parent = nullptr);
    ~TSourcePreview() override;

    // The decoder of the window's encoder, once the libraries are loaded.
    void SetDecoder(IDecoder* decoder);
    IDecoder* Decoder() const { return m_decoder; }
    TFrameNavigator* Navigator() const { return m_navigator.get(); }

    // Opens fileName (a text of ArgumentText.h, so any bytes of the name survive)
    // and classifies it; only a video source stays open, with its first frame on
    // show, the controls enabled and the slider scaled.
    TSourceProbe OpenSource(const QString& fileName);
    void ClosePreview();
    void ShowCurrentFrame();
    void EnablePreviewControls(bool on);
    void SetupTrackScale();
    void FocusTrackBar();
    // Puts the frame on show into ImagePrev as the current mode draws it.
    void UpdatePreview();
    // Draws the output look of a frame; without one the source frame is shown.
    void SetOutputLook(std::function<QImage(const QImage&)> outputLook);
    // The status line again after a language switch: MS_Ready when it shows
    // no file (its tag 0), else the file's name, whatever the language's
    // section wrote into it.
    void RelabelStatusLine();

    // The clip box's rule: the clip controls follow its check; unless Updating,
    // ticking it selects the saved marks (the whole source the first time) and
    // unticking hides them.
    void CheckBoxCutClick();

    // What a store takes from the preview.
    TPreviewValues Values() const;
    // LoadTask's preview part for a stored task: clip state and slider, with
    // Updating raised; then (Updating lowered) the labels, the clip box rule and
    // the frame at the task's position.
    void LoadTask(const TCusOutputOptions& record);
    // LoadTask for a task never stored: only the clip box is unchecked.
    void LoadNewTask();

    TPreviewState& State() { return m_state; }
    const TPreviewState& State() const { return m_state; }
    const QImage& FrameBitmap() const { return m_frameBitmap; }

signals:
    // The clip of the shown task changed: its "Clip Time" text may differ.
    void ClipChanged();

private:
    void ShowFrameSize();
    void ShowClipLabels();
    void SetReady();

    // The source whose name the status line shows (its tag 1).
    QString m_shownFile;
    TPreviewPane& m_pane;
    TClipBar& m_clip;
    const TMessageCatalogue& m_messages;
    bool& m_updating;
    IDecoder* m_decoder = nullptr;
    std::unique_ptr<TFrameNavigator> m_navigator;
    std::function<QImage(const QImage&)> m_outputLook;
    TPreviewState m_state;
    // The decoder's copy of the frame, kept between frames: its buffer is
    // reused instead of allocated and cleared for every step.
    TBitmap m_bitmap;
    QImage m_frameBitmap;
};

}  // namespace orbisk
