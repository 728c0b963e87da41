/*
 * Builds the output settings panel at fixed pixel positions: format and folder at the top, a video
 * panel with Normal, Water Mark and Edit tabs, and an audio panel below it. Rows of the settings
 * table marked Generated get controls on the Edit page, filled by ShowGeneratedText and read back
 * by GeneratedText as the text the row's Write takes. InitFormatLists fills the lists, and
 * ApplyFormat refills the format-dependent ones while keeping earlier choices. Values collects
 * everything into PanelValues; LoadTask and ResetPanel write it back with signals blocked, so
 * loading a task emits neither FormatChanged nor OutputLookChanged.
 */
#include "output/widgets/SettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <algorithm>

#include "base/NumberText.h"
#include "output/FormatCatalogue.h"
#include "output/SettingsTable.h"
#include "output/Watermark.h"
#include "output/widgets/ButtonEdit.h"
#include "output/widgets/RadioGroup.h"

namespace orbisk {

namespace {

// Height of every one-line control; rows on a page sit 30 pixels apart on the Normal tab and 32
// apart for generated controls.
constexpr int kRowHeight = 24;

// The label is a child of parent, which owns it; text is taken as UTF-8 so the table's names can
// carry any character.
QLabel* Caption(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QLabel* Heading(QWidget* parent, const char* name, const char* text, QRect geometry) {
    QLabel* label = Caption(parent, name, text, geometry);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Lists longer than 16 items scroll in their popup; the format list raises this to 19.
QComboBox* List(QWidget* parent, const char* name, QRect geometry) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(geometry);
    combo->setMaxVisibleItems(16);
    return combo;
}

// A caption and its list on one row: the caption `captionWidth` wide at x, the
// list `listWidth` wide right after it.
QComboBox* CaptionedList(QWidget* parent, const char* captionName, const char* caption, const char* listName, int x,
                         int y, int captionWidth, int listWidth) {
    Caption(parent, captionName, caption, QRect(x, y, captionWidth, kRowHeight));
    return List(parent, listName, QRect(x + captionWidth, y, listWidth, kRowHeight));
}

// Blocking keeps clear() and the refill from sending currentIndexChanged and so FormatChanged or
// OutputLookChanged; selected -1 leaves nothing selected.
void SetItems(QComboBox* combo, const std::vector<std::string>& items, int selected) {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(selected);
}

void SetItems(QComboBox* combo, const SettingList& list) { SetItems(combo, list.Items, list.Selected); }

std::vector<std::string> ItemTexts(const QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
}

// With no selection this is index -1 and empty text.
ListChoice Choice(const QComboBox* combo) { return {combo->currentIndex(), combo->currentText().toStdString()}; }

// Selects the item whose text is `text`, else `fallback` (-1: no selection).
void SelectText(QComboBox* combo, const std::string& text, int fallback) {
    // MatchingItem picks among the list's current texts; the blocker keeps this selection made
    // from code out of the panel's signals.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(MatchingItem(ItemTexts(combo), text, fallback));
}

void SelectIndex(QComboBox* combo, int index) {
    const QSignalBlocker blocker(combo);
    // An index past the end clears the selection instead, e.g. index 9 on the four-item rotate
    // list gives -1.
    combo->setCurrentIndex(index < combo->count() ? index : -1);
}

// Auto goes first, so item 0 of every list built here is Auto, which ResetPanel and
// RelabelAutoItems depend on.
std::vector<std::string> WithAuto(const std::string& autoText, const std::vector<std::string>& values) {
    std::vector<std::string> items{autoText};
    items.insert(items.end(), values.begin(), values.end());
    return items;
}

}  // namespace

// table's rows are kept by pointer in m_generated, so the table must outlive the panel.
SettingsPanel::SettingsPanel(QWidget* parent, const std::vector<SettingRow>& table) : QWidget(parent) {
    setObjectName("PanelOutput");
    // Fixed because every child is placed at absolute pixel positions rather than in layouts.
    setFixedSize(kWidth, kHeight);

    m_outputLabel = Heading(this, "LabelOutput", "Output Settings", QRect(0, 0, kWidth, 22));
    Caption(this, "LabelFormat", "Output Format:", QRect(0, 28, 90, kRowHeight));
    m_formatCombo = List(this, "ComboBoxFormat", QRect(92, 28, kWidth - 92, kRowHeight));
    m_formatCombo->setMaxVisibleItems(19);
    Caption(this, "LabelPath", "Output Folder:", QRect(0, 58, 90, kRowHeight));
    m_folderEdit = new ButtonEdit("EditPath", style()->standardIcon(QStyle::SP_DirOpenIcon), this);
    m_folderEdit->setGeometry(92, 58, kWidth - 92, kRowHeight);
    m_folderEdit->setText("/");

    // The Edit page is found by its object name, so BuildVideoPanel must run first; generated rows
    // start at y 74, below Flip at 10 and Rotate at 42.
    BuildVideoPanel();
    BuildAudioPanel();
    BuildGeneratedControls(m_videoTabs->findChild<QWidget*>("TabSheetEdit"), 74, table);

    // The index is dropped; receivers read FormatIndex or FormatText themselves.
    connect(m_formatCombo, &QComboBox::currentIndexChanged, this, [this] { emit FormatChanged(); });
    connect(m_folderEdit, &ButtonEdit::ButtonClicked, this, &SettingsPanel::ChooseFolderClicked);
    connect(m_watermarkEdit, &ButtonEdit::ButtonClicked, this, &SettingsPanel::ChooseWatermarkClicked);
    connect(m_frameSizeCombo, &QComboBox::currentIndexChanged, this, &SettingsPanel::OutputLookChanged);
    connect(m_sizeModeGroup, &RadioGroup::Clicked, this, &SettingsPanel::OutputLookChanged);
    connect(m_marginXSpin, &QSpinBox::valueChanged, this, &SettingsPanel::OutputLookChanged);
    connect(m_marginYSpin, &QSpinBox::valueChanged, this, &SettingsPanel::OutputLookChanged);
    connect(m_watermarkScaleSpin, &QDoubleSpinBox::valueChanged, this, &SettingsPanel::OutputLookChanged);
    connect(m_flipCombo, &QComboBox::currentIndexChanged, this, &SettingsPanel::OutputLookChanged);
    // Margin spins are enabled or disabled for the new position before the look signal, so
    // receivers see the updated state.
    connect(m_positionCombo, &QComboBox::currentIndexChanged, this, [this] {
        PositionChanged();
        emit OutputLookChanged();
    });
    // Tied to clicked, not toggled, so setChecked from code does not run it; LoadTask and
    // ResetPanel call WatermarkCheckClicked themselves after setting the box.
    connect(m_watermarkCheck, &QCheckBox::clicked, this, [this] {
        WatermarkCheckClicked();
        emit OutputLookChanged();
    });
    // A disabled rotation list, which ApplyFormat holds at 0, does not report changes.
    connect(m_rotateCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (m_rotateCombo->isEnabled()) emit OutputLookChanged();
    });
    // The box starts unchecked, so this disables all five watermark controls at start.
    WatermarkCheckClicked();
}

void SettingsPanel::BuildVideoPanel() {
    // The video panel sits at y 90; ApplyFormat hides it for audio-only formats and moves the
    // audio panel up into its place.
    m_videoPanel = new QWidget(this);
    m_videoPanel->setObjectName("PanelVideo");
    m_videoPanel->setGeometry(0, 90, kWidth, 216);
    m_videoLabel = Heading(m_videoPanel, "LabelVideo", "Video", QRect(0, 0, kWidth, 20));
    m_videoTabs = new QTabWidget(m_videoPanel);
    m_videoTabs->setObjectName("PageControlVideo");
    m_videoTabs->setGeometry(0, 22, kWidth, 194);

    // "Normal": two columns of lists, the size rule below them.
    auto* normal = new QWidget;
    normal->setObjectName("TabSheetNormal");
    // addTab reparents the page to the tab widget, which then owns it.
    m_videoTabs->addTab(normal, "Normal");
    const int col2 = 196;
    m_videoEncoderCombo = CaptionedList(normal, "LabelEncoder", "Encoder:", "ComboBoxEncoder", 8, 8, 76, 100);
    m_videoBitRateCombo =
        CaptionedList(normal, "LabelVideoBitRate", "Bit Rate:", "ComboBoxVideoBitRate", col2, 8, 78, 100);
    m_frameSizeCombo = CaptionedList(normal, "LabelFrameSize", "Frame Size:", "ComboBoxFrameSize", 8, 38, 76, 100);
    m_frameRateCombo = CaptionedList(normal, "LabelFrameRate", "Frame Rate:", "ComboBoxFrameRate", col2, 38, 78, 100);
    m_aspectRatioCombo = CaptionedList(normal, "LabelAspectRatio", "Aspect:", "ComboBoxAspectRatio", 8, 68, 76, 100);
    m_sizeModeGroup = new RadioGroup("RadioGroupSize", "Size Mode", {"Stretch", "Cut", "Fit"}, normal);
    m_sizeModeGroup->setGeometry(8, 100, kWidth - 24, 60);
    // Item order is the index order SizeRuleFromIndex reads in Values, so Stretch is 0, Cut 1, Fit
    // 2.
    m_sizeModeGroup->SetItemIndex(0);

    // "Water Mark": the picture, its place, margins and scale.
    auto* watermark = new QWidget;
    watermark->setObjectName("TabSheetWaterMark");
    m_videoTabs->addTab(watermark, "Water Mark");
    m_watermarkCheck = new QCheckBox("Active", watermark);
    m_watermarkCheck->setObjectName("CheckBoxWatermark");
    m_watermarkCheck->setGeometry(8, 8, 200, kRowHeight);
    Caption(watermark, "LabelWatermarkFile", "Image:", QRect(8, 38, 64, kRowHeight));
    m_watermarkEdit =
        new ButtonEdit("EditPathWatermark", style()->standardIcon(QStyle::SP_DialogOpenButton), watermark);
    m_watermarkEdit->setGeometry(72, 38, kWidth - 88, kRowHeight);
    m_watermarkEdit->setReadOnly(true);
    m_positionCombo = CaptionedList(watermark, "LabelPostion", "Position:", "ComboBoxPostion", 8, 70, 64, 140);
    // The order must stay: WatermarkPosition takes index / 3 as the column and index % 3 as the
    // row, so 8 (Right - Bottom) gives column 2 and row 2.
    m_positionCombo->addItems({"Left - Top", "Left - Center", "Left - Bottom", "Center - Top", "Center - Center",
                               "Center - Bottom", "Right - Top", "Right - Center", "Right - Bottom"});
    // Starts at Right - Bottom.
    m_positionCombo->setCurrentIndex(8);
    Caption(watermark, "LabelMarginX", "Margin X:", QRect(8, 102, 64, kRowHeight));
    m_marginXSpin = new QSpinBox(watermark);
    m_marginXSpin->setObjectName("SpinEditX");
    m_marginXSpin->setGeometry(72, 102, 80, kRowHeight);
    Caption(watermark, "LabelMarginY", "Margin Y:", QRect(col2, 102, 66, kRowHeight));
    m_marginYSpin = new QSpinBox(watermark);
    m_marginYSpin->setObjectName("SpinEditY");
    m_marginYSpin->setGeometry(col2 + 66, 102, 80, kRowHeight);
    // Range comes from the table's margin row so the panel and the command line accept the same
    // values; SettingByFlag throws std::out_of_range if that flag has no row.
    const SettingRow& margins = SettingByFlag("--watermark-margin");
    for (QSpinBox* spin : {m_marginXSpin, m_marginYSpin}) {
        spin->setRange(static_cast<int>(margins.Low), static_cast<int>(margins.High));
        spin->setSingleStep(5);
        spin->setValue(10);
    }
    Caption(watermark, "LabelSizeScale", "Scale:", QRect(8, 134, 64, kRowHeight));
    m_watermarkScaleSpin = new QDoubleSpinBox(watermark);
    m_watermarkScaleSpin->setObjectName("SpinSizeScale");
    m_watermarkScaleSpin->setGeometry(72, 134, 80, kRowHeight);
    // Range, decimals and start value come from the scale row; its Default text is parsed as a
    // number.
    const SettingRow& scale = SettingByFlag("--watermark-scale");
    m_watermarkScaleSpin->setRange(scale.Low, scale.High);
    m_watermarkScaleSpin->setSingleStep(0.1);
    m_watermarkScaleSpin->setDecimals(scale.Decimals);
    m_watermarkScaleSpin->setValue(ParseNumber(std::string(scale.Default)));

    // "Edit": flip and rotation.
    auto* edit = new QWidget;
    edit->setObjectName("TabSheetEdit");
    m_videoTabs->addTab(edit, "Edit");
    m_flipCombo = CaptionedList(edit, "LabelFlip", "Flip:", "ComboBoxFlip", 8, 10, 64, 112);
    // Index order is what FlipModeFromIndex reads in Values and ListIndex(record.Flip) selects in
    // LoadTask.
    m_flipCombo->addItems({"None", "vertical", "Horizontal"});
    m_rotateCombo = CaptionedList(edit, "LabelRotate", "Rotate:", "ComboBoxRotate", 8, 42, 64, 112);
    // Rotation travels as text: Values stores the current text and LoadTask selects it by text.
    m_rotateCombo->addItems({"0", "90", "180", "270"});
}

void SettingsPanel::BuildGeneratedControls(QWidget* page, int top, const std::vector<SettingRow>& table) {
    int y = top;
    // Pointers into table, in its order, so controls stack top to bottom as the rows are listed.
    for (const SettingRow* row : GeneratedPanelRows(table)) {
        const std::string objectName(row->ObjectName);
        const std::string name(row->Name);
        QWidget* control = nullptr;
        // An off|on row becomes one full-width check box captioned with the row's Name and no
        // separate label.
        if (IsOnOffRow(*row)) {
            control = new QCheckBox(QString::fromStdString(name), page);
            control->setGeometry(8, y, kWidth - 24, kRowHeight);
        } else {
            // The label is named "Label" plus the control's object name and shows Name with a
            // colon, 150 pixels wide, with the control at x 160.
            Caption(page, ("Label" + objectName).c_str(), (name + ":").c_str(), QRect(8, y, 150, kRowHeight));
            const QRect place(160, y, 112, kRowHeight);
            if (row->Kind == SettingKind::Word) {
                QComboBox* combo = List(page, objectName.c_str(), place);
                // Words are added in table order, so a combo index is the word's index in Words.
                for (std::string_view word : row->Words) combo->addItem(QString::fromUtf8(word.data(), word.size()));
                control = combo;
            } else if (row->Kind == SettingKind::WholeNumber) {
                auto* spin = new QSpinBox(page);
                // The table's double bounds are truncated to int for the spin box.
                spin->setRange(static_cast<int>(row->Low), static_cast<int>(row->High));
                control = spin;
            } else if (row->Kind == SettingKind::Decimal) {
                auto* spin = new QDoubleSpinBox(page);
                spin->setRange(row->Low, row->High);
                spin->setDecimals(row->Decimals);
                // The step is one unit of the last decimal place: Decimals 2 gives 0.01, Decimals
                // 0 gives 1.
                double step = 1;
                for (int i = 0; i < row->Decimals; ++i) step /= 10;
                spin->setSingleStep(step);
                control = spin;
            } else {
                // Rows of other kinds get no generated control: they take no vertical space and
                // are not put in m_generated.
                continue;  // lists that follow the format and files keep hand-made controls
            }
            control->setGeometry(place);
        }
        control->setObjectName(QString::fromStdString(objectName));
        // Each control starts at its row's PanelDefault until a task is loaded.
        ShowGeneratedText(*row, control, PanelDefault(*row));
        m_generated.push_back({row, control});
        y += 32;
    }
}

// Gives the text the row's Write takes: a word for check boxes and word lists, a number for spin
// boxes.
std::string SettingsPanel::GeneratedText(const SettingRow& row, const QWidget* control) const {
    if (auto* check = qobject_cast<const QCheckBox*>(control))
        return std::string(row.Words.at(check->isChecked() ? 1 : 0));
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        const int index = combo->currentIndex();
        // No selection falls back to the row's panel default rather than an empty value.
        return index >= 0 ? std::string(row.Words.at(static_cast<size_t>(index))) : PanelDefault(row);
    }
    if (auto* spin = qobject_cast<const QSpinBox*>(control)) return std::to_string(spin->value());
    // A double spin box's value is turned into text by GeneralDecimal.
    if (auto* spin = qobject_cast<const QDoubleSpinBox*>(control)) return GeneralDecimal(spin->value());
    return PanelDefault(row);
}

