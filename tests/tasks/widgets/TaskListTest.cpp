// The task list of the main window with the real engine: adding through the
// dialog and by dropping, the probe on first selection, and the three ways of
// removing rows.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/SourcePreview.h"
#include "support/WindowFixture.h"
#include "tasks/TaskFiles.h"

namespace orbisk::test {
namespace {

class TaskList : public WindowTest {
protected:
    void SetUp() override { OpenWindow(); }
};

// DropAddOrder moves the first dropped file to the end, so a.avi is added last and ends up
// selected as Row(2): the fixture's answerer would have recorded any box, so an empty `boxes`
// means the window asked nothing.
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
        // Every row shows the same text here, whatever its container.
        EXPECT_EQ(Row(i).text(ColFormat), "MP4 - MPEG-4 Video");
        // The fixtures last 1 s, so only the whole seconds are fixed. The fraction depends on how
        // each container ends the clip.
        EXPECT_TRUE(Row(i).text(ColTotalTime).startsWith("00:00:01.")) << Row(i).text(ColTotalTime).toStdString();
        EXPECT_EQ(Row(i).text(ColClipTime), Row(i).text(ColTotalTime));
        EXPECT_TRUE(Row(i).Record().Valid);
    }
    // Each row lost the selection to the next one added, and was stored then.
    EXPECT_TRUE(Row(0).Record().Stored);
    EXPECT_TRUE(Row(1).Record().Stored);
    EXPECT_FALSE(Row(2).Record().Stored);
    // 160 is the width of the testsrc picture that VideoFile asks ffmpeg for.
    EXPECT_EQ(Row(0).Record().SrcSize.Width, 160);
    // The selected source is open in the preview with its first frame on show.
    EXPECT_FALSE(Find<QWidget>("PanelViewBk")->isHidden());
    EXPECT_EQ(Find<QLabel>("LabelVideoSize")->text(), "160x120");
    EXPECT_EQ(Find<QLabel>("LabelPTS")->text(), "00:00:00.000");
    // LabelFile shows the full path of the selected source, not the row's short name.
    EXPECT_EQ(Find<QLabel>("LabelFile")->text(), a);
    EXPECT_TRUE(Find<QWidget>("TrackBarPlay")->isEnabled());
    EXPECT_TRUE(boxes.empty());
}

// Neither the output panel nor the preview image adds rows, whether it refuses the enter event
// (DropOn then stops) or ignores the drop.
TEST_F(TaskList, DropsElsewhereFoldersAndRemoteAddressesAddNothing) {
    const QString a = VideoFile("a.avi");
    DropOn(Find<QWidget>("PanelOutput"), {a});
    DropOn(Find<QWidget>("ImagePrev"), {a});
    Drop({QString::fromStdString(AppDir())});  // a folder
    EXPECT_EQ(List().RowCount(), 0);

    // A remote address beside a local file: only the file becomes a row.
    QMimeData mime;
    // DroppedLocalFiles is called directly because a drop with only a remote address would add
    // nothing either way. Mixing both shows the https entry is skipped and the local one kept.
    mime.setUrls({QUrl("https://example.org/clip.mp4"), QUrl::fromLocalFile(a)});
    EXPECT_EQ(DroppedLocalFiles(&mime), QStringList{a});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TaskList, AddsDialogFilesInTheirOrderWithTheAnyCaseVideoFilter) {
    const QString a = VideoFile("a.avi"), b = VideoFile("b.mkv");
    // One queued answer serves the first click only. The second click finds the queue empty, and
    // the answerer then returns an empty list, as Cancel would.
    dialogAnswers.push_back({a, b, a});  // the same file twice: no duplicate check
    Find<QPushButton>("BtnAdd")->click();

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].first, FileDialogs::OpenFiles);
    EXPECT_TRUE(dialogs[0].second.startsWith("Video(*.3GP;*.ASF;"));
    EXPECT_EQ(RowNames(), (QStringList{"a.avi", "b.mkv", "a.avi"}));
    // The last file added takes the selection, here the second a.avi.
    EXPECT_EQ(List().SelectedRow(), &Row(2));

    // Cancel adds nothing.
    Find<QPushButton>("BtnAdd")->click();
    EXPECT_EQ(List().RowCount(), 3);
}

