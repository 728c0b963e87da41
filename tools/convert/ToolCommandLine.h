// The words of orbisk-convert's command line, read with QCommandLineParser:
// which mode runs, -q, the settings given (checked later against the format,
// ConvertSettings.h) and the remaining words.
//
// --raw's two option texts are ffmpeg options and often start with "-": once
// --raw stands among the leading options, every word from INPUT on is taken
// as it is. Everywhere else options and files may come in any order, "--name
// value" and "--name=value" alike, the last of a repeated setting counts, and
// after "--" every word is a FILE.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orbisk {

// The tool's exit codes; an interrupted run exits with InterruptExitCode()
// (Interrupts.h), 130 for Ctrl-C.
enum ToolExit : int {
    kExitCompleted = 0,  // every task ran to its end
    kExitFailed = 1,     // a task could not be queued or failed, or a file was skipped
    kExitUsage = 2,      // the command line was wrong
};

enum class ToolMode { Convert, Plan, Inspect, Raw, Help, Version };

struct ToolCommandLine {
    bool Ok = false;
    std::string Error;  // ready to print after "orbisk-convert: "
    ToolMode Mode = ToolMode::Convert;
    bool Quiet = false;
    // The settings given, by option name with its dashes ("--format"), bytes
    // exactly as typed.
    std::map<std::string, std::string> Settings;
    // The FILEs, or --raw's four words.
    std::vector<std::string> Words;
};

// args: the words after the program name. Help and version win over every
// other mode; --plan with --inspect, and --raw with any setting, are errors.
ToolCommandLine ReadToolCommandLine(const std::vector<std::string>& args);

}  // namespace orbisk
