// PanelOutput: the output settings of the selected task. The format and its
// lists (filled from the format catalogue), the output folder, the video
// settings on the tabs "Normal", "Water Mark" and "Edit" of PageControlVideo
// inside PanelVideo, and the audio settings in PanelAudio. The panel keeps its
// controls' enabling rules; what a store or a load means is the binding's
// (PanelBinding) and the window's, which also owns the dialogs.
#pragma once

#include <QImage>
#include <QWidget>

#include "output/PanelBinding.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace orbisk {

class ButtonEdit;
class RadioGroup;

class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);

    // Start-up fill: the 19 formats with the default one selected and its lists,
    // then the four lists that are the same for every format. Item 0 of every
    // optional list is autoText.
    void InitFormatLists(const QString& autoText);
    // The parts of a format change that are the panel's: refill the five
    // format-dependent lists keeping the choices they still offer, show or hide
    // the video settings, allow or forbid rotation (resetting it quietly).
    void ApplyFormat();
    // The format row selected and its extension and key.
    int FormatIndex() const;
    QString FormatText() const;
    std::string FormatExtension() const;
    std::string FormatKey() const;

    PanelValues Values() const;
    // A stored task's settings into the panel (format, lists, watermark, edit);
    // the caller holds its updating flag meanwhile.
    void LoadTask(const TaskSettings& record);
    // Item 0 in the nine setting lists and the size rule, watermark off,
    // rotation "0"; format, folder, flip and the watermark's place stay.
    void ResetPanel();

    // The folder box takes `folder` only when it names an existing folder.
    void SetOutputFolderIfExists(const QString& folder);
    QString OutputFolder() const;
    void SetOutputFolder(const QString& folder);

    // Loads the watermark picture with Qt's image readers; on success the box
    // shows the file, else box and picture are emptied. True when loaded.
    bool LoadWatermarkFile(const QString& fileName);
    const QImage& WatermarkImage() const { return m_watermarkImage; }

    // Relabels item 0 of the nine setting lists, keeping each selection.
    void RelabelAutoItems(const QString& autoText);

    QLabel* LabelOutput = nullptr;
    QComboBox* ComboBoxFormat = nullptr;
    ButtonEdit* EditPath = nullptr;
    QWidget* PanelVideo = nullptr;
    QLabel* LabelVideo = nullptr;
    QTabWidget* PageControlVideo = nullptr;
    QComboBox* ComboBoxEncoder = nullptr;
    QComboBox* ComboBoxFrameSize = nullptr;
    RadioGroup* RadioGroupSize = nullptr;
    QComboBox* ComboBoxVideoBitRate = nullptr;
    QComboBox* ComboBoxFrameRate = nullptr;
    QComboBox* ComboBoxAspectRatio = nullptr;
    QCheckBox* CheckBoxWatermark = nullptr;
    ButtonEdit* EditPathWatermark = nullptr;
    QComboBox* ComboBoxPostion = nullptr;
    QSpinBox* SpinEditX = nullptr;
    QSpinBox* SpinEditY = nullptr;
    QDoubleSpinBox* SpinSizeScale = nullptr;
    QComboBox* ComboBoxFlip = nullptr;
    QComboBox* ComboBoxRotate = nullptr;
    QWidget* PanelAudio = nullptr;
    QLabel* LabelAudio = nullptr;
    QComboBox* ComboBoxAudioEncoder = nullptr;
    QComboBox* ComboBoxAudioBitRate = nullptr;
    QComboBox* ComboBoxAudioSR = nullptr;
    QComboBox* ComboBoxAudioChannel = nullptr;

    static constexpr int kWidth = 388;
    static constexpr int kHeight = 501;
    static constexpr int kAudioTop = 312;  // PanelAudio below the video settings

signals:
    // The user picked another format.
    void FormatChanged();
    // A setting the output look depends on changed.
    void OutputLookChanged();
    void EditPathButtonClicked();
    void EditPathWatermarkButtonClicked();

private:
    void BuildVideoPanel();
    void BuildAudioPanel();
    void CheckBoxWatermarkClick();
    void ComboBoxPostionChange();
    QList<QComboBox*> AutoLists() const;

    QImage m_watermarkImage;
};

}  // namespace orbisk
