// The main window's life: the engine loaded on the first add or drop (and the
// error when the program folder has none), the lock during a batch, and the
// close that releases every task.
#include <QLabel>
#include <QPushButton>

#include "preview/widgets/SourcePreview.h"
#include "support/WindowFixture.h"

namespace orbisk::test {
namespace {

class WithoutLibAv : public WindowTest {
protected:
    void SetUp() override { OpenWindow(false); }
};

TEST_F(WithoutLibAv, TheFirstAddShowsTheLibraryErrorAndAddsNoRow) {
    dialogAnswers.push_back({VideoFile("a.avi")});
    Find<QPushButton>("BtnAdd")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxes::Error);
    EXPECT_EQ(boxes[0].text, "Can not load library!");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_TRUE(dialogs.empty());  // the dialog never opened
    EXPECT_EQ(List().RowCount(), 0);

    // A drop tries again, with the same outcome.
    Drop({VideoFile("a.avi")});
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(List().RowCount(), 0);
    EXPECT_FALSE(window->Encoder().LibrariesLoaded());
}

class LifeCycle : public WindowTest {
protected:
    void SetUp() override { OpenWindow(); }
};

TEST_F(LifeCycle, NothingIsLoadedUntilTheFirstFileComes) {
    EXPECT_FALSE(window->Encoder().LibrariesLoaded());
    Drop({VideoFile("a.avi")});
    EXPECT_TRUE(window->Encoder().LibrariesLoaded());
    EXPECT_EQ(List().RowCount(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LifeCycle, LockShowsAStillPictureInPlaceOfTheWorkingAreaUntilUnlocked) {
    window->show();
    Drop({VideoFile("a.avi")});
    auto* face = Find<QWidget>("PanelFace");
    auto* lock = Find<QLabel>("ImageLock");
    EXPECT_TRUE(lock->isHidden());

    window->LockMainWindow();
    EXPECT_FALSE(lock->isHidden());
    EXPECT_EQ(lock->geometry(), face->geometry());
    EXPECT_EQ(lock->pixmap().size(), face->size());
    EXPECT_TRUE(Find<QWidget>("PanelSource")->isHidden());
    EXPECT_TRUE(Find<QWidget>("PanelOutput")->isHidden());
    EXPECT_FALSE(Find<QWidget>("LabelLanguage")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("ImageLanguage")->isEnabled());

    window->UnlockMainWindow();
    EXPECT_TRUE(lock->isHidden());
    EXPECT_FALSE(Find<QWidget>("PanelSource")->isHidden());
    EXPECT_FALSE(Find<QWidget>("PanelOutput")->isHidden());
    EXPECT_TRUE(Find<QWidget>("LabelLanguage")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("ImageLanguage")->isEnabled());
}

TEST_F(LifeCycle, ClosingReleasesEveryTaskAndClosesThePreview) {
    window->show();
    Drop({VideoFile("a.avi"), VideoFile("b.mkv")});
    ASSERT_EQ(List().RowCount(), 2);
    window->close();
    EXPECT_EQ(List().RowCount(), 0);
    EXPECT_EQ(window->CurrentItem(), nullptr);
    EXPECT_EQ(window->Preview()->Decoder()->FormatName(), "");
    EXPECT_TRUE(boxes.empty());  // closing asks nothing
}

}  // namespace
}  // namespace orbisk::test
