// Moving through the source on show: the slider, the three step buttons and
// the arrow keys; the clip marks with their jumps; the preview-mode menu. It
// moves the decoder through the preview's navigator and lets the preview show
// the frame reached. Runs on the UI thread; the decoder is called synchronously.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <functional>

#include "preview/ClipMarks.h"
#include "preview/PositionFolder.h"

class QAction;
class QKeyEvent;

namespace orbisk {

class ClipBar;
class MessageCatalogue;
class UpdatingFlag;
class PreviewPane;
class SourcePreview;

class PreviewNavigation : public QObject {
    Q_OBJECT
public:
    // `updating` is the window's updating flag; `seekFailed` shows the notice
    // that a clip jump could not reach its frame.
    PreviewNavigation(SourcePreview& preview, PreviewPane& pane, ClipBar& clip, const MessageCatalogue& messages,
                      UpdatingFlag& updating, std::function<void()> seekFailed, QObject* parent = nullptr);
    // Takes its event filter off the slider, which may outlive it.
    ~PreviewNavigation() override;

    // Every change of the slider position, by the user or by the program.
    void SliderChanged(int position);
    // True when the key was consumed.
    bool SliderKeyPressed(const QKeyEvent& event);

    void PreviousKeyFrameClicked();
    void NextFrameClicked();
    void NextKeyFrameClicked();

    void SetStartClicked();
    void SetEndClicked();
    void GotoStartClicked();
    void GotoEndClicked();

    void ShowPreviewModeMenu();
    void PreviewModeChosen(QAction* entry);
    // The preview-mode button's caption again from the catalogue and the chosen mode's entry
    // (after a language switch retitled both).
    void RelabelPreviewButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HandlePosition(int position);
    void SettleDrag();
    void GotoMark(bool start);
    // The clip as the slider and the fields hold it, and where a mark set now goes.
    ClipMarks CurrentMarks() const;
    MarkPlace CurrentMarkPlace() const;
    void ShowMarks(const ClipMarks& marks);

    SourcePreview& m_preview;
    PreviewPane& m_pane;
    ClipBar& m_clip;
    const MessageCatalogue& m_messages;
    UpdatingFlag& m_updating;
    std::function<void()> m_seekFailed;
    // A drag's positions that arrive while one is decoded are folded; the zero
    // timer fires once the events queued meanwhile have been delivered.
    PositionFolder m_folder;
    QTimer m_settle;
    bool m_jumping = false;
    // The slider whose keys are filtered, watched on its own: the pane that
    // holds it may be in its destructor when the slider's last events come.
    QPointer<QSlider> m_track;
};

}  // namespace orbisk