void SettingsPanel::ShowGeneratedText(const SettingRow& row, QWidget* control, const std::string& value) {
    // Blocked so showing a value never sends a change signal.
    const QSignalBlocker blocker(control);
    // A word the row does not know (a task from elsewhere) shows the default.
    auto wordIndex = [&row](const std::string& word) {
        for (size_t i = 0; i < row.Words.size(); ++i)
            if (row.Words[i] == word) return static_cast<int>(i);
        return -1;
    };
    int word = wordIndex(value);
    // An unknown word falls back to the default word's index, or 0 when that is not a word either;
    // e.g. a check box given "maybe" shows off, unchecked.
    if (word < 0) word = std::max(0, wordIndex(PanelDefault(row)));
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // Checked only for index 1, the on word.
        check->setChecked(word == 1);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setCurrentIndex(word);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // Spin boxes ignore the word index and parse value directly; QSpinBox clamps an
        // out-of-range number into its range.
        spin->setValue(ParseInteger(value));
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        spin->setValue(ParseNumber(value));
    }
}

void SettingsPanel::BuildAudioPanel() {
    m_audioPanel = new QWidget(this);
    m_audioPanel->setObjectName("PanelAudio");
    // kAudioTop is the audio panel's place while the video panel is shown.
    m_audioPanel->setGeometry(0, kAudioTop, kWidth, 80);
    m_audioLabel = Heading(m_audioPanel, "LabelAudio", "Audio", QRect(0, 0, kWidth, 20));
    const int col2 = 200;
    m_audioEncoderCombo =
        CaptionedList(m_audioPanel, "LabelAudioEncoder", "Encoder:", "ComboBoxAudioEncoder", 0, 24, 84, 104);
    m_audioBitRateCombo =
        CaptionedList(m_audioPanel, "LabelAudioBitRate", "Bit Rate:", "ComboBoxAudioBitRate", col2, 24, 84, 104);
    m_sampleRateCombo = CaptionedList(m_audioPanel, "LabelAudioSR", "Sample Rate:", "ComboBoxAudioSR", 0, 54, 84, 104);
    m_channelsCombo =
        CaptionedList(m_audioPanel, "LabelAudioChannel", "Channels:", "ComboBoxAudioChannel", col2, 54, 84, 104);
}