// By its extension the song first counts as audio. Selecting it runs the probe, which finds no
// video stream and marks the row unusable.
TEST_F(TaskList, AnMp3RowTurnsUnusableAfterItsProbe) {
    const QString song = Mp3File("song.mp3");
    Drop({song});
    ASSERT_EQ(List().RowCount(), 1);
    EXPECT_EQ(Row(0).IconIndex(), IconUnusable);
    EXPECT_FALSE(Row(0).Record().Valid);
    EXPECT_EQ(Row(0).text(ColTotalTime), "");
    EXPECT_TRUE(Find<QWidget>("PanelViewBk")->isHidden());
    EXPECT_FALSE(Find<QWidget>("TrackBarPlay")->isEnabled());
    EXPECT_EQ(Find<QLabel>("LabelVideoSize")->text(), "N/A");

    // Selecting a usable row and then the unusable one again leaves the preview empty.
    Drop({VideoFile("a.avi")});
    EXPECT_FALSE(Find<QWidget>("PanelViewBk")->isHidden());
    List().setCurrentItem(&Row(0));
    EXPECT_TRUE(Find<QWidget>("PanelViewBk")->isHidden());
    EXPECT_EQ(Find<QLabel>("LabelFile")->text(), "Ready");
    // The video row was stored when it lost the selection. The unusable row is never stored, even
    // after losing it.
    EXPECT_TRUE(Row(1).Record().Stored);
    EXPECT_FALSE(Row(0).Record().Stored);
    EXPECT_EQ(Row(0).IconIndex(), IconUnusable);
}

// The file has a video extension, so only the failed probe makes it unusable. No message box is
// shown for the failure.
TEST_F(TaskList, AnUnreadableFileIsUnusableAndShowsNoMessage) {
    const std::string broken = TempDir() + "/broken.mp4";
    QFile file(QString::fromStdString(broken));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video at all");
    file.close();
    Drop({QString::fromStdString(broken)});
    ASSERT_EQ(List().RowCount(), 1);
    EXPECT_EQ(Row(0).IconIndex(), IconUnusable);
    EXPECT_FALSE(Row(0).Record().Valid);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TaskList, AClickBesideTheRowsStoresTheTaskAndTheSameRowAgainLoadsNothing) {
    // Showing the window lays the list out, so the viewport has a real height and the click points
    // below land on or beside the row.
    window->show();
    Drop({VideoFile("a.avi")});
    ASSERT_FALSE(Row(0).Record().Stored);
    // Five pixels above the viewport's bottom lies below the only row, so the click selects
    // nothing.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, QPoint(20, List().viewport()->height() - 5));
    EXPECT_EQ(List().SelectedRow(), nullptr);
    EXPECT_TRUE(Row(0).Record().Stored);
    EXPECT_EQ(window->CurrentItem(), &Row(0));

    // Selecting it again neither probes nor loads: the panel keeps a change made meanwhile.
    Find<QComboBox>("ComboBoxAudioChannel")->setCurrentIndex(1);
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualItemRect(&Row(0)).center());
    EXPECT_EQ(List().SelectedRow(), &Row(0));
    EXPECT_EQ(Find<QComboBox>("ComboBoxAudioChannel")->currentIndex(), 1);
    // Re-selecting the row neither stored the panel nor reloaded it, so the record keeps Auto
    // while the combo keeps 1.
    EXPECT_EQ(Row(0).Record().Channels, ChannelMode::Auto);
}

