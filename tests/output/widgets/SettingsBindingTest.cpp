// Each task keeps its own settings: leaving a row stores the panel into its
// task, selecting it loads them back, a new task inherits what the panel shows,
// and the format decides which settings are offered.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "output/widgets/RadioGroup.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/SourcePreview.h"
#include "preview/widgets/TrackBar.h"
#include "support/WindowFixture.h"

namespace orbisk::test {
namespace {

class SettingsBinding : public WindowTest {
protected:
    // ASSERT_TRUE here is a fatal failure in SetUp, so gtest skips the test body instead of
    // running it against a window whose libraries could not be ensured.
    void SetUp() override {
        OpenWindow();
        ASSERT_TRUE(window->EnsureLibraries());
    }
    // Widgets are looked up by object name, so a renamed control makes these tests fail to find it
    // rather than test something else.
    QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
    // Picks an entry by its visible text, so the tests do not depend on where it sits in the list;
    // a missing text fails with the combo's name and ends only this helper, leaving the combo as
    // it was.
    void Select(const char* name, const QString& text) {
        QComboBox* combo = Combo(name);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << name << " has no " << text.toStdString();
        combo->setCurrentIndex(index);
    }
    // Changing the current item is what, as the tests below show, stores the panel into the row
    // being left and loads the row being entered.
    void SelectRow(int row) { List().setCurrentItem(&Row(row)); }
};

// With one file nothing has been stored yet; the second AddFiles leaves row 0, so row 0 is stored
// from the panel and row 1 becomes current showing those same values.
TEST_F(SettingsBinding, ANewTaskInheritsTheSettingsShownBeforeIt) {
    window->AddFiles({VideoFile("a.avi")});
    Select("ComboBoxFormat", "AVI - AVI Movie");
    Select("ComboBoxEncoder", "XviD");
    EXPECT_EQ(Row(0).text(ColFormat), "AVI - AVI Movie");  // the current row's cell follows the format

    window->AddFiles({VideoFile("b.mkv")});
    // FormatIndex 1 is what the AVI choice is stored as.
    const TaskSettings& a = Row(0).Record();
    EXPECT_TRUE(a.Stored);
    EXPECT_EQ(a.FormatIndex, 1);
    EXPECT_EQ(a.VideoEncoder, "XviD");
    EXPECT_EQ(List().SelectedRow(), &Row(1));
    EXPECT_EQ(Row(1).text(ColFormat), "AVI - AVI Movie");
    EXPECT_EQ(Combo("ComboBoxFormat")->currentText(), "AVI - AVI Movie");
    EXPECT_EQ(Combo("ComboBoxEncoder")->currentText(), "XviD");

    // b gets them when it is first stored; a stored otherwise shows its own again.
    SelectRow(0);
    // Leaving row 1 for the first time stores it, so it keeps the AVI and XviD it inherited.
    EXPECT_TRUE(Row(1).Record().Stored);
    EXPECT_EQ(Row(1).Record().FormatIndex, 1);
    EXPECT_EQ(Row(1).Record().VideoEncoder, "XviD");
    // Row 0 is changed after b was stored, so selecting row 1 must load b's own record and not the
    // panel's WMV.
    Select("ComboBoxFormat", "WMV - Windows Media Video");
    SelectRow(1);
    EXPECT_EQ(Combo("ComboBoxFormat")->currentText(), "AVI - AVI Movie");
    EXPECT_EQ(Combo("ComboBoxEncoder")->currentText(), "XviD");
    // Row 0 was stored with WMV when row 1 was selected, so it comes back as WMV with the encoder
    // on its first entry instead of XviD.
    SelectRow(0);
    EXPECT_EQ(Combo("ComboBoxFormat")->currentText(), "WMV - Windows Media Video");
    EXPECT_EQ(Combo("ComboBoxEncoder")->currentIndex(), 0);
}

TEST_F(SettingsBinding, TheFormatDecidesWhichVideoSettingsAreOffered) {
    window->AddFiles({VideoFile("mp4task.avi"), VideoFile("mp3task.avi"), VideoFile("3gptask.avi")});
    // Rows: mp4task stored with MP4 and rotation 90, mp3task with MP3, 3gptask with 3GP.
    SelectRow(0);
    Select("ComboBoxRotate", "90");
    SelectRow(1);
    Select("ComboBoxFormat", "MP3 - MPEG Layer-3 Audio");
    // An audio-only format hides the video panel, leaves a single encoder entry and moves the
    // audio panel up to where the video panel sits.
    EXPECT_TRUE(Find<QWidget>("PanelVideo")->isHidden());
    EXPECT_EQ(Combo("ComboBoxEncoder")->count(), 1);
    EXPECT_EQ(Find<QWidget>("PanelAudio")->y(), Find<QWidget>("PanelVideo")->y());
    SelectRow(2);
    Select("ComboBoxFormat", "3GP - 3GP Video");
    // 3GP keeps the video panel but disables rotation and shows it as 0.
    EXPECT_FALSE(Find<QWidget>("PanelVideo")->isHidden());
    EXPECT_FALSE(Combo("ComboBoxRotate")->isEnabled());
    EXPECT_EQ(Combo("ComboBoxRotate")->currentText(), "0");
    SelectRow(0);

    // Selecting row 0 stored row 2; rows 0 and 1 were stored on the earlier moves, row 1 with its
    // rotation reset because its video settings were hidden.
    EXPECT_EQ(Row(0).Record().Rotate, "90");
    EXPECT_EQ(Row(1).Record().Rotate, "0");  // hidden with the video settings
    // 16 is what the MP3 choice is stored as.
    EXPECT_EQ(Row(1).Record().FormatIndex, 16);

    SelectRow(1);
    EXPECT_TRUE(Find<QWidget>("PanelVideo")->isHidden());
    SelectRow(0);
    EXPECT_FALSE(Find<QWidget>("PanelVideo")->isHidden());
    // Back on a video format the audio panel returns to its fixed top and rotation is enabled with
    // the stored 90; going to row 2 and back toggles that each time.
    EXPECT_EQ(Find<QWidget>("PanelAudio")->y(), SettingsPanel::kAudioTop);
    EXPECT_TRUE(Combo("ComboBoxRotate")->isEnabled());
    EXPECT_EQ(Combo("ComboBoxRotate")->currentText(), "90");
    SelectRow(2);
    EXPECT_FALSE(Combo("ComboBoxRotate")->isEnabled());
    SelectRow(0);
    EXPECT_TRUE(Combo("ComboBoxRotate")->isEnabled());
}

// One store and load round trip covering each kind of control: combos, a radio group, spin boxes,
// the cut box, the slider selection and the preview's clip state.
TEST_F(SettingsBinding, EachTaskGetsItsOwnClipAndSettingsBackExactly) {
    window->AddFiles({VideoFile("a.avi"), VideoFile("b.mkv")});
    SourcePreview& preview = *window->Preview();
    auto* cut = Find<QCheckBox>("CheckBoxCut");
    auto* slider = Find<TrackBar>("TrackBarPlay");

    // b: a clip over the whole source first, then marks set as the clip buttons would.
    ASSERT_TRUE(cut->isEnabled());
    cut->click();
    // The first tick of the cut box sets the clip to the whole source, from 0 to SourceDuration.
    EXPECT_EQ(preview.State().ClipFrom, 0);
    EXPECT_EQ(preview.State().ClipTo, preview.State().SourceDuration);
    // Times are in microseconds, as the labels below confirm: 300000 shows as 00:00:00.300.
    preview.State().ClipFrom = 300000;
    preview.State().ClipSeekFrom = 200000;
    preview.State().ClipTo = 700000;
    slider->SetSelection(3, 7);
    emit preview.ClipChanged();  // as the mark buttons announce a new clip
    Select("ComboBoxFrameSize", "320x240");
    // Radio item 2 is stored as SizeRule::Fit, and Horizontal as FlipMode::UpsideDown, as the
    // assertions below expect.
    Find<RadioGroup>("RadioGroupSize")->SetItemIndex(2);
    Select("ComboBoxFlip", "Horizontal");
    Select("ComboBoxAudioSR", "22050");
    Find<QSpinBox>("SpinEditX")->setValue(35);
    Find<QDoubleSpinBox>("SpinSizeScale")->setValue(2.5);

    // a: no clip, other settings.
    SelectRow(0);
    // A copy, not a reference, so the check after the second store compares against the values
    // from the first.
    const TaskSettings b = Row(1).Record();
    EXPECT_TRUE(b.CutEnabled);
    EXPECT_TRUE(b.CutChecked);
    EXPECT_EQ(b.ClipStart, 300000);
    EXPECT_EQ(b.ClipSeekStart, 200000);
    EXPECT_EQ(b.ClipEnd, 700000);
    EXPECT_EQ(b.Slider.SelStart, 3);
    EXPECT_EQ(b.Slider.SelEnd, 7);
    EXPECT_EQ(b.FrameSize, "320x240");
    EXPECT_EQ(b.SizeMode, SizeRule::Fit);
    EXPECT_EQ(b.Flip, FlipMode::UpsideDown);
    EXPECT_EQ(b.SampleRate, "22050");
    EXPECT_EQ(b.Watermark.MarginX, 35);
    EXPECT_DOUBLE_EQ(b.Watermark.Scale, 2.5);
    // X and Y stay 0 while the watermark box is unticked, yet the margin and scale are still kept.
    EXPECT_EQ(b.Watermark.X, 0);  // the watermark is off
    EXPECT_EQ(b.Watermark.Y, 0);
    // The clip-time cell shows the clip length: 700000 - 300000 = 400000 µs, shown as
    // 00:00:00.400.
    EXPECT_EQ(Row(1).text(ColClipTime), "00:00:00.400");

    // a is shown with the values the panel showed (it was never stored), without a clip.
    EXPECT_FALSE(cut->isChecked());
    // These edits belong to row 0 and are stored when row 1 is selected next.
    Select("ComboBoxFrameSize", "640x360");
    Find<RadioGroup>("RadioGroupSize")->SetItemIndex(0);
    Select("ComboBoxFlip", "None");

    SelectRow(1);
    // Loading b restores the preview clip, the slider selection, and the start and end labels
    // formatted from ClipFrom and ClipTo.
    EXPECT_TRUE(cut->isChecked());
    EXPECT_EQ(preview.State().ClipFrom, 300000);
    EXPECT_EQ(preview.State().ClipSeekFrom, 200000);
    EXPECT_EQ(preview.State().ClipTo, 700000);
    EXPECT_EQ(slider->SelStart(), 3);
    EXPECT_EQ(slider->SelEnd(), 7);
    EXPECT_EQ(Find<QLabel>("LabelStart")->text(), "00:00:00.300");
    EXPECT_EQ(Find<QLabel>("LabelEnd")->text(), "00:00:00.700");
    EXPECT_EQ(Combo("ComboBoxFrameSize")->currentText(), "320x240");
    EXPECT_EQ(Find<RadioGroup>("RadioGroupSize")->ItemIndex(), 2);
    EXPECT_EQ(Combo("ComboBoxFlip")->currentText(), "Horizontal");
    EXPECT_EQ(Combo("ComboBoxAudioSR")->currentText(), "22050");
    EXPECT_EQ(Find<QSpinBox>("SpinEditX")->value(), 35);

    SelectRow(0);
    // Without a clip the start label reads N/A and the clip-time cell equals the total time.
    EXPECT_FALSE(cut->isChecked());
    EXPECT_EQ(Find<QLabel>("LabelStart")->text(), "N/A");
    EXPECT_EQ(Combo("ComboBoxFrameSize")->currentText(), "640x360");
    EXPECT_EQ(Combo("ComboBoxFlip")->currentText(), "None");
    EXPECT_EQ(Row(0).text(ColClipTime), Row(0).text(ColTotalTime));

    // Storing b again without changes gives the same record.
    SelectRow(1);
    SelectRow(0);
    // Storing b a second time without edits must reproduce the copied record field for field.
    EXPECT_EQ(Row(1).Record().ClipStart, b.ClipStart);
    EXPECT_EQ(Row(1).Record().ClipSeekStart, b.ClipSeekStart);
    EXPECT_EQ(Row(1).Record().ClipEnd, b.ClipEnd);
    EXPECT_EQ(Row(1).Record().Slider.SelEnd, b.Slider.SelEnd);
    EXPECT_EQ(Row(1).Record().FrameSize, b.FrameSize);
}

TEST_F(SettingsBinding, ANewTaskStartsWithoutAClipWhateverTheTaskBeforeHad) {
    window->AddFiles({VideoFile("a.avi")});
    QTest::mouseClick(Find<QWidget>("LabelCutClip"), Qt::LeftButton);  // the caption ticks the box
    EXPECT_TRUE(Find<QCheckBox>("CheckBoxCut")->isChecked());
    EXPECT_TRUE(Find<QWidget>("BtnSetStart")->isEnabled());
    window->AddFiles({VideoFile("b.mkv")});
    // The ticked cut box is stored with a, but unlike the other settings it is not inherited: the
    // new row starts unticked with every clip control disabled.
    EXPECT_TRUE(Row(0).Record().CutChecked);
    EXPECT_TRUE(Find<QCheckBox>("CheckBoxCut")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>("CheckBoxCut")->isChecked());
    for (const char* name :
         {"BtnSetStart", "BtnSetEnd", "BtnGotoStart", "BtnGotoEnd", "LabelStart", "LabelEnd", "BtnAutoCut"})
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(Row(1).text(ColClipTime), Row(1).text(ColTotalTime));
}

TEST_F(SettingsBinding, AnEmptyFolderStoresAnEmptyOutputDirAndAFolderGetsItsSlash) {
    window->AddFiles({VideoFile("a.avi"), VideoFile("b.mkv")});
    // Edited while row 1 is current, so the empty path is stored into row 1 when row 0 is
    // selected, and stays empty instead of gaining a slash.
    Find<QLineEdit>("EditPath")->setText("");
    SelectRow(0);
    EXPECT_EQ(Row(1).Record().OutputDir, "");
    Find<QLineEdit>("EditPath")->setText("/tmp/out");
    SelectRow(1);
    // A non-empty folder is stored with a trailing slash.
    EXPECT_EQ(Row(0).Record().OutputDir, "/tmp/out/");
}

TEST_F(SettingsBinding, TheFolderDialogStartsAtTheFolderShownAndCancelKeepsIt) {
    const QString start = QString::fromStdString(AppDir());
    const QString other = QString::fromStdString(TempDir());
    auto* edit = Find<QLineEdit>("EditPath");
    edit->setText(start);
    // dialogs records each request as kind and start folder; dialogAnswers queues the replies, and
    // with none queued the dialog acts as Cancel.
    window->ChooseOutputFolder();  // Cancel
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].first, FileDialogs::ChooseFolder);
    EXPECT_EQ(dialogs[0].second, start);
    EXPECT_EQ(edit->text(), start);