void SettingsPanel::InitFormatLists(const QString& autoText) {
    {
        // One entry per catalogue row, text from its description, with kDefaultFormatRow selected
        // and FormatChanged not sent.
        const QSignalBlocker blocker(m_formatCombo);
        m_formatCombo->clear();
        for (int row = 0; row < kFormatCount; ++row)
            m_formatCombo->addItem(QString::fromStdString(GetFormatInfo(row, kFormatDescription)));
        m_formatCombo->setCurrentIndex(kDefaultFormatRow);
    }
    const std::string autoItem = autoText.toStdString();
    // Seeding the format-dependent lists with Auto alone lets ApplyFormat take the Auto text from
    // item 0 and see Auto as the previous choice.
    SetItems(m_videoEncoderCombo, {autoItem}, 0);
    SetItems(m_audioEncoderCombo, {autoItem}, 0);
    SetItems(m_frameRateCombo, {autoItem}, 0);
    SetItems(m_frameSizeCombo, {autoItem}, 0);
    SetItems(m_audioBitRateCombo, {autoItem}, 0);
    // Fills the format-dependent lists for the default format before the format-independent lists
    // are filled.
    ApplyFormat();
    // These lists do not depend on the format, so they are filled once here, Auto first.
    SetItems(m_videoBitRateCombo, WithAuto(autoItem, VideoBitRateValues()), 0);
    SetItems(m_sampleRateCombo, WithAuto(autoItem, SampleRateValues()), 0);
    SetItems(m_channelsCombo, WithAuto(autoItem, ChannelValues()), 0);
    SetItems(m_aspectRatioCombo, WithAuto(autoItem, AspectRatioValues()), 0);
}

