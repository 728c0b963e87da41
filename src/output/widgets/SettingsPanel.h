// PanelOutput: the output settings of the selected task. The format and its
// lists (filled from the format catalogue), the output folder, the video
// settings on the tabs "Normal", "Water Mark" and "Edit" of m_videoTabs
// inside m_videoPanel, and the audio settings in m_audioPanel. The panel keeps its
// controls' enabling rules; what a store or a load means is the binding's
// (PanelBinding) and the window's, which also owns the dialogs. Settings whose
// table row asks for a generated control get one on the "Edit" page, made,
// read and loaded from the row alone.
#pragma once

#include <QImage>
#include <QWidget>

#include "output/PanelBinding.h"
#include "output/SettingsTable.h"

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
    // `table` gives the generated controls (tests pass a table of their own); it
    // must outlive the panel.
    explicit SettingsPanel(QWidget* parent = nullptr, const std::vector<SettingRow>& table = SettingsTable());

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
    // rotation "0", the generated controls at their default; format, folder,
    // flip and the watermark's place stay.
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

    // The frame size list is part of the output look: its own visibility and
    // its panel's, not the screen's (its tab may be in the back, the window
    // not shown at all).
    bool FrameSizeShown() const;
    // The format lets the picture turn (the rotation list is enabled).
    bool RotationEnabled() const;

    static constexpr int kWidth = 388;
    static constexpr int kHeight = 501;
    static constexpr int kAudioTop = 312;  // m_audioPanel below the video settings

signals:
    // The user picked another format.
    void FormatChanged();
    // A setting the output look depends on changed.
    void OutputLookChanged();
    // The "..." of the output folder / of the watermark picture: the window
    // owns the dialogs.
    void ChooseFolderClicked();
    void ChooseWatermarkClicked();

private:
    void BuildVideoPanel();
    void BuildAudioPanel();
    void BuildGeneratedControls(QWidget* page, int top, const std::vector<SettingRow>& table);
    std::string GeneratedText(const SettingRow& row, const QWidget* control) const;
    void ShowGeneratedText(const SettingRow& row, QWidget* control, const std::string& value);
    void WatermarkCheckClicked();
    void PositionChanged();
    QList<QComboBox*> AutoLists() const;

    QImage m_watermarkImage;

    // Others reach these by objectName only (docs/control-names.md).
    QLabel* m_outputLabel = nullptr;
    QComboBox* m_formatCombo = nullptr;
    ButtonEdit* m_folderEdit = nullptr;
    QWidget* m_videoPanel = nullptr;
    QLabel* m_videoLabel = nullptr;
    QTabWidget* m_videoTabs = nullptr;
    QComboBox* m_videoEncoderCombo = nullptr;
    QComboBox* m_frameSizeCombo = nullptr;
    RadioGroup* m_sizeModeGroup = nullptr;
    QComboBox* m_videoBitRateCombo = nullptr;
    QComboBox* m_frameRateCombo = nullptr;
    QComboBox* m_aspectRatioCombo = nullptr;
    QCheckBox* m_watermarkCheck = nullptr;
    ButtonEdit* m_watermarkEdit = nullptr;
    QComboBox* m_positionCombo = nullptr;
    QSpinBox* m_marginXSpin = nullptr;
    QSpinBox* m_marginYSpin = nullptr;
    QDoubleSpinBox* m_watermarkScaleSpin = nullptr;
    QComboBox* m_flipCombo = nullptr;
    QComboBox* m_rotateCombo = nullptr;
    QWidget* m_audioPanel = nullptr;
    QLabel* m_audioLabel = nullptr;
    QComboBox* m_audioEncoderCombo = nullptr;
    QComboBox* m_audioBitRateCombo = nullptr;
    QComboBox* m_sampleRateCombo = nullptr;
    QComboBox* m_channelsCombo = nullptr;

    // The controls made from table rows, in the table's order.
    struct GeneratedControl {
        const SettingRow* Row = nullptr;
        QWidget* Control = nullptr;
    };
    std::vector<GeneratedControl> m_generated;
};

}  // namespace orbisk
