// The message catalogue: every key with its English text until a language
// gives another, and a key set empty stays empty.
#include "i18n/MessageCatalogue.h"

#include <gtest/gtest.h>

namespace orbisk {
namespace {

// Spot-checks 17 English texts, then shows there are 29 keys in all, each starting as its own
// nonempty English text.
TEST(MessageCatalogue, HoldsEveryKeyWithItsEnglishText) {
    MessageCatalogue catalogue;
    const std::pair<const char*, const char*> expected[] = {
        {"MS_Auto", "Auto"},
        {"MS_Ready", "Ready"},
        {"MS_Close", "Ok"},
        {"MS_Error", "Error"},
        {"MS_ErrorLib", "Can not load library!"},
        {"MS_ErrorSettings", "The settings could not be saved:"},
        {"MS_Info", "Information"},
        {"MS_InfoConfirm", "1% conversion tasks are about to start:2%Are you sure?"},
        {"MS_InfoDelAll", "Remove all tasks, are you sure?"},
        {"MS_InfoDelSel", "Remove checked tasks, are you sure?"},
        {"MS_InfoDelUnSel", "Remove unchecked tasks, are you sure?"},
        {"MS_Video", "Video"},
        {"MS_ErrorWatermark", "the watermark is on, but no image is chosen for it."},
        {"MS_OK", "OK"},
        {"MS_Yes", "Yes"},
        {"MS_No", "No"},
        {"MS_InfoStopping", "Stopping..."},
    };
    // Structured binding walks the key-text pairs; the key is streamed so a failure names it.
    for (const auto& [key, text] : expected) EXPECT_EQ(catalogue.Text(key), QString::fromUtf8(text)) << key;
    EXPECT_EQ(MessageCatalogue::Keys().size(), 29);
    for (const QString& key : MessageCatalogue::Keys()) {
        EXPECT_FALSE(catalogue.Text(key).isEmpty()) << key.toStdString();
        EXPECT_EQ(catalogue.Text(key), MessageCatalogue::EnglishText(key));
    }
}

// A known key takes even an empty text, an unknown key is ignored and reads as empty, and Reset
// brings every key back to English.
TEST(MessageCatalogue, SetsKnownKeysOnlyAndResetsToEnglish) {
    MessageCatalogue catalogue;
    catalogue.SetText("MS_Ready", "");
    catalogue.SetText("MS_Unknown", "x");
    EXPECT_EQ(catalogue.Text("MS_Ready"), "");
    EXPECT_EQ(catalogue.Text("MS_Unknown"), "");
    catalogue.Reset();
    EXPECT_EQ(catalogue.Text("MS_Ready"), "Ready");
}

}  // namespace
}  // namespace orbisk