int SettingsPanel::FormatIndex() const { return m_formatCombo->currentIndex(); }

QString SettingsPanel::FormatText() const { return m_formatCombo->currentText(); }

std::string SettingsPanel::FormatExtension() const { return GetFormatInfo(FormatIndex(), kFormatExt); }

std::string SettingsPanel::FormatKey() const { return GetFormatInfo(FormatIndex(), kFormatKey); }

void SettingsPanel::ApplyFormat() {
    const std::string ext = FormatExtension();
    const std::string key = FormatKey();
    // Current texts are handed to FillSettingLists, whose lists carry the items and the index to
    // select for each.
    SettingTexts previous;
    previous.VideoEncoder = m_videoEncoderCombo->currentText().toStdString();
    previous.AudioEncoder = m_audioEncoderCombo->currentText().toStdString();
    previous.FrameRate = m_frameRateCombo->currentText().toStdString();
    previous.FrameSize = m_frameSizeCombo->currentText().toStdString();
    previous.AudioBitRate = m_audioBitRateCombo->currentText().toStdString();
    // Item 0 of the lists is the catalogue's "Auto" under whatever name the language gives it.
    const std::string autoText =
        m_videoEncoderCombo->count() > 0 ? m_videoEncoderCombo->itemText(0).toStdString() : "Auto";
    const SettingLists lists = FillSettingLists(ext, key, previous, autoText);
    SetItems(m_videoEncoderCombo, lists.VideoEncoder);
    SetItems(m_audioEncoderCombo, lists.AudioEncoder);
    SetItems(m_frameRateCombo, lists.FrameRate);
    SetItems(m_frameSizeCombo, lists.FrameSize);
    SetItems(m_audioBitRateCombo, lists.AudioBitRate);

    // For audio-only formats the audio panel moves up to the video panel's y, 90; otherwise it
    // returns to kAudioTop.
    if (IsAudioOnly(key)) {
        m_videoPanel->hide();
        m_audioPanel->move(m_audioPanel->x(), m_videoPanel->y());
    } else {
        m_videoPanel->show();
        m_audioPanel->move(m_audioPanel->x(), kAudioTop);
    }

    const bool rotation = RotationAllowed(ext, key);
    m_rotateCombo->setEnabled(rotation);
    // When rotation is not allowed the list goes back to 0 without a signal.
    if (!rotation) SelectIndex(m_rotateCombo, 0);
}