// Four rows, checked, unchecked, checked, unchecked, the last one highlighted.
class Removal : public TaskList {
protected:
    void SetUp() override {
        TaskList::SetUp();
        AddFourRows();
    }
    void AddFourRows() {
        // The engine must be loaded before AddFiles. The four rows are added in order, so d.avi is
        // last and highlighted.
        ASSERT_TRUE(window->EnsureLibraries());
        window->AddFiles({VideoFile("a.avi"), VideoFile("b.mkv"), VideoFile("c.mp4"), VideoFile("d.avi")});
        Row(1).SetChecked(false);
        Row(3).SetChecked(false);
    }
    void ExpectNoCurrentTaskAndAResetPanel() {
        EXPECT_EQ(window->CurrentItem(), nullptr);
        EXPECT_EQ(List().SelectedRow(), nullptr);
        EXPECT_TRUE(Find<QWidget>("PanelViewBk")->isHidden());
        EXPECT_EQ(Find<QComboBox>("ComboBoxEncoder")->currentIndex(), 0);
        EXPECT_EQ(Find<QComboBox>("ComboBoxAudioChannel")->currentIndex(), 0);
    }
};

TEST_F(Removal, RemoveSelectedTakesTheCheckedRowsWhicheverIsHighlighted) {
    // The setting belongs to the current task d.avi, and it shows whether the panel is reset.
    Find<QComboBox>("ComboBoxAudioChannel")->setCurrentIndex(2);
    Find<QAction>("PM_RemoveSelected")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxes::Question);
    EXPECT_EQ(boxes[0].text, "Remove checked tasks, are you sure?");
    EXPECT_EQ(boxes[0].caption, "Information");
    // a and c were checked and go; d moves up to Row(1) and stays current.
    EXPECT_EQ(RowNames(), (QStringList{"b.mkv", "d.avi"}));
    // The highlighted row d stayed, and with it the current task and the panel.
    EXPECT_EQ(window->CurrentItem(), &Row(1));
    EXPECT_EQ(Find<QComboBox>("ComboBoxAudioChannel")->currentIndex(), 2);
}

// b and d are unchecked, and d is the current task, so its removal clears the current task and
// resets the panel.
TEST_F(Removal, RemoveUnselectedTakesTheUncheckedRowsAndWithTheHighlightedOneTheCurrentTask) {
    Find<QComboBox>("ComboBoxAudioChannel")->setCurrentIndex(2);
    Find<QAction>("PM_RemoveUnselected")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Remove unchecked tasks, are you sure?");
    EXPECT_EQ(RowNames(), (QStringList{"a.avi", "c.mp4"}));
    ExpectNoCurrentTaskAndAResetPanel();
}

TEST_F(Removal, AnsweringNoRemovesNothing) {
    // With answerYes false, each question is answered No, and both actions still ask first.
    answerYes = false;
    Find<QAction>("PM_RemoveSelected")->trigger();
    Find<QAction>("PM_Removeall")->trigger();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(List().RowCount(), 4);
    EXPECT_EQ(window->CurrentItem(), &Row(3));
}

TEST_F(Removal, RemoveAllAsksThenEmptiesTheList) {
    Find<QAction>("PM_Removeall")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Remove all tasks, are you sure?");
    EXPECT_EQ(List().RowCount(), 0);
    ExpectNoCurrentTaskAndAResetPanel();

    // An empty list asks nothing.
    Find<QAction>("PM_Removeall")->trigger();
    Find<QAction>("PM_RemoveSelected")->trigger();
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Removal, TheContextMenuRemovesTheHighlightedRowWithoutAsking) {
    // PrepareTaskMenu sets whether PM_RemoveSel is enabled from the highlighted row, as opening
    // the menu would.
    window->PrepareTaskMenu();
    EXPECT_TRUE(Find<QAction>("PM_RemoveSel")->isEnabled());
    Find<QAction>("PM_RemoveSel")->trigger();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(RowNames(), (QStringList{"a.avi", "b.mkv", "c.mp4"}));
    ExpectNoCurrentTaskAndAResetPanel();

    // The removal left no highlighted row, so the action is disabled.
    window->PrepareTaskMenu();
    EXPECT_FALSE(Find<QAction>("PM_RemoveSel")->isEnabled());

    // Selecting a row again after the removal probes and shows it.
    List().setCurrentItem(&Row(0));
    EXPECT_EQ(window->CurrentItem(), &Row(0));
    EXPECT_FALSE(Find<QWidget>("PanelViewBk")->isHidden());
}

}  // namespace
}  // namespace orbisk::test
