/*
 * Tests how a stored task becomes command-line text. ComputeOutputValues derives per-format values
 * such as size, rate, codecs and bit rates. BuildInputOptions and BuildOutputOptions turn the task
 * into option strings and file names. Each test starts from AutoTask, a record with every setting
 * on Auto for one catalogue row, and FourProcessors, a context claiming four processors. It
 * changes a few fields, rebuilds, and compares the whole string or looks for single options with
 * Has. Every built string starts with a space and every output string ends with " -sn", which the
 * exact comparisons rely on.
 */
#include "output/OptionBuilder.h"

#include <gtest/gtest.h>

#include "output/OptionWords.h"

#include "engine/api/ToneMapping.h"
#include "output/FixedCodecCapabilities.h"
#include "output/FormatCatalogue.h"

namespace orbisk {
namespace {

// Microseconds per second: durations and clip times are in microseconds, so 190520000 prints as
// "-ss 190.52" and Duration here is ten minutes.
constexpr int64_t kSecond = 1000000;

// A stored task with every setting on Auto, from a 640x480 source at 25 fps
// with 128 kbit/s audio at 44100 Hz.
TaskSettings AutoTask(int formatRow) {
    // The input FileName is this path unchanged, and the output name takes its stem, giving
    // "clip_new001.<ext>".
    TaskSettings record = NewTaskSettings("/videos/clip.avi");
    record.Stored = true;
    record.FormatIndex = formatRow;
    // Only the output file name is built from this directory; the expected name is
    // "/nonexistent-output/clip_new001." plus the row's extension.
    record.OutputDir = "/nonexistent-output/";
    record.Duration = 600 * kSecond;
    record.SrcSize.Width = 640;
    record.SrcSize.Height = 480;
    record.SrcFrameRate = 25;
    // Bits per second; Auto turns it into whole kbit/s, so 128000 gives "-b:a 128k".
    record.SrcAudioBitRate = 128000;
    record.SrcSampleRate = 44100;
    record.SrcChannels = 2;
    // "0" adds no rotate filter and no aspect, which keeps the baseline strings free of -vf on
    // most rows.
    record.Rotate = "0";
    record.Watermark.Scale = 1;
    return record;
}

BuildContext FourProcessors() {
    BuildContext context;
    // With four processors, x264 rows get "-threads 4"; the thread test shows one processor drops
    // -threads entirely.
    context.ProcessorCount = 4;
    return context;
}

// The default context has no Capabilities set, so these strings come from the rules alone.
std::string OutputText(const TaskSettings& record, const BuildContext& context = FourProcessors()) {
    return BuildOutputOptions(record, context).Options;
}

// Matches whole words only: the text gets a trailing space and the option needs spaces on both
// sides. So " -r 150 -sn" does not match "-r 15". The option can sit first because every built
// string begins with a space.
bool Has(const std::string& text, const std::string& option) {
    return (text + " ").find(" " + option + " ") != std::string::npos;
}

// The three examples every reader of the rules starts from. The encoders
// accept every value in them, so asking the encoders changes nothing.
TEST(BuildOutputOptions, WorkedExamplesWithAllAuto) {
    using Field = std::string OutputValues::*;
    // Each example gives a catalogue row and the source's frame rate, audio bit rate and sample
    // rate. It lists the expected OutputValues fields by member pointer, then the exact input and
    // output option strings.
    const struct {
        const char* name;
        int row;
        double srcFrameRate;
        int srcAudioBitRate;
        int srcSampleRate;
        std::vector<std::pair<Field, std::string>> values;
        const char* input;
        const char* output;
    } examples[] = {
        {"MP4 from 29.97 fps",
         5,
         29.97,
         128000,
         44100,
         {{&OutputValues::Size, "x640x480"},
          {&OutputValues::Rate, "30"},
          {&OutputValues::VCodec, "libx264"},
          {&OutputValues::VBitRate, "1136"},
          {&OutputValues::ABitRate, "128"},
          {&OutputValues::ASampleRate, "44100"},
          {&OutputValues::ACodec, "libmp3lame"}},
         "",
         " -b:a 128k -b:v 1136k -ar 44100 -r 30 -c:a libmp3lame -c:v libx264 -threads 4 -pix_fmt yuv420p -sn"},
        {"3GP",
         0,
         25,
         128000,
         44100,
         {{&OutputValues::Size, "176x144"},
          {&OutputValues::Aspect, "176:144"},
          {&OutputValues::Rate, "15"},
          {&OutputValues::VCodec, "h263"},
          {&OutputValues::VBitRate, "122"}},
         "",
         " -b:a 12.2k -b:v 122k -aspect 176:144 -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental -c:v h263"
         " -vf \"scale=176:144\" -sn"},
        {"MP3 from a video source", 16, 25, 192000, 48000, {}, " -vn", " -b:a 192k -vn -ar 48000 -c:a libmp3lame -sn"},
    };
    // Each example is built twice: once from the rules alone, and once with fixed capabilities
    // attached. Both must give the same output, since the encoders accept every value here.
    for (const auto& example : examples) {
        SCOPED_TRACE(example.name);
        TaskSettings record = AutoTask(example.row);
        record.SrcFrameRate = example.srcFrameRate;
        record.SrcAudioBitRate = example.srcAudioBitRate;
        record.SrcSampleRate = example.srcSampleRate;
        // MP4 at 29.97 fps gives rate 30 and 640 x 480 x 30 x 0.8 / 6490 = 1136.02, printed as
        // 1136. The 3GP example gives 176 x 144 x 15 x 0.8 / 2500 = 121.65, printed as 122.
        const OutputValues values = ComputeOutputValues(record, FourProcessors());
        // Only the listed fields are checked; the MP3 example lists none.
        for (const auto& [field, expected] : example.values) EXPECT_EQ(values.*field, expected);
        EXPECT_EQ(BuildInputOptions(record).Options, example.input);
        EXPECT_EQ(BuildInputOptions(record).FileName, "/videos/clip.avi");
        EXPECT_EQ(OutputText(record), example.output);
        // Attaching capabilities must not change the text, since every value in these examples is
        // one the encoders accept.
        test::FixedCodecCapabilities capabilities;
        BuildContext context = FourProcessors();
        context.Capabilities = &capabilities;
        EXPECT_EQ(OutputText(record, context), example.output);
    }
}

// Expected result of one catalogue row on Auto. present and absent hold option prefixes, found by
// " " + prefix rather than by whole word, so an absent "-threads" rules out any thread count.
struct AutoRow {
    int row;
    const char* vcodec;
    const char* acodec;
    const char* size;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

TEST(BuildOutputOptions, EveryFormatWithAllAuto) {
    // The two options every x264 row adds with four processors.
    const std::vector<std::string> x264{"-threads 4", "-pix_fmt yuv420p"};
    const std::vector<std::string> noVideo{"-vn"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const AutoRow rows[] = {
        {0,
         "h263",
         "aac",
         "176x144",
         {"-astrict experimental", "-ac 1", "-ar 8000", "-b:a 12.2k", "-r 15", "-b:v 122k", "-aspect 176:144"},
         {"-threads 4", "-f psp"}},
        {1, "libxvid", "libmp3lame", "x640x480", {"-ar 44100", "-r 25"}, {"-aspect", "-vf", "-threads", "-pix_fmt"}},
        {2, "libx264", "libmp3lame", "x640x480", join({"-ar 44100"}, x264), {"-aspect", "-vf"}},
        {3, "libx264", "libmp3lame", "x640x480", x264, {"-aspect", "-vf"}},
        {4, "libx264", "libmp3lame", "x640x480", x264, {"-aspect", "-vf"}},
        {5, "libx264", "libmp3lame", "x640x480", x264, {"-aspect", "-vf", "-f psp"}},
        {6, "libx264", "libmp3lame", "320x240", join({"-aspect 320:240", "-vf \"scale=320:240\""}, x264), {"-f psp"}},
        {7, "mpeg4", "libmp3lame", "320x240", {"-aspect 320:240"}, {"-threads", "-pix_fmt"}},
        {8, "libx264", "libmp3lame", "320x240", x264, {"-f psp"}},
        {9, "mpeg4", "libmp3lame", "320x240", {}, {"-threads", "-pix_fmt"}},
        {10, "libx264", "libmp3lame", "320x240", join({"-f psp"}, x264), {}},
        {11, "mpeg4", "libmp3lame", "320x240", {"-f psp"}, {"-threads", "-pix_fmt"}},
        {12, "mpeg1video", "ac3", "x640x480", {}, {"-aspect", "-vf", "-threads", "-astrict"}},
        {13, "wmv2", "wmav2", "x640x480", {}, {"-aspect", "-vf", "-threads"}},
        {14, "", "aac", "", join({"-astrict experimental"}, noVideo), {"-b:v", "-r", "-c:v", "-vf", "-aspect"}},
        {15, "", "ac3", "", noVideo, {"-b:v", "-r", "-c:v", "-astrict"}},
        {16, "", "libmp3lame", "", noVideo, {"-b:v", "-r", "-c:v"}},
        {17, "", "pcm_s16le", "", join({"-ar 44100", "-ac 2"}, noVideo), {"-b:a", "-b:v", "-r", "-c:v"}},
        {18, "", "wmav2", "", noVideo, {"-b:v", "-r", "-c:v"}},
    };
    // Each row from 0 to 18 is built once and checked for codecs, size, required and forbidden
    // options, input text and output file name.
    for (const AutoRow& r : rows) {
        // The row's catalogue description labels any failure.
        SCOPED_TRACE(GetFormatInfo(r.row, kFormatDescription));
        TaskSettings record = AutoTask(r.row);
        OutputValues values = ComputeOutputValues(record, FourProcessors());
        EXPECT_EQ(values.VCodec, r.vcodec);
        EXPECT_EQ(values.ACodec, r.acodec);
        EXPECT_EQ(values.Size, r.size);
        std::string text = OutputText(record);
        EXPECT_TRUE(Has(text, "-c:a " + values.ACodec)) << text;
        EXPECT_TRUE(text.ends_with(" -sn")) << text;
        // Rows with no video codec write no picture, so there is no -c:v to look for.
        if (*r.vcodec) {
            EXPECT_TRUE(Has(text, std::string("-c:v ") + r.vcodec)) << text;
        }
        for (const std::string& option : r.present) EXPECT_NE(text.find(" " + option), std::string::npos) << option;
        for (const std::string& option : r.absent) EXPECT_EQ(text.find(" " + option), std::string::npos) << option;
        // Rows 14 and up are audio-only; only they put " -vn" on the input side.
        EXPECT_EQ(BuildInputOptions(record).Options, r.row >= 14 ? " -vn" : "");
        EXPECT_EQ(BuildOutputOptions(record, FourProcessors()).FileName,
                  "/nonexistent-output/clip_new001." + GetFormatInfo(r.row, kFormatExt));
    }
}

// 3GP caps an Auto or typed rate of 25 down to 15 but keeps a lower typed 12. It forces mono even
// when stereo is chosen.
TEST(BuildOutputOptions, ThreeGpLimits) {
    TaskSettings record = AutoTask(0);
    record.FrameRate = "25";
    EXPECT_TRUE(Has(OutputText(record), "-r 15"));
    record.FrameRate = "12";
    EXPECT_TRUE(Has(OutputText(record), "-r 12"));
    record.Channels = ChannelMode::Stereo;
    EXPECT_TRUE(Has(OutputText(record), "-ac 1"));
    // A chosen video bit rate is never capped; only the automatic one is.
    record.VideoBitRate = "800";
    EXPECT_TRUE(Has(OutputText(record), "-b:v 800k"));
    // 3GP keeps its own audio defaults whatever the source says.
    record = AutoTask(0);
    record.SrcAudioBitRate = 256000;
    record.SrcSampleRate = 48000;
    std::string text = OutputText(record);
    EXPECT_TRUE(Has(text, "-b:a 12.2k")) << text;
    EXPECT_TRUE(Has(text, "-ar 8000")) << text;
}

// A source rate of 0 falls back to 25 fps. The video bit rate is derived from that 25, not from 0.
TEST(BuildOutputOptions, SourceWithoutFrameRateGetsARateEncodersAccept) {
    TaskSettings record = AutoTask(5);  // MP4
    record.SrcFrameRate = 0;            // the stream stated 0/0
    std::string text = OutputText(record);
    EXPECT_TRUE(Has(text, "-r 25")) << text;
    EXPECT_TRUE(Has(text, "-b:v 947k")) << text;  // 25 x 640 x 480 x 0.8 / 6490
    // The 25 fps fallback still meets the 3GP cap of 15.
    record = AutoTask(0);                         // 3GP still caps it
    record.SrcFrameRate = 0;
    EXPECT_TRUE(Has(OutputText(record), "-r 15"));
}

// Auto never asks for more than the engine takes (1000 fps) nor, on a device
// row, for more than the row offers; a typed rate stays as typed.
TEST(BuildOutputOptions, AutoFrameRateStaysInsideTheLimits) {
    // Each case gives a source frame rate, a catalogue row and the expected Auto rate. Into MP4,
    // 1000 and 187 fps stay as they are, but 1200 and 1e12 come out as 30. Rows 6 to 11 give at
    // most 30, and 3GP gives 15.
    const struct {
        double source;
        int row;
        const char* rate;
    } cases[] = {
        {1200, 5, "30"},   {1200, 1, "30"}, {1200, 12, "30"}, {1200, 0, "15"}, {1e12, 5, "30"},
        {1000, 5, "1000"}, {187, 5, "187"}, {187, 1, "187"},  {187, 0, "15"},  {30, 6, "30"},
        {187, 6, "30"},    {187, 7, "30"},  {187, 8, "30"},   {187, 9, "30"},  {187, 10, "30"},
        {187, 11, "30"},   {60, 10, "30"},  {1200, 11, "30"}, {24, 8, "24"},
    };
    for (const auto& c : cases) {
        TaskSettings record = AutoTask(c.row);
        record.SrcFrameRate = c.source;
        const std::string text = OutputText(record);
        EXPECT_TRUE(Has(text, std::string("-r ") + c.rate))
            << c.source << " fps into " << GetFormatInfo(c.row, kFormatKey) << ": " << text;
    }
    // A typed rate is passed on as it is: the engine's limit answers it.
    TaskSettings typed = AutoTask(5);
    typed.SrcFrameRate = 187;
    typed.FrameRate = "1200";
    EXPECT_TRUE(Has(OutputText(typed), "-r 1200"));
}

// The exact string fixes the option order: -b:a, -b:v, -aspect, -ac, -ar, -r, -c:a, -c:v, -vf,
// -threads, -pix_fmt, -sn. Cutting 640x480 to 320x240 keeps the same shape, so only a scale is
// written. The upside-down flip appends vflip. Choosing H.264 on AVI brings the x264 thread and
// pixel-format options.
TEST(BuildOutputOptions, ChosenSettingsPassThrough) {
    TaskSettings record = AutoTask(1);  // AVI
    record.VideoEncoder = "H.264";
    record.FrameSize = "320x240";
    record.SizeMode = SizeRule::Cut;
    record.VideoBitRate = "800";
    record.FrameRate = "30";
    record.AspectRatio = "16:9";
    record.AudioEncoder = "AC3";
    record.AudioBitRate = "192";
    record.SampleRate = "22050";
    record.Channels = ChannelMode::Mono;
    record.Flip = FlipMode::UpsideDown;
    EXPECT_EQ(OutputText(record),
              " -b:a 192k -b:v 800k -aspect 16:9 -ac 1 -ar 22050 -r 30 -c:a ac3 -c:v libx264"
              " -vf \"scale=320:240,vflip\" -threads 4 -pix_fmt yuv420p -sn");
}

// Auto takes the source rate in whole kbit/s, truncated: 128999 gives 128k and 1001 gives 1k. A
// source of 1000 or less, including -1, gives 64k. A chosen value that is not a positive number,
// such as "abc" or "0", falls back to the source.
TEST(BuildOutputOptions, AudioBitRateFallbacks) {
    const struct {
        const char* chosen;
        int32_t source;
        const char* expected;
    } cases[] = {
        {"", 128000, "-b:a 128k"}, {"", 128999, "-b:a 128k"},  {"", 1001, "-b:a 1k"},        {"", 1000, "-b:a 64k"},
        {"", -1, "-b:a 64k"},      {"96", 320000, "-b:a 96k"}, {"abc", 192000, "-b:a 192k"}, {"0", 160000, "-b:a 160k"},
    };
    for (const auto& c : cases) {
        TaskSettings record = AutoTask(5);
        record.AudioBitRate = c.chosen;
        record.SrcAudioBitRate = c.source;
        // -b:a is always the first option, so starts_with checks it exactly.
        EXPECT_TRUE(OutputText(record).starts_with(std::string(" ") + c.expected + " "))
            << c.chosen << "/" << c.source << ": " << OutputText(record);
    }
}

TEST(BuildOutputOptions, SampleRateFallbacks) {
    // The FLV row writes 44100 on Auto whatever the source rate.
    TaskSettings record = AutoTask(2);  // FLV always 44100 on Auto
    record.SrcSampleRate = 48000;
    EXPECT_TRUE(Has(OutputText(record), "-ar 44100"));
    record = AutoTask(1);
    record.SrcSampleRate = 48000;
    EXPECT_TRUE(Has(OutputText(record), "-ar 48000"));
    // -1 stands for a source with no audio stream; Auto then writes 44100.
    record.SrcSampleRate = -1;  // no audio stream
    EXPECT_TRUE(Has(OutputText(record), "-ar 44100"));
    record.SampleRate = "11025";
    EXPECT_TRUE(Has(OutputText(record), "-ar 11025"));
}

// WAV is 16-bit PCM at the source's rate and channels, moved to the nearest
// the panel offers; the panel's choices win; no bit rate is written.
TEST(BuildOutputOptions, WavKeepsTheSourcesRateAndChannelsWithinThePanel) {
    // Each case gives the source rate and channels, a chosen rate, a channel index, and the
    // expected -ar and -ac. Index 0 leaves channels to the source. The nearest panel rate is used:
    // 16000 goes to 11025, 32000 to 22050, 48000 and 96000 to 44100. Six channels become 2.
    const struct {
        int32_t srcRate;
        int32_t srcChannels;
        const char* chosenRate;
        int32_t chosenChannels;
        const char* rate;
        const char* channels;  // "" for no -ac
    } cases[] = {
        {44100, 2, "", 0, "44100", "2"}, {22050, 1, "", 0, "22050", "1"}, {8000, 1, "", 0, "8000", "1"},
        {48000, 6, "", 0, "44100", "2"}, {96000, 2, "", 0, "44100", "2"}, {16000, 1, "", 0, "11025", "1"},
        {32000, 2, "", 0, "22050", "2"}, {-1, -1, "", 0, "44100", ""},    {48000, 6, "8000", 1, "8000", "1"},
        {11025, 1, "", 2, "11025", "2"},
    };
    for (const auto& c : cases) {
        TaskSettings record = AutoTask(17);
        record.SrcSampleRate = c.srcRate;
        record.SrcChannels = c.srcChannels;
        // A PCM-sized source bit rate, set so that any -b:a in the text would be noticed.
        record.SrcAudioBitRate = 1411200;
        record.SampleRate = c.chosenRate;
        record.Channels = ChannelModeFromIndex(c.chosenChannels);
        record.AudioBitRate = "128";  // left over from another format: does not apply
        const std::string text = OutputText(record);
        SCOPED_TRACE(text);
        EXPECT_TRUE(Has(text, "-c:a pcm_s16le"));
        EXPECT_TRUE(Has(text, std::string("-ar ") + c.rate));
        // A source with no audio (-1 channels) must produce no -ac at all.
        if (*c.channels)
            EXPECT_TRUE(Has(text, std::string("-ac ") + c.channels));
        else
            EXPECT_EQ(text.find("-ac"), std::string::npos);
        EXPECT_EQ(text.find("-b:a"), std::string::npos);
    }
}

// Each case gives a row, a panel name and the codec it becomes. An empty name takes the row's
// default. Audio-only rows ignore the choice, so AC3 on WAV stays pcm_s16le and MP3 on row 14
// stays aac.
TEST(BuildOutputOptions, AudioEncoderNames) {
    const struct {
        int row;
        const char* chosen;
        const char* codec;
    } cases[] = {
        {1, "MP3", "libmp3lame"},
        {13, "Windows Media Audio 1", "wmav1"},
        {13, "Windows Media Audio 2", "wmav2"},
        {3, "AAC", "aac"},
        {3, "AC3", "ac3"},
        {12, "", "ac3"},
        {0, "", "aac"},
        {17, "AC3", "pcm_s16le"},  // audio-only formats fix their encoder
        {14, "MP3", "aac"},
    };
    for (const auto& c : cases) {
        TaskSettings record = AutoTask(c.row);
        record.AudioEncoder = c.chosen;
        std::string text = OutputText(record);
        EXPECT_TRUE(Has(text, std::string("-c:a ") + c.codec)) << c.chosen << ": " << text;
        // "-astrict experimental" appears exactly when the codec is aac, in both directions.
        EXPECT_EQ(Has(text, "-astrict experimental"), std::string(c.codec) == "aac") << text;
    }
}

// Each case gives a row, a panel name and the codec it becomes. A name the table does not know,
// such as libvpx, is passed through as the codec.
TEST(BuildOutputOptions, VideoEncoderNames) {
    const struct {
        int row;
        const char* chosen;
        const char* codec;
    } cases[] = {
        {0, "H.263", "h263"},
        {0, "XviD", "libxvid"},
        {5, "MPEG4", "mpeg4"},
        {2, "Sorenson H.263", "flv"},
        {13, "Windows Media Video 7", "wmv1"},
        {13, "Windows Media Video 8", "wmv2"},
        {12, "MPEG-1 video", "mpeg1video"},
        {12, "MPEG-2 video", "mpeg2video"},
        {1, "libvpx", "libvpx"},  // unknown names reach the encoder unchanged
        {7, "", "mpeg4"},
        {6, "", "libx264"},
    };
    for (const auto& c : cases) {
        TaskSettings record = AutoTask(c.row);
        record.VideoEncoder = c.chosen;
        EXPECT_EQ(ComputeOutputValues(record, FourProcessors()).VCodec, c.codec) << c.chosen;
    }
}

// The thread count follows ProcessorCount. One processor writes no -threads, and the count is
// capped at 128, so 512 gives "-threads 128". -pix_fmt yuv420p is written regardless of the thread
// count.
TEST(BuildOutputOptions, X264ThreadsFollowTheProcessorCount) {
    TaskSettings record = AutoTask(5);
    BuildContext context;
    context.ProcessorCount = 1;
    EXPECT_FALSE(Has(OutputText(record, context), "-threads"));
    EXPECT_TRUE(Has(OutputText(record, context), "-pix_fmt yuv420p"));
    context.ProcessorCount = 2;
    EXPECT_TRUE(Has(OutputText(record, context), "-threads 2"));
    context.ProcessorCount = 16;
    EXPECT_TRUE(Has(OutputText(record, context), "-threads 16"));
    // A huge machine still gets a count the engine accepts.
    context.ProcessorCount = 512;
    EXPECT_TRUE(Has(OutputText(record, context), "-threads 128"));
    // The real count is at least 1, so contexts filled from it always have a usable value.
    EXPECT_GE(LogicalProcessorCount(), 1);
}

// On the PSP H.264 row, Auto size resolves to 320x240. The output gets a matching aspect, a scale
// filter and "-f psp".
TEST(BuildOutputOptions, PspH264WithAutoSize) {
    TaskSettings record = AutoTask(10);
    std::string text = OutputText(record);
    EXPECT_TRUE(Has(text, "-aspect 320:240")) << text;
    EXPECT_TRUE(Has(text, "-f psp")) << text;
    EXPECT_TRUE(Has(text, "-vf \"scale=320:240\"")) << text;
    EXPECT_EQ(ComputeOutputValues(record, FourProcessors()).Size, "320x240");
}

// A 90 or 270 degree turn swaps the aspect to height:width. With Auto size at 90 degrees the graph
// scales to 640:640 and then rotates by pi/2 radians. A 180 degree turn writes only "rotate=pi"
// and no aspect. A chosen aspect replaces the one from the rotation.
TEST(BuildOutputOptions, SidewaysRotationGivesHeightToWidthAspect) {
    TaskSettings record = AutoTask(5);
    record.Rotate = "90";
    std::string text = OutputText(record);
    EXPECT_TRUE(Has(text, "-aspect 480:640")) << text;
    EXPECT_EQ(test::OptionValue(text, "-vf"), "scale=640:640,rotate=1.5707963267949");
    record.Rotate = "270";
    record.FrameSize = "320x240";
    EXPECT_TRUE(Has(OutputText(record), "-aspect 240:320"));
    record.Rotate = "180";
    record.FrameSize = "";
    text = OutputText(record);
    EXPECT_FALSE(Has(text, "-aspect")) << text;
    EXPECT_EQ(test::OptionValue(text, "-vf"), "rotate=3.14159265358979");
    record.AspectRatio = "4:3";  // a chosen aspect wins over the rotation's
    record.Rotate = "90";
    EXPECT_TRUE(Has(OutputText(record), "-aspect 4:3"));
}

// An HDR source bound for any of the panel's (8-bit SDR) encoders is
// tone-mapped before the size rules, and the output is tagged BT.709; the
// same source is left alone where no picture is written, and for an encoder
// typed by name, which may keep HDR.
TEST(BuildOutputOptions, HdrSourcesAreToneMappedForEveryVideoRow) {
    // The colour tags expected just before " -sn" on every tone-mapped output.
    const std::string colours = kToneMappedColourOptions;
    for (DynamicRange range : {DynamicRange::HdrPq, DynamicRange::HdrHlg}) {
        for (int row = 0; row < kFormatCount; ++row) {
            SCOPED_TRACE(std::string(DynamicRangeName(range)) + " " + GetFormatInfo(row, kFormatDescription));
            TaskSettings record = AutoTask(row);
            // The graph is taken before the HDR fields are set, so it is the SDR graph the mapped
            // one must extend.
            const std::string sdrGraph = test::OptionValue(OutputText(record), "-vf");
            record.SrcDynamicRange = range;
            record.SrcColorPrimaries = "bt2020";
            record.SrcColorMatrix = "bt2020nc";
            const std::string text = OutputText(record);
            // Audio-only rows get neither a filter graph nor colour tags.
            if (IsAudioOnly(GetFormatInfo(row, kFormatKey))) {
                EXPECT_EQ(text.find("-vf"), std::string::npos) << text;
                EXPECT_EQ(text.find("-color_"), std::string::npos) << text;
                continue;
            }
            // The mapping comes first, then exactly what an SDR source gets.
            const std::string graph = test::OptionValue(text, "-vf");
            // With no SDR graph, the graph is the tone-map filter alone; otherwise the filter
            // comes first, then a comma and the SDR graph.
            EXPECT_EQ(graph, sdrGraph.empty() ? std::string(kToneMapFilter) : kToneMapFilter + ("," + sdrGraph));
            EXPECT_TRUE(text.ends_with(" " + colours + " -sn")) << text;
        }
    }

    // A source without primaries or matrix tags has them assumed, or the
    // mapping could not run.
    TaskSettings untagged = AutoTask(12);
    untagged.SrcDynamicRange = DynamicRange::HdrPq;
    EXPECT_EQ(test::OptionValue(OutputText(untagged), "-vf"), ToneMapFilterFor(false, false));

    TaskSettings typed = AutoTask(5);
    typed.SrcDynamicRange = DynamicRange::HdrPq;
    // An encoder typed by name gets no tone mapping and no colour tags.
    typed.VideoEncoder = "libx265";
    EXPECT_EQ(OutputText(typed).find("-vf"), std::string::npos);
    EXPECT_EQ(OutputText(typed).find("-color_"), std::string::npos);

    // Cut to a chosen size: the size rules act on the mapped picture.
    TaskSettings cut = AutoTask(5);
    cut.SrcDynamicRange = DynamicRange::HdrHlg;
    cut.SrcColorPrimaries = "bt2020";
    cut.SrcColorMatrix = "bt2020nc";
    cut.SrcSize.Width = 1280;
    cut.SrcSize.Height = 720;
    cut.FrameSize = "320x240";
    cut.SizeMode = SizeRule::Cut;
    EXPECT_EQ(test::OptionValue(OutputText(cut), "-vf"),
              std::string(kToneMapFilter) + ",crop=960:720:160:0,scale=320:240");
}

// Each case gives a size, rate, codec and extension. The result is the rounded product of width,
// height, rate and 0.8 divided by a per-codec factor, then capped by size, codec or extension.
TEST(AutoVideoBitRate, ProductOverFactorWithCaps) {
    const struct {
        const char* size;
        const char* rate;
        const char* codec;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"x640x480", "30", "libx264", ".mp4", "1136"},    // 1136.02
        {"176x144", "15", "h263", ".3gp", "122"},         // 121.65
        {"x1920x1080", "25", "libx264", ".mkv", "3000"},  // 6391 capped
        {"320x240", "30", "mpeg4", ".avi", "513"},        // 512.86, at most 320x240: cap 1000
        {"320x240", "60", "flv", ".flv", "1000"},         // 1262 capped at 1000
        {"321x240", "60", "flv", ".flv", "1266"},         // larger than 320x240: cap 3000
        {"352x288", "15", "libxvid", ".3gp", "263"},
        {"352x288", "30", "h263", ".3gp", "400"},  // 973 capped at 400 for 3GP
        {"640x480", "25", "wmv2", ".wmv", "1463"},
        {"640", "25", "libx264", ".mp4", "0"},  // no "x": 10 x 10
        {"640x480", "", "libx264", ".mp4", "0"},
        {"640x480", "25", "libvpx", ".mkv", "3000"},  // no factor: the cap
        {"15x7", "25", "wmv1", ".wmv", "0"},          // exactly 0.5 rounds to even 0
        {"15x21", "25", "wmv1", ".wmv", "2"},         // exactly 1.5 rounds to even 2
    };
    // Results are compared as strings; a malformed size or empty rate gives "0".
    for (const auto& c : cases)
        EXPECT_EQ(AutoVideoBitRate(c.size, c.rate, c.codec, c.ext), c.expected) << c.size << " " << c.codec;
}

// Clip table: start, seek start, end, adjusted start, in use -> input, output parts.
struct ClipCase {
    const char* name;
    bool enabled, checked;
    int64_t start, seekStart, end, adjusted;
    const char* input;
    const char* output;  // the clip options as they appear after -aspect/-b:v
};

// Starts up to 60 s seek on the output side with -ss and -t. Later starts put "-ss <start>" on the
// input and only -t on the output. An end at or before the start writes nothing. The output -ss
// uses the adjusted start (10.04 s) while -t stays end minus start (10 s). Times print in seconds
// with trailing zeros dropped.
TEST(BuildOptions, ClipOptions) {
    const ClipCase cases[] = {
        {"10 s to 20 s", true, true, 10 * kSecond, 10 * kSecond, 20 * kSecond, 10 * kSecond, "", " -ss 10 -t 10"},
        // Past the first minute the input is sought to the marked frame itself,
        // however far the key frame before it lies.
        {"late start close after a key frame", true, true, 300 * kSecond, 299500000, 330 * kSecond, 300 * kSecond,
         " -ss 300", " -t 30"},
        {"late start far after a key frame", true, true, 300 * kSecond, 297 * kSecond, 330 * kSecond, 300 * kSecond,
         " -ss 300", " -t 30"},
        {"marked frame 4763 at 25 fps, key frame 4750", true, true, 190520000, 190 * kSecond, 200 * kSecond, 190520000,
         " -ss 190.52", " -t 9.48"},
        {"start at 60 s is cut on the output side", true, true, 60 * kSecond, 59 * kSecond, 70 * kSecond, 60 * kSecond,
         "", " -ss 60 -t 10"},
        {"just after 60 s", true, true, 60 * kSecond + 1, 60 * kSecond, 70 * kSecond, 60 * kSecond + 1,
         " -ss 60.000001", " -t 9.999999"},
        {"end equals start", true, true, 10 * kSecond, 10 * kSecond, 10 * kSecond, 10 * kSecond, "", ""},
        {"end before start", true, true, 20 * kSecond, 20 * kSecond, 10 * kSecond, 20 * kSecond, "", ""},
        {"not checked", true, false, 10 * kSecond, 10 * kSecond, 20 * kSecond, 10 * kSecond, "", ""},
        {"not enabled", false, true, 10 * kSecond, 10 * kSecond, 20 * kSecond, 10 * kSecond, "", ""},
        {"negative first time stamp", true, true, 10 * kSecond, 10 * kSecond, 20 * kSecond, 10 * kSecond + 40000, "",
         " -ss 10.04 -t 10"},
        {"fractions", true, true, 1500000, 1000000, 12040000, 1500000, "", " -ss 1.5 -t 10.54"},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        TaskSettings record = AutoTask(5);
        record.CutEnabled = c.enabled;
        record.CutChecked = c.checked;
        record.ClipStart = c.start;
        record.ClipSeekStart = c.seekStart;
        record.ClipEnd = c.end;
        record.ClipStartAdjusted = c.adjusted;
        EXPECT_EQ(BuildInputOptions(record).Options, c.input);
        // The clip options fall between -b:v and -ar because 640x480 MP4 at 25 fps writes no
        // -aspect. 947 is the bit rate derived from 25 fps.
        EXPECT_EQ(OutputText(record),
                  std::string(" -b:a 128k -b:v 947k") + c.output +
                      " -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -threads 4 -pix_fmt yuv420p -sn")
            << OutputText(record);
    }
}

// A forced source format precedes the input seek, and the audio-only " -vn" comes last.
TEST(BuildInputOptions, ForcedFormatComesFirst) {
    TaskSettings record = AutoTask(16);
    record.SourceFormat = "mpegts";
    record.CutEnabled = record.CutChecked = true;
    record.ClipStart = 300 * kSecond;
    record.ClipSeekStart = 299 * kSecond;
    record.ClipEnd = 310 * kSecond;
    EXPECT_EQ(BuildInputOptions(record).Options, " -f mpegts -ss 300 -vn");
}

// The cut-off is inclusive: exactly 60 s still seeks on the output side, and one microsecond more
// never does. This holds whatever ClipSeekStart is, kNoTime included.
TEST(UseOutputSeek, OnlyWithinTheFirstMinute) {
    TaskSettings record;
    record.ClipStart = 60 * kSecond;
    record.ClipSeekStart = 0;
    EXPECT_TRUE(UseOutputSeek(record));
    record.ClipStart = 60 * kSecond + 1;
    // The key frame before the start no longer matters: the input seek is exact.
    for (int64_t seekStart : {record.ClipStart, record.ClipStart - 2 * kSecond, int64_t{0}, kNoTime}) {
        record.ClipSeekStart = seekStart;
        EXPECT_FALSE(UseOutputSeek(record)) << seekStart;
    }
}

}  // namespace
}  // namespace orbisk