// A snapshot of every control; for each list Choice gives index and text, -1 and "" when nothing
// is selected.
PanelValues SettingsPanel::Values() const {
    PanelValues values;
    values.OutputFolder = m_folderEdit->text().toStdString();
    values.FormatIndex = FormatIndex();
    values.VideoEncoder = Choice(m_videoEncoderCombo);
    values.FrameSize = Choice(m_frameSizeCombo);
    values.VideoBitRate = Choice(m_videoBitRateCombo);
    values.FrameRate = Choice(m_frameRateCombo);
    values.AspectRatio = Choice(m_aspectRatioCombo);
    values.AudioEncoder = Choice(m_audioEncoderCombo);
    values.AudioBitRate = Choice(m_audioBitRateCombo);
    values.SampleRate = Choice(m_sampleRateCombo);
    values.SizeMode = SizeRuleFromIndex(m_sizeModeGroup->ItemIndex());
    values.Channels = ChannelModeFromIndex(m_channelsCombo->currentIndex());
    values.Rotate = m_rotateCombo->currentText().toStdString();
    // The panel may be off screen (a test, a locked window): ask about its own parts only.
    values.RotateVisible = !m_videoPanel->isHidden();
    values.Flip = FlipModeFromIndex(m_flipCombo->currentIndex());
    values.WatermarkVisible = !m_videoPanel->isHidden();
    values.WatermarkEnabled = m_watermarkCheck->isEnabled();
    values.Watermark.Active = m_watermarkCheck->isChecked();
    values.Watermark.File = m_watermarkEdit->text().toStdString();
    values.Watermark.Position = WatermarkPlaceFromIndex(m_positionCombo->currentIndex());
    values.Watermark.MarginX = m_marginXSpin->value();
    values.Watermark.MarginY = m_marginYSpin->value();
    values.Watermark.Scale = m_watermarkScaleSpin->value();
    // Size of the image last loaded; a null image gives 0 by 0.
    values.WatermarkImageWidth = m_watermarkImage.width();
    values.WatermarkImageHeight = m_watermarkImage.height();
    // One entry per generated control: its row, its text for Write and whether the video panel is
    // shown.
    for (const GeneratedControl& generated : m_generated)
        values.Generated.push_back(
            {generated.Row, GeneratedText(*generated.Row, generated.Control), !m_videoPanel->isHidden()});
    return values;
}

