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

#include "output/FormatCatalogue.h"
#include "output/Watermark.h"
#include "output/widgets/ButtonEdit.h"
#include "output/widgets/RadioGroup.h"

namespace orbisk {

namespace {

constexpr int kRowHeight = 24;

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

QComboBox* List(QWidget* parent, const char* name, QRect geometry) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(geometry);
    combo->setMaxVisibleItems(16);
    return combo;
}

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

ListChoice Choice(const QComboBox* combo) { return {combo->currentIndex(), combo->currentText().toStdString()}; }

// Selects the item whose text is `text`, else `fallback` (-1: no selection).
void SelectText(QComboBox* combo, const std::string& text, int fallback) {
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(MatchingItem(ItemTexts(combo), text, fallback));
}

void SelectIndex(QComboBox* combo, int index) {
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index < combo->count() ? index : -1);
}

std::vector<std::string> WithAuto(const std::string& autoText, const std::vector<std::string>& values) {
    std::vector<std::string> items{autoText};
    items.insert(items.end(), values.begin(), values.end());
    return items;
}

}  // namespace

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("PanelOutput");
    setFixedSize(kWidth, kHeight);

    LabelOutput = Heading(this, "LabelOutput", "Output Settings", QRect(0, 0, kWidth, 22));
    Caption(this, "LabelFormat", "Output Format:", QRect(0, 28, 90, kRowHeight));
    ComboBoxFormat = List(this, "ComboBoxFormat", QRect(92, 28, kWidth - 92, kRowHeight));
    ComboBoxFormat->setMaxVisibleItems(19);
    Caption(this, "LabelPath", "Output Folder:", QRect(0, 58, 90, kRowHeight));
    EditPath = new ButtonEdit("EditPath", style()->standardIcon(QStyle::SP_DirOpenIcon), this);
    EditPath->setGeometry(92, 58, kWidth - 92, kRowHeight);
    EditPath->setText("/");

    BuildVideoPanel();
    BuildAudioPanel();

    connect(ComboBoxFormat, &QComboBox::currentIndexChanged, this, [this] { emit FormatChanged(); });
    connect(EditPath, &ButtonEdit::ButtonClicked, this, &SettingsPanel::EditPathButtonClicked);
    connect(EditPathWatermark, &ButtonEdit::ButtonClicked, this, &SettingsPanel::EditPathWatermarkButtonClicked);
    connect(ComboBoxFrameSize, &QComboBox::currentIndexChanged, this, &SettingsPanel::OutputLookChanged);
    connect(RadioGroupSize, &RadioGroup::Clicked, this, &SettingsPanel::OutputLookChanged);
    connect(SpinEditX, &QSpinBox::valueChanged, this, &SettingsPanel::OutputLookChanged);
    connect(SpinEditY, &QSpinBox::valueChanged, this, &SettingsPanel::OutputLookChanged);
    connect(SpinSizeScale, &QDoubleSpinBox::valueChanged, this, &SettingsPanel::OutputLookChanged);
    connect(ComboBoxFlip, &QComboBox::currentIndexChanged, this, &SettingsPanel::OutputLookChanged);
    connect(ComboBoxPostion, &QComboBox::currentIndexChanged, this, [this] {
        ComboBoxPostionChange();
        emit OutputLookChanged();
    });
    connect(CheckBoxWatermark, &QCheckBox::clicked, this, [this] {
        CheckBoxWatermarkClick();
        emit OutputLookChanged();
    });
    connect(ComboBoxRotate, &QComboBox::currentIndexChanged, this, [this] {
        if (ComboBoxRotate->isEnabled()) emit OutputLookChanged();
    });
    CheckBoxWatermarkClick();
}

