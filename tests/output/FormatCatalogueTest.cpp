/*
 * Checks the fixed format table and the choice lists built from it. GetFormatInfo reads one row
 * and column of the table, and the list functions take a row's extension and key to give its
 * encoder, size, rate and bit-rate lists. FillSettingLists puts an auto text before each list and
 * carries the previous texts over to the new format. A choice therefore follows a format switch
 * while the new list still offers its text, and falls back to item 0 otherwise.
 */
#include "output/FormatCatalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace orbisk {
namespace {

using Strings = std::vector<std::string>;

// Column shortcuts used by the row loops below.
std::string Ext(int row) { return GetFormatInfo(row, kFormatExt); }
std::string Key(int row) { return GetFormatInfo(row, kFormatKey); }

// Rows or columns outside the table give empty text rather than failing, while every row below
// kFormatCount has all three columns filled.
TEST(FormatCatalogue, RowsAndColumnsOutsideTheTableAreEmpty) {
    EXPECT_EQ(GetFormatInfo(19, 0), "");
    EXPECT_EQ(GetFormatInfo(-1, 0), "");
    EXPECT_EQ(GetFormatInfo(0, 3), "");
    EXPECT_EQ(GetFormatInfo(0, -1), "");
    for (int row = 0; row < kFormatCount; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_FALSE(GetFormatInfo(row, column).empty()) << row << "," << column;
}

// rfind at position 0 tests only for a prefix: each description must begin with the upper-case
// extension and " - ", and no two rows may share a description.
TEST(FormatCatalogue, DescriptionsAreUniqueAndStartWithTheUpperCaseExtension) {
    std::set<std::string> descriptions;
    for (int row = 0; row < kFormatCount; ++row) {
        std::string description = GetFormatInfo(row, kFormatDescription);
        descriptions.insert(description);
        std::string upper = Ext(row);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(description.rfind(upper + " - ", 0), 0u) << description;
    }
    EXPECT_EQ(descriptions.size(), static_cast<size_t>(kFormatCount));
    EXPECT_EQ(GetFormatInfo(kDefaultFormatRow, kFormatDescription), "MP4 - MPEG-4 Video");
    EXPECT_EQ(GetFormatInfo(8, kFormatDescription), "MP4 - iPod Touch H.264 Video");
    EXPECT_EQ(GetFormatInfo(18, kFormatDescription), "WMA - Windows Media Audio");
}

// Rows 14 onward are the audio-only ones, starting with aac at row 14.
TEST(FormatCatalogue, AudioOnlyRowsAreTheLastFive) {
    for (int row = 0; row < kFormatCount; ++row) EXPECT_EQ(IsAudioOnly(Key(row)), row >= 14) << row;
    EXPECT_EQ(Ext(14), "aac");
    EXPECT_EQ(Ext(17), "wav");
}

// Several rows share the mp4 extension and differ only by key, which is why the list functions
// take both extension and key.
TEST(FormatCatalogue, SevenRowsShareTheMp4Extension) {
    int mp4Rows = 0;
    for (int row = 0; row < kFormatCount; ++row) mp4Rows += Ext(row) == "mp4";
    EXPECT_EQ(mp4Rows, 7);
    EXPECT_EQ(Key(6), "iphone-h.264");
    EXPECT_EQ(Key(11), "psp-mpeg4");
}

// Rotation is refused for row 0 and for rows 6 to 11, the phone and player mp4 rows, and allowed
// on every other row.
TEST(FormatCatalogue, RotationOnlyWherePlayersAcceptIt) {
    for (int row = 0; row < kFormatCount; ++row) {
        bool expected = !(row == 0 || (row >= 6 && row <= 11));
        EXPECT_EQ(RotationAllowed(Ext(row), Key(row)), expected) << GetFormatInfo(row, kFormatDescription);
    }
}

// VideoBitRateValues has 29 entries from 200 to 3000; the other lists are short and fixed.
TEST(FormatCatalogue, FixedLists) {
    Strings rates = VideoBitRateValues();
    ASSERT_EQ(rates.size(), 29u);
    EXPECT_EQ(rates.front(), "200");
    EXPECT_EQ(rates[1], "300");
    EXPECT_EQ(rates.back(), "3000");
    EXPECT_EQ(SampleRateValues(), (Strings{"8000", "11025", "22050", "44100"}));
    EXPECT_EQ(ChannelValues(), (Strings{"Mono", "Stereo"}));
    EXPECT_EQ(AspectRatioValues(), (Strings{"4:3", "16:9"}));
}

struct EncoderCase {
    int row;
    Strings video;
    Strings audio;
};

// Audio-only rows 14 to 18 offer no encoders; each other row has its own video and audio list,
// picked by extension and key.
TEST(FormatCatalogue, EncoderListsPerRow) {
    const Strings x264Mpeg4Xvid{"H.264", "MPEG4", "XviD"};
    const Strings aacMp3{"AAC", "MP3"};
    const EncoderCase cases[] = {
        {0, {"H.263", "H.264", "MPEG4", "XviD"}, {"AAC"}},
        {1, x264Mpeg4Xvid, {"AC3", "MP3"}},
        {2, {"H.264", "Sorenson H.263"}, aacMp3},
        {3, {"H.264", "XviD"}, {"AAC", "AC3", "MP3"}},
        {4, x264Mpeg4Xvid, aacMp3},
        {5, x264Mpeg4Xvid, aacMp3},
        {6, {"H.264"}, aacMp3},
        {7, {"MPEG4", "XviD"}, aacMp3},
        {8, {"H.264"}, aacMp3},
        {9, {"MPEG4", "XviD"}, aacMp3},
        {10, {"H.264"}, aacMp3},
        {11, {"MPEG4", "XviD"}, aacMp3},
        {12, {"MPEG-1 video", "MPEG-2 video"}, {"AC3"}},
        {13, {"Windows Media Video 7", "Windows Media Video 8"}, {"Windows Media Audio 1", "Windows Media Audio 2"}},
        {14, {}, {}},
        {15, {}, {}},
        {16, {}, {}},
        {17, {}, {}},
        {18, {}, {}},
    };
    for (const EncoderCase& c : cases) {
        EXPECT_EQ(VideoEncoderValues(Ext(c.row), Key(c.row)), c.video) << c.row;
        EXPECT_EQ(AudioEncoderValues(Ext(c.row), Key(c.row)), c.audio) << c.row;
    }
}

// Device keys get their own short size lists, and the rows listed in the loop all share the
// general list.
TEST(FormatCatalogue, FrameSizeListsPerKey) {
    const Strings general{"176x144", "192x168", "240x180", "320x240", "352x288", "480x272",
                          "640x360", "720x480", "720x576", "800x600", "1024x768"};
    EXPECT_EQ(FrameSizeValues("3gp", "3gp"), (Strings{"128x96", "176x144", "352x288"}));
    EXPECT_EQ(FrameSizeValues("mp4", "psp-h.264"), (Strings{"320x240", "480x272", "720x480"}));
    EXPECT_EQ(FrameSizeValues("mp4", "psp-mpeg4"), (Strings{"320x240", "368x208", "480x272"}));
    // The iPod rows carry 480x480 where the iPhone rows carry 480x320.
    EXPECT_EQ(FrameSizeValues("mp4", "ipod-h.264"), (Strings{"320x240", "480x480", "640x480", "960x640", "1136x640"}));
    EXPECT_EQ(FrameSizeValues("mp4", "ipod-mpeg4"), (Strings{"320x240", "480x480", "640x480"}));
    EXPECT_EQ(FrameSizeValues("mp4", "iphone-h.264"),
              (Strings{"320x240", "480x320", "640x480", "720x480", "960x640", "1136x640"}));
    EXPECT_EQ(FrameSizeValues("mp4", "iphone-mpeg4"), (Strings{"320x240", "480x320", "640x480"}));
    for (int row : {1, 2, 3, 4, 5, 12, 13, 14, 18}) EXPECT_EQ(FrameSizeValues(Ext(row), Key(row)), general) << row;
}

// 3GP gets low frame rates and fractional audio bit rates. Every other row shares one frame-rate
// list and, except WAV at row 17, one audio bit-rate list.
TEST(FormatCatalogue, FrameRateAndAudioBitRateListsSet3gpApart) {
    EXPECT_EQ(FrameRateValues("3gp", "3gp"), (Strings{"2", "3", "5", "10", "12", "15"}));
    EXPECT_EQ(AudioBitRateValues("3gp", "3gp"), (Strings{"4.75", "5.15", "5.9", "6.7", "7.4", "7.95", "10.2", "12.2"}));
    for (int row = 1; row < kFormatCount; ++row) {
        EXPECT_EQ(FrameRateValues(Ext(row), Key(row)), (Strings{"10", "12", "15", "20", "25", "30"})) << row;
        if (row == 17) continue;
        EXPECT_EQ(AudioBitRateValues(Ext(row), Key(row)),
                  (Strings{"16", "32", "48", "64", "96", "128", "160", "192", "320"}))
            << row;
    }
    // WAV holds PCM, whose bit rate follows from its rate and channels.
    EXPECT_EQ(AudioBitRateValues("wav", "audio"), Strings{});
}

// Reads back the text of each list's selection in the order SettingTexts takes them, so one
// format's choices can be fed into the next.
SettingTexts SelectedTexts(const SettingLists& lists) {
    return {lists.VideoEncoder.SelectedText(), lists.AudioEncoder.SelectedText(), lists.FrameRate.SelectedText(),
            lists.FrameSize.SelectedText(), lists.AudioBitRate.SelectedText()};
}

// Rebuilds all lists for a row, carrying the previous choices over by text.
SettingLists SwitchTo(int row, const SettingTexts& previous) { return FillSettingLists(Ext(row), Key(row), previous); }

// The auto text passed in becomes item 0 of every list and the default selection; the later tests,
// which pass none, get Auto.
TEST(FillSettingLists, EveryListStartsWithTheAutoText) {
    SettingLists lists = FillSettingLists("avi", "avi", {}, "Automatisch");
    for (const SettingList* list :
         {&lists.VideoEncoder, &lists.AudioEncoder, &lists.FrameRate, &lists.FrameSize, &lists.AudioBitRate}) {
        EXPECT_EQ(list->Items.front(), "Automatisch");
        EXPECT_EQ(list->Selected, 0);
    }
    EXPECT_EQ(lists.VideoEncoder.Items, (Strings{"Automatisch", "H.264", "MPEG4", "XviD"}));
}

// H.264 keeps its choice through AVI and MKV, which offer it, and resets to Auto at WMV, which
// does not.
TEST(FillSettingLists, VideoEncoderSurvivesFormatSwitchesWhileOffered) {
    SettingLists lists = SwitchTo(5, {});
    lists.VideoEncoder.Selected = 1;
    ASSERT_EQ(lists.VideoEncoder.SelectedText(), "H.264");

    lists = SwitchTo(1, SelectedTexts(lists));  // AVI
    EXPECT_EQ(lists.VideoEncoder.SelectedText(), "H.264");
    EXPECT_EQ(lists.VideoEncoder.Selected, 1);

    lists = SwitchTo(3, SelectedTexts(lists));  // MKV
    EXPECT_EQ(lists.VideoEncoder.SelectedText(), "H.264");

    lists = SwitchTo(13, SelectedTexts(lists));  // WMV
    EXPECT_EQ(lists.VideoEncoder.Selected, 0);
    EXPECT_EQ(lists.VideoEncoder.SelectedText(), "Auto");
}

// Indices count the auto item. MP3, second in AVI's AC3, MP3 list, is index 2, and 15, third of
// the rates, is index 3. The general sizes lack 640x480, so that list falls back to 0.
TEST(FillSettingLists, ChoicesMoveToTheirNewPositions) {
    SettingTexts previous;
    previous.AudioEncoder = "MP3";
    previous.FrameRate = "15";
    previous.FrameSize = "640x480";
    SettingLists lists = SwitchTo(1, previous);  // AVI: AC3, MP3; general sizes have no 640x480
    EXPECT_EQ(lists.AudioEncoder.Selected, 2);
    EXPECT_EQ(lists.FrameRate.Selected, 3);
    EXPECT_EQ(lists.FrameSize.Selected, 0);

    lists = SwitchTo(7, previous);  // iPhone MPEG-4: AAC, MP3; 640x480 is offered
    EXPECT_EQ(lists.AudioEncoder.Selected, 2);
    EXPECT_EQ(lists.FrameSize.SelectedText(), "640x480");

    lists = SwitchTo(0, previous);  // 3GP: only AAC; 15 is the last rate
    EXPECT_EQ(lists.AudioEncoder.Selected, 0);
    EXPECT_EQ(lists.FrameRate.SelectedText(), "15");
    EXPECT_EQ(lists.FrameRate.Selected, 6);
}

// 12.2 exists only in the 3GP list and 128 only in the others, so each survives within its side
// and resets to 0 when crossing over.
TEST(FillSettingLists, AudioBitRateDropsBetween3gpAndOtherFormats) {
    SettingTexts previous;
    previous.AudioBitRate = "12.2";
    EXPECT_EQ(SwitchTo(0, previous).AudioBitRate.SelectedText(), "12.2");
    EXPECT_EQ(SwitchTo(5, previous).AudioBitRate.Selected, 0);
    previous.AudioBitRate = "128";
    EXPECT_EQ(SwitchTo(5, previous).AudioBitRate.SelectedText(), "128");
    EXPECT_EQ(SwitchTo(0, previous).AudioBitRate.Selected, 0);
    // The two lists share no text, so every choice falls back when crossing.
    for (const std::string& rate : AudioBitRateValues("3gp", "3gp")) {
        previous.AudioBitRate = rate;
        EXPECT_EQ(SwitchTo(1, previous).AudioBitRate.Selected, 0) << rate;
    }
}

// Audio-only rows offer only Auto for encoders but keep the general size and bit-rate lists, so
// the chosen size and bit rate stay selected.
TEST(FillSettingLists, AudioOnlyFormatsOfferNoEncoders) {
    SettingTexts previous{"H.264", "AAC", "25", "320x240", "128"};
    for (int row = 14; row < kFormatCount; ++row) {
        SettingLists lists = SwitchTo(row, previous);
        EXPECT_EQ(lists.VideoEncoder.Items, (Strings{"Auto"})) << row;
        EXPECT_EQ(lists.AudioEncoder.Items, (Strings{"Auto"})) << row;
        EXPECT_EQ(lists.VideoEncoder.Selected, 0);
        // The hidden lists still hold the general values, and keep their choices.
        EXPECT_EQ(lists.FrameSize.SelectedText(), "320x240");
        if (row == 17) {  // WAV's PCM takes no bit rate: Auto is all there is
            EXPECT_EQ(lists.AudioBitRate.Items, (Strings{"Auto"}));
            continue;
        }
        EXPECT_EQ(lists.AudioBitRate.SelectedText(), "128");
    }
}

// Auto in every slot selects item 0, since Auto is itself item 0.
TEST(FillSettingLists, AutoTextAsPreviousChoiceSelectsItemZero) {
    SettingLists lists = SwitchTo(2, {"Auto", "Auto", "Auto", "Auto", "Auto"});
    EXPECT_EQ(lists.VideoEncoder.Selected, 0);
    EXPECT_EQ(lists.FrameSize.Selected, 0);
    EXPECT_EQ(lists.AudioBitRate.Selected, 0);
}

// MakeSettingList also puts Auto first. The 29 rates therefore give 30 items, an empty text
// selects 0, and Stereo, second of Mono and Stereo, is index 2.
TEST(MakeSettingList, FixedListsSelectAutoAtStart) {
    SettingList list = MakeSettingList(VideoBitRateValues(), "");
    EXPECT_EQ(list.Items.size(), 30u);
    EXPECT_EQ(list.Selected, 0);
    list = MakeSettingList(ChannelValues(), "Stereo");
    EXPECT_EQ(list.Selected, 2);
}

}  // namespace
}  // namespace orbisk
