// The main window as it opens: its size, and every control and menu entry
// that language files address by name, in its starting state.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include "output/widgets/SettingsPanel.h"
#include "support/WindowFixture.h"

namespace orbisk::test {
namespace {

// Each test checks the window as it is right after opening, before any file is added.
class MainWindowSkeleton : public WindowTest {
protected:
    void SetUp() override { OpenWindow(); }
};

TEST_F(MainWindowSkeleton, IsAFixedWindowOfTheDesignedClientSize) {
    EXPECT_EQ(window->objectName(), "FrmDUruzazivu");
    // Size, minimum and maximum all equal, so the window cannot be resized.
    EXPECT_EQ(window->size(), QSize(842, 544));
    EXPECT_EQ(window->minimumSize(), QSize(842, 544));
    EXPECT_EQ(window->maximumSize(), QSize(842, 544));
    // AppPath ends in '/', while AppDir has none.
    EXPECT_EQ(window->AppPath(), QString::fromStdString(AppDir()) + "/");
}

// findChildren searches the whole tree. Expecting exactly 1 catches a name that is missing and a
// name used twice, since a language file addressing it would then reach the wrong control or none.
TEST_F(MainWindowSkeleton, EveryNamedControlExistsOnce) {
    const char* const names[] = {
        // window, title strip and working area
        "ImageBk", "ImageBkPic", "LabelFormTop", "LabelTitle", "ImageLanguage", "LabelLanguage", "BtnSysMinSize",
        "BtnSysClose", "ImageLock", "PanelFace", "PanelSource", "PanelOutput", "LabelSource", "LabelOutput",
        // task list
        "BtnAdd", "BtnClear", "ListViewFiles",
        // preview
        "PanelViewBk", "ImageViewBk", "ImagePrev", "TrackBarPlay", "BtnPrvKeyFrame", "BtnNextFrame", "BtnNextKeyFrame",
        "LabelPTS", "LabelVideoSize", "LabelFile", "BtnPreview",
        // settings
        "ComboBoxFormat", "EditPath", "PanelVideo", "LabelVideo", "PageControlVideo", "ComboBoxEncoder",
        "ComboBoxFrameSize", "RadioGroupSize", "ComboBoxVideoBitRate", "ComboBoxFrameRate", "ComboBoxAspectRatio",
        "CheckBoxWatermark", "EditPathWatermark", "ComboBoxPostion", "SpinEditX", "SpinEditY", "SpinSizeScale",
        "ComboBoxFlip", "ComboBoxRotate", "PanelAudio", "LabelAudio", "ComboBoxAudioEncoder", "ComboBoxAudioBitRate",
        "ComboBoxAudioSR", "ComboBoxAudioChannel",
        // clip and convert
        "CheckBoxCut", "LabelCutClip", "BtnSetStart", "BtnSetEnd", "BtnGotoStart", "BtnGotoEnd", "LabelStart",
        "LabelEnd", "BtnAutoCut", "BtnSave",
        // menus
        "PopupMenuLanguage", "PopupMenuRemove", "PopupMenuTask", "PopupMenuPreview"};
    for (const char* name : names)
        EXPECT_EQ(window->findChildren<QObject*>(QString::fromLatin1(name)).size(), 1) << name;

    // Menu actions are only checked to exist; findChild returns the first match, so duplicates
    // would pass here.
    const char* const entries[] = {"PM_Removeall", "PM_RemoveSelected", "PM_RemoveUnselected",
                                   "PM_RemoveSel", "PM_OutputVideo",    "PM_SourceVideo"};
    for (const char* name : entries) EXPECT_NE(window->findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(MainWindowSkeleton, StartsWithTheDefaultFormatAClosedPreviewAndTheListsAtAuto) {
    // Only the count of formats and the default one are fixed here, not their order or the other
    // texts.
    EXPECT_EQ(Find<QComboBox>("ComboBoxFormat")->count(), 19);
    EXPECT_EQ(Find<QComboBox>("ComboBoxFormat")->currentText(), "MP4 - MPEG-4 Video");
    for (const char* name :
         {"ComboBoxEncoder", "ComboBoxFrameSize", "ComboBoxVideoBitRate", "ComboBoxFrameRate", "ComboBoxAspectRatio",
          "ComboBoxAudioEncoder", "ComboBoxAudioBitRate", "ComboBoxAudioSR", "ComboBoxAudioChannel"}) {
        // Every one of these lists must start at its first entry, and that entry must read "Auto".
        auto* list = Find<QComboBox>(name);
        EXPECT_EQ(list->currentIndex(), 0) << name;
        EXPECT_EQ(list->itemText(0), "Auto") << name;
    }
    EXPECT_EQ(Find<QComboBox>("ComboBoxVideoBitRate")->count(), 30);
    EXPECT_EQ(Find<QComboBox>("ComboBoxEncoder")->count(), 4);  // Auto, H.264, MPEG4, XviD

    auto* tabs = Find<QTabWidget>("PageControlVideo");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Normal");
    EXPECT_EQ(tabs->tabText(1), "Water Mark");
    EXPECT_EQ(tabs->tabText(2), "Edit");

    // With no source open, the preview panel is hidden and the seek bar and clip box are disabled.
    // The labels show their placeholders: zero time, N/A and Ready.
    EXPECT_TRUE(Find<QWidget>("PanelViewBk")->isHidden());
    EXPECT_FALSE(Find<QWidget>("TrackBarPlay")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>("CheckBoxCut")->isEnabled());
    EXPECT_EQ(Find<QLabel>("LabelPTS")->text(), "00:00:00.000");
    EXPECT_EQ(Find<QLabel>("LabelVideoSize")->text(), "N/A");
    EXPECT_EQ(Find<QLabel>("LabelFile")->text(), "Ready");
    EXPECT_EQ(Find<QLabel>("LabelStart")->text(), "N/A");
    EXPECT_FALSE(Find<QWidget>("EditPathWatermark")->isEnabled());
    EXPECT_EQ(List().columnCount(), 5);
    // Widths are listed by column index. The loop always checks five columns, even when the column
    // count check above has failed.
    const int widths[] = {150, 90, 80, 80, 80};
    for (int column = 0; column < 5; ++column) EXPECT_EQ(List().columnWidth(column), widths[column]);
}

}  // namespace
}  // namespace orbisk::test