void SettingsPanel::BuildVideoPanel() {
    PanelVideo = new QWidget(this);
    PanelVideo->setObjectName("PanelVideo");
    PanelVideo->setGeometry(0, 90, kWidth, 216);
    LabelVideo = Heading(PanelVideo, "LabelVideo", "Video", QRect(0, 0, kWidth, 20));
    PageControlVideo = new QTabWidget(PanelVideo);
    PageControlVideo->setObjectName("PageControlVideo");
    PageControlVideo->setGeometry(0, 22, kWidth, 194);

    // "Normal": two columns of lists, the size rule below them.
    auto* normal = new QWidget;
    normal->setObjectName("TabSheetNormal");
    PageControlVideo->addTab(normal, "Normal");
    const int col2 = 196;
    Caption(normal, "LabelEncoder", "Encoder:", QRect(8, 8, 76, kRowHeight));
    ComboBoxEncoder = List(normal, "ComboBoxEncoder", QRect(84, 8, 100, kRowHeight));
    Caption(normal, "LabelVideoBitRate", "Bit Rate:", QRect(col2, 8, 78, kRowHeight));
    ComboBoxVideoBitRate = List(normal, "ComboBoxVideoBitRate", QRect(col2 + 78, 8, 100, kRowHeight));
    Caption(normal, "LabelFrameSize", "Frame Size:", QRect(8, 38, 76, kRowHeight));
    ComboBoxFrameSize = List(normal, "ComboBoxFrameSize", QRect(84, 38, 100, kRowHeight));
    Caption(normal, "LabelFrameRate", "Frame Rate:", QRect(col2, 38, 78, kRowHeight));
    ComboBoxFrameRate = List(normal, "ComboBoxFrameRate", QRect(col2 + 78, 38, 100, kRowHeight));
    Caption(normal, "LabelAspectRatio", "Aspect:", QRect(8, 68, 76, kRowHeight));
    ComboBoxAspectRatio = List(normal, "ComboBoxAspectRatio", QRect(84, 68, 100, kRowHeight));
    RadioGroupSize = new RadioGroup("RadioGroupSize", "Size Mode", {"Stretch", "Cut", "Fit"}, normal);
    RadioGroupSize->setGeometry(8, 100, kWidth - 24, 60);
    RadioGroupSize->SetItemIndex(0);

    // "Water Mark": the picture, its place, margins and scale.
    auto* watermark = new QWidget;
    watermark->setObjectName("TabSheetWaterMark");
    PageControlVideo->addTab(watermark, "Water Mark");
    CheckBoxWatermark = new QCheckBox("Active", watermark);
    CheckBoxWatermark->setObjectName("CheckBoxWatermark");
    CheckBoxWatermark->setGeometry(8, 8, 200, kRowHeight);
    Caption(watermark, "LabelWatermarkFile", "Image:", QRect(8, 38, 64, kRowHeight));
    EditPathWatermark = new ButtonEdit("EditPathWatermark", style()->standardIcon(QStyle::SP_DialogOpenButton),
                                        watermark);
    EditPathWatermark->setGeometry(72, 38, kWidth - 88, kRowHeight);
    EditPathWatermark->setReadOnly(true);
    Caption(watermark, "LabelPostion", "Position:", QRect(8, 70, 64, kRowHeight));
    ComboBoxPostion = List(watermark, "ComboBoxPostion", QRect(72, 70, 140, kRowHeight));
    ComboBoxPostion->addItems({"Left - Top", "Left - Center", "Left - Bottom", "Center - Top", "Center - Center",
                               "Center - Bottom", "Right - Top", "Right - Center", "Right - Bottom"});
    ComboBoxPostion->setCurrentIndex(8);
    Caption(watermark, "LabelMarginX", "Margin X:", QRect(8, 102, 64, kRowHeight));
    SpinEditX = new QSpinBox(watermark);
    SpinEditX->setObjectName("SpinEditX");
    SpinEditX->setGeometry(72, 102, 80, kRowHeight);
    Caption(watermark, "LabelMarginY", "Margin Y:", QRect(col2, 102, 66, kRowHeight));
    SpinEditY = new QSpinBox(watermark);
    SpinEditY->setObjectName("SpinEditY");
    SpinEditY->setGeometry(col2 + 66, 102, 80, kRowHeight);
    for (QSpinBox* spin : {SpinEditX, SpinEditY}) {
        spin->setRange(0, 1000);
        spin->setSingleStep(5);
        spin->setValue(10);
    }
    Caption(watermark, "LabelSizeScale", "Scale:", QRect(8, 134, 64, kRowHeight));
    SpinSizeScale = new QDoubleSpinBox(watermark);
    SpinSizeScale->setObjectName("SpinSizeScale");
    SpinSizeScale->setGeometry(72, 134, 80, kRowHeight);
    SpinSizeScale->setRange(0.1, 10);
    SpinSizeScale->setSingleStep(0.1);
    SpinSizeScale->setDecimals(1);
    SpinSizeScale->setValue(1.0);

    // "Edit": flip and rotation.
    auto* edit = new QWidget;
    edit->setObjectName("TabSheetEdit");
    PageControlVideo->addTab(edit, "Edit");
    Caption(edit, "LabelFlip", "Flip:", QRect(8, 10, 64, kRowHeight));
    ComboBoxFlip = List(edit, "ComboBoxFlip", QRect(72, 10, 112, kRowHeight));
    ComboBoxFlip->addItems({"None", "vertical", "Horizontal"});
    Caption(edit, "LabelRotate", "Rotate:", QRect(8, 42, 64, kRowHeight));
    ComboBoxRotate = List(edit, "ComboBoxRotate", QRect(72, 42, 112, kRowHeight));
    ComboBoxRotate->addItems({"0", "90", "180", "270"});
}

