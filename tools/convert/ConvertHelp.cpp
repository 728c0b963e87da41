/*
 * Builds the catalogue mode's help text and the way the error messages spell value lists.
 * ConvertHelpText joins a fixed usage block, the settings table's own help lines, a numbered table
 * of every format, and then the lists offered by the format at formatIndex. ValueList and Quoted
 * spell each list so that a value with a blank stays one word when copied to a shell. The lists
 * are looked up by the format's extension and key, read once at the top.
 */
#include "ConvertHelp.h"

#include "output/FormatCatalogue.h"
#include "output/SettingsTable.h"

namespace orbisk {

// Wraps the text in double quotes as it is; a quote inside the text is not escaped.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ValueList(const std::vector<std::string>& values, bool withAuto) {
    // Starting the text with "Auto" gives every value a leading comma; without it the first value
    // gets none because the text is still empty. For example, {"10", "Windows Media Video 7"} with
    // withAuto gives: Auto, 10, "Windows Media Video 7".
    std::string text = withAuto ? "Auto" : "";
    for (const std::string& value : values) {
        if (!text.empty()) text += ", ";
        // Only a space makes a value quoted; any other character leaves it bare.
        text += value.find(' ') == std::string::npos ? value : Quoted(value);
    }
    return text;
}

std::string ConvertHelpText(int32_t formatIndex) {
    const std::string ext = GetFormatInfo(formatIndex, kFormatExt);
    const std::string key = GetFormatInfo(formatIndex, kFormatKey);

    std::string text =
        "Usage: orbisk-convert [settings] FILE...\n"
        "\n"
        "Converts every FILE into a new file of the chosen format, one after another,\n"
        "with the settings the converter's window offers. A setting not given is Auto:\n"
        "the converter derives it from the format and the source. Each FILE must have a\n"
        "video stream; files that cannot be opened, still pictures and audio-only files\n"
        "are reported and skipped. The output is named after the source: NAME_new001.EXT,\n"
        "with the first number that names no existing file.\n"
        "\n"
        "Modes:\n"
        "  --plan       convert nothing; print for each file the lines \"input:\" and\n"
        "               \"output:\" with the encoder options, and \"file: \" with the output file\n"
        "  --inspect    convert nothing; print for each file \"outcome: N\" (-1 cannot be\n"
        "               opened, 0 still picture, 1 video, 2 audio only) and the facts read\n"
        "               from a video source; \"DurationFrom:\" says how its duration was\n"
        "               found (container, last time stamp, frames counted)\n"
        "  -q, --quiet  no progress line on stderr (it is shown only on a terminal)\n"
        "  -h, --help   this text; with --format, the value lists of that format\n"
        "  --version    the program's version\n"
        "\n"
        "Settings (values are the texts of the window's lists; letter case is ignored;\n"
        "\"Auto\" is accepted everywhere a list starts with it):\n";
    // The per-option lines come from the settings table, so a row added there shows up in the help
    // without changing this text.
    text += SettingsHelpText();
    text +=
        "\n"
        "Every value is checked against the lists for the chosen format before any file\n"
        "is opened; a value not offered stops with the list of allowed values.\n"
        "The audio-only formats (rows 14-18) take no video settings. --name=value works\n"
        "as well as --name value; after \"--\" every word is a FILE.\n"
        "\n"
        "As in the window, a task that cannot be queued (its options refused by the\n"
        "encoder) is reported and the others convert. Ctrl-C stops the running task and\n"
        "the rest, leaving no partial file (as do SIGTERM, SIGHUP and SIGPIPE); a second\n"
        "ends at once. If a name planned for an\n"
        "output is taken by the time its task starts (another run writing into the same\n"
        "folder), the next free number is used, and the task's line names that file.\n"
        "\n"
        "Exit status: 0 when every task completed, 1 when a task failed or a file was\n"
        "skipped, 2 on a usage error, 130 when interrupted by Ctrl-C (143 by SIGTERM,\n"
        "129 when the terminal closes, 141 when the output's reader goes away).\n"
        "\n"
        "Formats:\n";
    // Rows below 10 get an extra blank so the descriptions line up: row 3 prints as "   3  " and
    // row 12 as "  12  ".
    for (int row = 0; row < kFormatCount; ++row)
        text += "  " + std::string(row < 10 ? " " : "") + std::to_string(row) + "  " +
                GetFormatInfo(row, kFormatDescription) + "\n";

    text += "\nValues for " + Quoted(GetFormatInfo(formatIndex, kFormatDescription)) + ":\n";
    // An audio-only format shows only the audio bit rate, sample rate and channel lines; the video
    // lines and the audio encoder line are left out.
    if (IsAudioOnly(key)) {
        text += "  (no video settings; the audio encoder follows from the format)\n";
    } else {
        text += "  --video-encoder   " + ValueList(VideoEncoderValues(ext, key), true) + "\n";
        text += "  --size            " + ValueList(FrameSizeValues(ext, key), true) + "\n";
        text += "  --video-bitrate   " + ValueList(VideoBitRateValues(), true) + "\n";
        text += "  --frame-rate      " + ValueList(FrameRateValues(ext, key), true) + "\n";
        text += "  --aspect          " + ValueList(AspectRatioValues(), true) + "\n";
        // Spelled here rather than through ValueList, so there is no Auto: rotation takes only
        // exact words, and only "0" when the format allows no turn.
        text += "  --rotate          " + std::string(RotationAllowed(ext, key) ? "0, 90, 180, 270" : "0") + "\n";
        text += "  --audio-encoder   " + ValueList(AudioEncoderValues(ext, key), true) + "\n";
    }
    text += "  --audio-bitrate   " + ValueList(AudioBitRateValues(ext, key), true) + "\n";
    text += "  --sample-rate     " + ValueList(SampleRateValues(), true) + "\n";
    // The channel words are fixed text, the same for every format.
    text += "  --channels        Auto, Mono, Stereo\n";
    return text;
}

}  // namespace orbisk