void SettingsPanel::LoadTask(const TaskSettings& record) {
    m_folderEdit->setText(QString::fromStdString(record.OutputDir));

    // The format comes first and ApplyFormat refills its lists, so the stored texts below are
    // matched against the items this format offers.
    SelectIndex(m_formatCombo, record.FormatIndex);
    ApplyFormat();

    // A rotation text the list lacks leaves no selection.
    SelectText(m_rotateCombo, record.Rotate, -1);
    SelectIndex(m_flipCombo, ListIndex(record.Flip));

    // A stored size the list no longer offers leaves it without a selection (stored
    // later as Auto); an empty one selects Auto.
    SelectText(m_frameSizeCombo, record.FrameSize, record.FrameSize.empty() ? 0 : -1);
    m_sizeModeGroup->SetItemIndex(ListIndex(record.SizeMode));

    {
        // Set without the clicked signal, then WatermarkCheckClicked enables or disables the
        // watermark controls to match.
        const QSignalBlocker blocker(m_watermarkCheck);
        m_watermarkCheck->setChecked(record.Watermark.Active);
    }
    WatermarkCheckClicked();
    m_watermarkEdit->setText(QString::fromStdString(record.Watermark.File));
    // The task's own image, read as the conversion reads it: none when the task
    // names none, never the image another task chose before.
    m_watermarkImage = ReadImageFile(record.Watermark.File);
    SelectIndex(m_positionCombo, ListIndex(record.Watermark.Position));
    {
        // Blocked so the three values do not each send OutputLookChanged.
        const QSignalBlocker bx(m_marginXSpin), by(m_marginYSpin), bs(m_watermarkScaleSpin);
        m_marginXSpin->setValue(record.Watermark.MarginX);
        m_marginYSpin->setValue(record.Watermark.MarginY);
        m_watermarkScaleSpin->setValue(record.Watermark.Scale);
    }

    // Unlike frame size, a stored text these lists do not offer selects Auto at index 0.
    SelectText(m_videoBitRateCombo, record.VideoBitRate, 0);
    SelectText(m_audioBitRateCombo, record.AudioBitRate, 0);
    SelectText(m_frameRateCombo, record.FrameRate, 0);
    SelectText(m_sampleRateCombo, record.SampleRate, 0);
    SelectIndex(m_channelsCombo, ListIndex(record.Channels));
    SelectText(m_videoEncoderCombo, record.VideoEncoder, 0);
    SelectText(m_aspectRatioCombo, record.AspectRatio, 0);
    SelectText(m_audioEncoderCombo, record.AudioEncoder, 0);
    for (const GeneratedControl& generated : m_generated)
        ShowGeneratedText(*generated.Row, generated.Control, generated.Row->Read(record));
}