void SettingsPanel::BuildAudioPanel() {
    PanelAudio = new QWidget(this);
    PanelAudio->setObjectName("PanelAudio");
    PanelAudio->setGeometry(0, kAudioTop, kWidth, 80);
    LabelAudio = Heading(PanelAudio, "LabelAudio", "Audio", QRect(0, 0, kWidth, 20));
    const int col2 = 200;
    Caption(PanelAudio, "LabelAudioEncoder", "Encoder:", QRect(0, 24, 84, kRowHeight));
    ComboBoxAudioEncoder = List(PanelAudio, "ComboBoxAudioEncoder", QRect(84, 24, 104, kRowHeight));
    Caption(PanelAudio, "LabelAudioBitRate", "Bit Rate:", QRect(col2, 24, 84, kRowHeight));
    ComboBoxAudioBitRate = List(PanelAudio, "ComboBoxAudioBitRate", QRect(col2 + 84, 24, 104, kRowHeight));
    Caption(PanelAudio, "LabelAudioSR", "Sample Rate:", QRect(0, 54, 84, kRowHeight));
    ComboBoxAudioSR = List(PanelAudio, "ComboBoxAudioSR", QRect(84, 54, 104, kRowHeight));
    Caption(PanelAudio, "LabelAudioChannel", "Channels:", QRect(col2, 54, 84, kRowHeight));
    ComboBoxAudioChannel = List(PanelAudio, "ComboBoxAudioChannel", QRect(col2 + 84, 54, 104, kRowHeight));
}

void SettingsPanel::InitFormatLists(const QString& autoText) {
    {
        const QSignalBlocker blocker(ComboBoxFormat);
        ComboBoxFormat->clear();
        for (int row = 0; row < kFormatCount; ++row)
            ComboBoxFormat->addItem(QString::fromStdString(GetFormatInfo(row, kFormatDescription)));
        ComboBoxFormat->setCurrentIndex(kDefaultFormatRow);
    }
    const std::string autoItem = autoText.toStdString();
    SetItems(ComboBoxEncoder, {autoItem}, 0);
    SetItems(ComboBoxAudioEncoder, {autoItem}, 0);
    SetItems(ComboBoxFrameRate, {autoItem}, 0);
    SetItems(ComboBoxFrameSize, {autoItem}, 0);
    SetItems(ComboBoxAudioBitRate, {autoItem}, 0);
    ApplyFormat();
    SetItems(ComboBoxVideoBitRate, WithAuto(autoItem, VideoBitRateValues()), 0);
    SetItems(ComboBoxAudioSR, WithAuto(autoItem, SampleRateValues()), 0);
    SetItems(ComboBoxAudioChannel, WithAuto(autoItem, ChannelValues()), 0);
    SetItems(ComboBoxAspectRatio, WithAuto(autoItem, AspectRatioValues()), 0);
}

int SettingsPanel::FormatIndex() const { return ComboBoxFormat->currentIndex(); }

