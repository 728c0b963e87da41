// The task list of the main window with the real engine: adding through the
// dialog and by dropping, the probe on first selection, and the three ways of
// removing rows.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include "app/WindowFixture.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/SourcePreview.h"
#include "tasks/TaskFiles.h"

namespace orbisk::test {
namespace {

class TaskList : public WindowTest {
protected:
    void SetUp() override { OpenWindow(); }
};

TEST_F(TaskList, ThreeDroppedFilesBecomeRowsBCAWithTheFirstSelected) {
    const QString a = VideoFile("a.avi"), b = VideoFile("b.mkv"), c = VideoFile("c.mp4");
    Drop({a, b, c});

    EXPECT_EQ(RowNames(), (QStringList{"b.mkv", "c.mp4", "a.avi"}));
    ASSERT_NE(List().SelectedRow(), nullptr);
    EXPECT_EQ(List().SelectedRow(), &Row(2));
    EXPECT_EQ(window->CurrentItem(), &Row(2));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Row(i).Checked());
        EXPECT_EQ(Row(i).IconIndex(), IconVideo);
        EXPECT_EQ(Row(i).text(ColFormat), "MP4 - MPEG-4 Video");
        EXPECT_TRUE(Row(i).text(ColTotalTime).startsWith("00:00:01.")) << Row(i).text(ColTotalTime).toStdString();
        EXPECT_EQ(Row(i).text(ColClipTime), Row(i).text(ColTotalTime));
        EXPECT_TRUE(Row(i).Record().Valid);
    }
    // Each row lost the selection to the next one added, and was stored then.
    EXPECT_TRUE(Row(0).Record().Stored);
    EXPECT_TRUE(Row(1).Record().Stored);
    EXPECT_FALSE(Row(2).Record().Stored);
    EXPECT_EQ(Row(0).Record().SrcWidth, 160);
    // The selected source is open in the preview with its first frame on show.
    EXPECT_FALSE(Find<QWidget>("PanelViewBk")->isHidden());
    EXPECT_EQ(Find<QLabel>("LabelVideoSize")->text(), "160x120");
    EXPECT_EQ(Find<QLabel>("LabelPTS")->text(), "00:00:00.000");
    EXPECT_EQ(Find<QLabel>("LabelFile")->text(), a);
    EXPECT_TRUE(Find<QWidget>("TrackBarPlay")->isEnabled());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace orbisk::test