    dialogAnswers.push_back({other});
    window->ChooseOutputFolder();
    EXPECT_EQ(edit->text(), other);

    // A typed folder that does not exist is no start for the dialog.
    edit->setText("/no/such/folder");
    window->ChooseOutputFolder();
    // A typed folder that does not exist gives the dialog an empty start, while the text stays as
    // typed.
    EXPECT_EQ(dialogs.back().second, "");
    EXPECT_EQ(edit->text(), "/no/such/folder");
}

TEST_F(SettingsBinding, TheWatermarkFileLoadsThroughQtsImageReaders) {
    const QString png = QString::fromStdString(TempDir()) + "/mark.png";
    QImage mark(20, 10, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    // A real PNG must load through Qt's image readers at 20x10, while a file named .bmp holding
    // only a few bytes must fail to load.
    ASSERT_TRUE(mark.save(png));
    const QString notAnImage = QString::fromStdString(TempDir()) + "/mark.bmp";
    QFile file(notAnImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM but nothing else");
    file.close();

    SettingsPanel& panel = *window->Settings();
    dialogAnswers.push_back({png});
    window->ChooseWatermarkFile();
    EXPECT_EQ(Find<QLineEdit>("EditPathWatermark")->text(), png);
    EXPECT_EQ(panel.WatermarkImage().size(), QSize(20, 10));

    dialogAnswers.push_back({notAnImage});
    window->ChooseWatermarkFile();
    // A file that cannot be read clears both the path and the image.
    EXPECT_EQ(Find<QLineEdit>("EditPathWatermark")->text(), "");
    EXPECT_TRUE(panel.WatermarkImage().isNull());

    // Cancel changes nothing.
    dialogAnswers.push_back({png});
    window->ChooseWatermarkFile();
    // The first call takes the queued PNG; the second finds no answer and acts as Cancel, leaving
    // the path unchanged.
    window->ChooseWatermarkFile();
    EXPECT_EQ(Find<QLineEdit>("EditPathWatermark")->text(), png);
}

TEST_F(SettingsBinding, WatermarkControlsFollowTheBoxAndThePosition) {
    auto* active = Find<QCheckBox>("CheckBoxWatermark");
    auto* x = Find<QSpinBox>("SpinEditX");
    auto* y = Find<QSpinBox>("SpinEditY");
    // X and Y are enabled only while the box is ticked and, respectively, the horizontal or
    // vertical part of the position is not Center.
    EXPECT_FALSE(x->isEnabled());
    active->click();
    EXPECT_TRUE(Find<QLineEdit>("EditPathWatermark")->isEnabled());
    EXPECT_TRUE(x->isEnabled());
    EXPECT_TRUE(y->isEnabled());
    Combo("ComboBoxPostion")->setCurrentIndex(4);  // Center - Center
    EXPECT_FALSE(x->isEnabled());
    EXPECT_FALSE(y->isEnabled());
    Combo("ComboBoxPostion")->setCurrentIndex(1);  // Left - Center
    EXPECT_TRUE(x->isEnabled());
    EXPECT_FALSE(y->isEnabled());
    Combo("ComboBoxPostion")->setCurrentIndex(3);  // Center - Top
    EXPECT_FALSE(x->isEnabled());
    EXPECT_TRUE(y->isEnabled());
    // Unticking disables all the watermark controls, whatever the position.
    active->click();
    EXPECT_FALSE(x->isEnabled());
    EXPECT_FALSE(Find<QDoubleSpinBox>("SpinSizeScale")->isEnabled());
}

}  // namespace
}  // namespace orbisk::test