QString SettingsPanel::FormatText() const { return ComboBoxFormat->currentText(); }

std::string SettingsPanel::FormatExtension() const { return GetFormatInfo(FormatIndex(), kFormatExt); }

std::string SettingsPanel::FormatKey() const { return GetFormatInfo(FormatIndex(), kFormatKey); }

void SettingsPanel::ApplyFormat() {
    const std::string ext = FormatExtension();
    const std::string key = FormatKey();
    SettingTexts previous;
    previous.VideoEncoder = ComboBoxEncoder->currentText().toStdString();
    previous.AudioEncoder = ComboBoxAudioEncoder->currentText().toStdString();
    previous.FrameRate = ComboBoxFrameRate->currentText().toStdString();
    previous.FrameSize = ComboBoxFrameSize->currentText().toStdString();
    previous.AudioBitRate = ComboBoxAudioBitRate->currentText().toStdString();
    // Item 0 of the lists is the catalogue's "Auto" under whatever name the language gives it.
    const std::string autoText = ComboBoxEncoder->count() > 0 ? ComboBoxEncoder->itemText(0).toStdString() : "Auto";
    const SettingLists lists = FillSettingLists(ext, key, previous, autoText);
    SetItems(ComboBoxEncoder, lists.VideoEncoder);
    SetItems(ComboBoxAudioEncoder, lists.AudioEncoder);
    SetItems(ComboBoxFrameRate, lists.FrameRate);
    SetItems(ComboBoxFrameSize, lists.FrameSize);
    SetItems(ComboBoxAudioBitRate, lists.AudioBitRate);

    if (IsAudioOnly(key)) {
        PanelVideo->hide();
        PanelAudio->move(PanelAudio->x(), PanelVideo->y());
    } else {
        PanelVideo->show();
        PanelAudio->move(PanelAudio->x(), kAudioTop);
    }

    const bool rotation = RotationAllowed(ext, key);
    ComboBoxRotate->setEnabled(rotation);
    if (!rotation) SelectIndex(ComboBoxRotate, 0);
}

PanelValues SettingsPanel::Values() const {
    PanelValues values;
    values.OutputFolder = EditPath->text().toStdString();
    values.FormatIndex = FormatIndex();
    values.VideoEncoder = Choice(ComboBoxEncoder);
    values.FrameSize = Choice(ComboBoxFrameSize);
    values.VideoBitRate = Choice(ComboBoxVideoBitRate);
    values.FrameRate = Choice(ComboBoxFrameRate);
    values.AspectRatio = Choice(ComboBoxAspectRatio);
    values.AudioEncoder = Choice(ComboBoxAudioEncoder);
    values.AudioBitRate = Choice(ComboBoxAudioBitRate);
    values.SampleRate = Choice(ComboBoxAudioSR);
    values.SizeMode = RadioGroupSize->ItemIndex();
    values.ChannelIndex = ComboBoxAudioChannel->currentIndex();
    values.Rotate = ComboBoxRotate->currentText().toStdString();
    // The panel may be off screen (a test, a locked window): ask about its own parts only.
    values.RotateVisible = !PanelVideo->isHidden();
    values.FlipIndex = ComboBoxFlip->currentIndex();
    values.WatermarkVisible = !PanelVideo->isHidden();
    values.WatermarkEnabled = CheckBoxWatermark->isEnabled();
    values.WatermarkChecked = CheckBoxWatermark->isChecked();
    values.WatermarkFile = EditPathWatermark->text().toStdString();
    values.WatermarkPos = ComboBoxPostion->currentIndex();
    values.MarginX = SpinEditX->value();
    values.MarginY = SpinEditY->value();
    values.SizeScale = SpinSizeScale->value();
    values.WatermarkImageWidth = m_watermarkImage.width();
    values.WatermarkImageHeight = m_watermarkImage.height();
    return values;
}

