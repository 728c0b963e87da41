// A failure leads with its cause in plain words for the common cases and
// keeps FFmpeg's own text, whole, in parentheses after it.
#include "engine/ffmpeg/FailureText.h"

#include <gtest/gtest.h>

namespace orbisk {
namespace {

// Each case pairs an FFmpeg failure text with the plain cause it must lead with. The led text is
// the cause, a space, and then the original text whole in parentheses, e.g. "The disk is full
// (Error writing trailer of /o/x.mp4: No space left on device)".
TEST(FailureText, CommonCausesLeadInPlainWords) {
    // Several texts share one cause: "Permission denied" and "Read-only file system" both give the
    // permission cause, and two differently worded picture-size refusals both give the
    // picture-size cause.
    const struct {
        const char* text;
        const char* cause;
    } cases[] = {
        {"Error writing trailer of /o/x.mp4: No space left on device", "The disk is full"},
        {"/o/x.mp4: Permission denied", "There is no permission to use this file or folder"},
        {"/o/x.mp4: Read-only file system", "There is no permission to use this file or folder"},
        {"File '/o/x.mp4' already exists", "The output name is already taken"},
        {"Could not write header for output file /o/x.mp4 (incorrect codec parameters ?): Invalid argument "
         "(track 1: muxing mp3 at 8000hz is not standard, to mux anyway set strict to -1)",
         "The format does not accept the sound's sample rate"},
        {"Error while opening encoder for output stream #0:0: Invalid argument (The specified picture size of "
         "100x100 is not valid for the H.263 codec)",
         "The format does not accept the picture size"},
        {"Error configuring the filter graph: Invalid argument (Padded dimensions cannot be smaller than input "
         "dimensions; Failed to configure input pad on Parsed_pad_0)",
         "The format does not accept the picture size"},
        {"Could not write header for output file /o/x.flv (incorrect codec parameters ?): Invalid argument",
         "The format does not accept these settings"},
        {"Reading /v/a.mp4 failed: Input/output error", "The file could not be read or written to its end"},
        // The cause FFmpeg states leads, not a word of the general hint before it.
        {"Error while opening encoder wmav2 - maybe incorrect parameters such as bit_rate, rate, width or height: "
         "Invalid argument (bitrate too low: got 3000, need 24000 or higher)",
         "The format does not accept the bit rate"},
        {"Error while opening encoder h263 - maybe incorrect parameters such as bit_rate, rate, width or height: "
         "Invalid argument (The specified picture size of 100x100 is not valid for the H.263 codec)",
         "The format does not accept the picture size"},
        {"/v/missing.mp4: No such file or directory", "The file or folder does not exist"},
        {"/v/huge.y4m: Device or resource busy (Picture size 60000x60000 is invalid)",
         "The picture is too large, or its size is invalid"},
    };
    for (const auto& c : cases) {
        // The expected value is built from the case itself, so the whole original text, including
        // any trailing detail FFmpeg put in its own parentheses, must survive unchanged inside the
        // new parentheses.
        const std::string led = LeadWithCause(c.text);
        EXPECT_EQ(led, std::string(c.cause) + " (" + c.text + ")");
        // Feeding the led text back in must return it untouched, so a caller that leads a text
        // twice never stacks a second cause in front of the first.
        EXPECT_EQ(LeadWithCause(led), led) << "a led text is not led twice";
    }
}

// A text with no recognised cause comes back exactly as given, with no parentheses added. This
// holds for the empty string, and for the general "maybe incorrect parameters" hint when no cause
// is stated after it.
TEST(FailureText, OtherTextsStayAsTheyAre) {
    for (const char* text : {"", "The source has no sound track.",
                             "Error while opening encoder x - maybe incorrect parameters such as bit_rate, rate, "
                             "width or height: Invalid argument",
                             "Unknown encoder 'nosuchencoder'", "Unrecognized option 'x'.", "Conversion failed"})
        EXPECT_EQ(LeadWithCause(text), text);
}

}  // namespace
}  // namespace orbisk
