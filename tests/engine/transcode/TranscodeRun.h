// One task run from option texts, as the queue would run it, for the
// transcoder's tests: the texts are read by the engine's own option reader, so
// a text the reader refuses fails the test where it is written.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/options/OptionParser.h"
#include "engine/transcode/Transcoder.h"

namespace orbisk::test {

struct TranscodeRun {
    TranscodeResult result;
    std::vector<TranscodeProgress> reports;  // every progress report, in order
};

// Runs source → target with the given input and output option texts. Without a
// control the run has one of its own; sink, when given, sees each report as it
// comes (on the calling thread, which runs the task).
inline TranscodeRun RunTranscode(const std::string& source, const std::string& inputText, const std::string& outputText,
                                 const std::string& target, TaskControl* control = nullptr,
                                 const ProgressSink& sink = {}) {
    InputSpec input;
    OutputSpec output;
    std::string error;
    EXPECT_TRUE(ParseInputOptions(inputText, input, error)) << error;
    EXPECT_TRUE(ParseOutputOptions(outputText, output, error)) << error;
    input.fileName = source;
    output.fileName = target;
    TaskControl ownControl;
    TranscodeRun run;
    run.result = Transcoder::Run(input, output, control ? *control : ownControl, [&](const TranscodeProgress& report) {
        run.reports.push_back(report);
        if (sink) sink(report);
    });
    return run;
}

}  // namespace orbisk::test