// Resets only the Auto lists, size mode, watermark box, rotation and generated controls; format,
// folder, flip and the watermark's file, place, margins and scale keep their values.
void SettingsPanel::ResetPanel() {
    for (QComboBox* combo : AutoLists()) SelectIndex(combo, 0);
    m_sizeModeGroup->SetItemIndex(0);
    {
        const QSignalBlocker blocker(m_watermarkCheck);
        m_watermarkCheck->setChecked(false);
    }
    WatermarkCheckClicked();
    SelectIndex(m_rotateCombo, 0);
    for (const GeneratedControl& generated : m_generated)
        ShowGeneratedText(*generated.Row, generated.Control, PanelDefault(*generated.Row));
}

QList<QComboBox*> SettingsPanel::AutoLists() const {
    // The nine lists whose item 0 is Auto.
    return {m_videoEncoderCombo, m_frameSizeCombo,    m_videoBitRateCombo, m_frameRateCombo, m_aspectRatioCombo,
            m_audioEncoderCombo, m_audioBitRateCombo, m_sampleRateCombo,   m_channelsCombo};
}

// Renames item 0 in place when the language changes; the current index is set again with signals
// blocked so the choice stays and no change is reported.
void SettingsPanel::RelabelAutoItems(const QString& autoText) {
    for (QComboBox* combo : AutoLists()) {
        if (combo->count() == 0) continue;
        const QSignalBlocker blocker(combo);
        const int index = combo->currentIndex();
        combo->setItemText(0, autoText);
        combo->setCurrentIndex(index);
    }
}