void SettingsPanel::LoadTask(const TaskSettings& record) {
    EditPath->setText(QString::fromStdString(record.OutputDir));

    SelectIndex(ComboBoxFormat, record.FormatIndex);
    ApplyFormat();

    SelectText(ComboBoxRotate, record.Rotate, -1);
    SelectIndex(ComboBoxFlip, record.FlipIndex);

    // A stored size the list no longer offers leaves it without a selection (stored
    // later as Auto); an empty one selects Auto.
    SelectText(ComboBoxFrameSize, record.FrameSize, record.FrameSize.empty() ? 0 : -1);
    RadioGroupSize->SetItemIndex(record.SizeMode);

    {
        const QSignalBlocker blocker(CheckBoxWatermark);
        CheckBoxWatermark->setChecked(record.WatermarkActive);
    }
    CheckBoxWatermarkClick();
    EditPathWatermark->setText(QString::fromStdString(record.WatermarkFile));
    // The task's own image, read as the conversion reads it: none when the task
    // names none, never the image another task chose before.
    m_watermarkImage = ReadImageFile(record.WatermarkFile);
    SelectIndex(ComboBoxPostion, record.WatermarkPos);
    {
        const QSignalBlocker bx(SpinEditX), by(SpinEditY), bs(SpinSizeScale);
        SpinEditX->setValue(record.MarginX);
        SpinEditY->setValue(record.MarginY);
        SpinSizeScale->setValue(record.SizeScale);
    }

    SelectText(ComboBoxVideoBitRate, record.VideoBitRate, 0);
    SelectText(ComboBoxAudioBitRate, record.AudioBitRate, 0);
    SelectText(ComboBoxFrameRate, record.FrameRate, 0);
    SelectText(ComboBoxAudioSR, record.SampleRate, 0);
    SelectIndex(ComboBoxAudioChannel, record.ChannelIndex);
    SelectText(ComboBoxEncoder, record.VideoEncoder, 0);
    SelectText(ComboBoxAspectRatio, record.AspectRatio, 0);
    SelectText(ComboBoxAudioEncoder, record.AudioEncoder, 0);
}

void SettingsPanel::ResetPanel() {
    for (QComboBox* combo : AutoLists()) SelectIndex(combo, 0);
    RadioGroupSize->SetItemIndex(0);
    {
        const QSignalBlocker blocker(CheckBoxWatermark);
        CheckBoxWatermark->setChecked(false);
    }
    CheckBoxWatermarkClick();
    SelectIndex(ComboBoxRotate, 0);
}

QList<QComboBox*> SettingsPanel::AutoLists() const {
    return {ComboBoxEncoder,      ComboBoxFrameSize,    ComboBoxVideoBitRate, ComboBoxFrameRate,   ComboBoxAspectRatio,
            ComboBoxAudioEncoder, ComboBoxAudioBitRate, ComboBoxAudioSR,      ComboBoxAudioChannel};
}

void SettingsPanel::RelabelAutoItems(const QString& autoText) {
    for (QComboBox* combo : AutoLists()) {
        if (combo->count() == 0) continue;
        const QSignalBlocker blocker(combo);
        const int index = combo->currentIndex();
        combo->setItemText(0, autoText);
        combo->setCurrentIndex(index);
    }
}

QString SettingsPanel::OutputFolder() const { return EditPath->text(); }

void SettingsPanel::SetOutputFolder(const QString& folder) { EditPath->setText(folder); }

void SettingsPanel::SetOutputFolderIfExists(const QString& folder) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) EditPath->setText(folder);
}

bool SettingsPanel::LoadWatermarkFile(const QString& fileName) {
    EditPathWatermark->clear();
    QImage image;
    if (QFileInfo(fileName).isFile()) {
        QImageReader reader(fileName);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    m_watermarkImage = image;
    if (image.isNull()) return false;
    EditPathWatermark->setText(fileName);
    return true;
}

void SettingsPanel::CheckBoxWatermarkClick() {
    const bool on = CheckBoxWatermark->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{EditPathWatermark, ComboBoxPostion, SpinEditX, SpinEditY,
                                                            SpinSizeScale})
        control->setEnabled(on);
}

void SettingsPanel::ComboBoxPostionChange() {
    const int position = ComboBoxPostion->currentIndex();
    SpinEditX->setEnabled(MarginXApplies(position));
    SpinEditY->setEnabled(MarginYApplies(position));
}

}  // namespace orbisk
