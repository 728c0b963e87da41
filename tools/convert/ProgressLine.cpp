/*
 * Formats one task's progress as text and keeps a single running line on a stream up to date.
 * Update and Show rewrite that line in place with a carriage return and record its length in
 * m_shownLength. Keep ends it with a newline, while Finish blanks it before printing one closing
 * line per task. Every write is followed by CheckStream, so a reader that closed the stream counts
 * as an interrupt. Show returns early when quiet or not on a terminal, so m_shownLength stays zero
 * and Keep and ClearRunningLine then write nothing.
 */
#include "ProgressLine.h"

#include <unistd.h>

#include "Interrupts.h"
#include "base/MediaTime.h"

namespace orbisk {

namespace {

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string TaskTag(int taskNumber, int taskCount) {
    return "[" + std::to_string(taskNumber) + "/" + std::to_string(taskCount) + "] ";
}

int64_t TaskPercent(const ProgressInfo& info) {
    // Integer division truncates and nothing clamps it: 1500 elapsed over a total of 1000 gives
    // 150, and 999 over 1000 gives 99.
    if (info.TotalTime > 0) return info.ElapsedTime * 100 / info.TotalTime;
    return 100;
}

std::string ProgressLineText(int taskNumber, int taskCount, const ProgressInfo& info, const std::string& outputName) {
    std::string text = TaskTag(taskNumber, taskCount) + std::to_string(TaskPercent(info)) + "% ";
    // A negative speed means no frame has been counted yet, so the name and the speed are left
    // out.
    if (info.FramesPerSecond < 0) return text + "Locating...";
    return text + BaseName(outputName) + " " + std::to_string(info.FramesPerSecond) + "FPS";
}

std::string RawProgressText(const ProgressInfo& info) {
    std::string percent = "  ?%";
    if (info.TotalTime > 0) {
        char text[24];
        // The width of three keeps the columns that follow in place: 5 shows as "  5%" and 100 as
        // "100%".
        std::snprintf(text, sizeof text, "%3lld%%", static_cast<long long>(info.ElapsedTime * 100 / info.TotalTime));
        percent = text;
    }
    const std::string total = info.TotalTime > 0 ? TimeText(info.TotalTime) : std::string("?");
    const std::string speed =
        info.FramesPerSecond < 0 ? std::string("Locating...") : std::to_string(info.FramesPerSecond) + " fps";
    return percent + "  " + TimeText(info.ElapsedTime) + " / " + total + "  " + speed;
}

ProgressLine::ProgressLine(std::FILE* out, bool quiet)
    : m_out(out), m_quiet(quiet), m_interactive(isatty(fileno(out)) != 0) {}

void ProgressLine::Update(int taskNumber, int taskCount, const ProgressInfo& info, const std::string& outputName) {
    if (m_quiet || !m_interactive) return;
    Show(ProgressLineText(taskNumber, taskCount, info, outputName));
}

void ProgressLine::Show(std::string text) {
    if (m_quiet || !m_interactive) return;
    // Blanks wipe what a longer previous line left behind.
    size_t length = text.size();
    // For example, a 30-character line followed by a 25-character one gets 5 blanks. m_shownLength
    // then becomes 25, the unpadded length, because the blanks cover nothing that needs wiping
    // later.
    if (length < m_shownLength) text.append(m_shownLength - length, ' ');
    std::fprintf(m_out, "\r%s", text.c_str());
    CheckStream(m_out);
    m_shownLength = length;
}

void ProgressLine::Finish(int taskNumber, int taskCount, const TerminateInfo& info, const std::string& outputName) {
    ClearRunningLine();
    std::string text = TaskTag(taskNumber, taskCount) + BaseName(outputName);
    if (info.Failed) {
        text += ": Error: " + (info.FailureText.empty() ? std::string("conversion failed") : info.FailureText);
    } else if (!info.Completed) {
        text += ": stopped";
    } else if (m_quiet) {
        return;
    } else {
        text += ": 100%";
    }
    std::fprintf(m_out, "%s\n", text.c_str());
    CheckStream(m_out);
}

void ProgressLine::Keep() {
    if (m_shownLength == 0) return;
    std::fputc('\n', m_out);
    CheckStream(m_out);
    m_shownLength = 0;
}

void ProgressLine::ClearRunningLine() {
    if (m_shownLength == 0) return;
    // The line ends with a second carriage return, which leaves the cursor at the start of an
    // empty line for the closing text.
    std::fprintf(m_out, "\r%s\r", std::string(m_shownLength, ' ').c_str());
    CheckStream(m_out);
    m_shownLength = 0;
}

}  // namespace orbisk