QString SettingsPanel::OutputFolder() const { return m_folderEdit->text(); }

void SettingsPanel::SetOutputFolder(const QString& folder) { m_folderEdit->setText(folder); }

void SettingsPanel::SetOutputFolderIfExists(const QString& folder) {
    // Ignores an empty name or a path that is not an existing folder.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) m_folderEdit->setText(folder);
}

bool SettingsPanel::LoadWatermarkFile(const QString& fileName) {
    // Cleared first, so a file that cannot be read leaves both the edit empty and the image null,
    // and false comes back.
    m_watermarkEdit->clear();
    QImage image;
    if (QFileInfo(fileName).isFile()) {
        QImageReader reader(fileName);
        // setAutoTransform makes the reader apply the image's orientation metadata.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    m_watermarkImage = image;
    if (image.isNull()) return false;
    m_watermarkEdit->setText(fileName);
    return true;
}

void SettingsPanel::WatermarkCheckClicked() {
    const bool on = m_watermarkCheck->isChecked();
    // All five controls follow the box together, each enabled only while it is checked.
    for (QWidget* control : std::initializer_list<QWidget*>{m_watermarkEdit, m_positionCombo, m_marginXSpin,
                                                            m_marginYSpin, m_watermarkScaleSpin})
        control->setEnabled(on);
}

void SettingsPanel::PositionChanged() {
    const WatermarkPlace position = WatermarkPlaceFromIndex(m_positionCombo->currentIndex());
    // Each margin spin is enabled only where MarginXApplies or MarginYApplies holds for the chosen
    // position.
    m_marginXSpin->setEnabled(MarginXApplies(position));
    m_marginYSpin->setEnabled(MarginYApplies(position));
}

// isHidden looks only at a widget's own flag, so both the list and the video panel around it are
// checked.
bool SettingsPanel::FrameSizeShown() const { return !m_frameSizeCombo->isHidden() && !m_videoPanel->isHidden(); }

bool SettingsPanel::RotationEnabled() const { return m_rotateCombo->isEnabled(); }

}  // namespace orbisk
