// Runs the built orbisk-convert from the program folder, as a user would,
// and hands back its exit status and both output streams.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/MediaFixtures.h"

namespace orbisk::test {

struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    int pid = 0;  // the tool's process (RunInterrupted only)
};

// tool: the path of an orbisk-convert executable, such as a copy elsewhere.
inline ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                          const std::string& workDir = "") {
    static int runs = 0;
    const std::string errFile = TempDir() + "/stderr-" + std::to_string(++runs) + ".txt";
    std::string command;
    if (!workDir.empty()) command = "cd " + ShellQuote(workDir) + " && ";
    command += ShellQuote(tool);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    command += " </dev/null 2>" + ShellQuote(errFile);

    ToolResult result;
    result.exitCode = RunCommand(command, &result.out);
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    result.err = text.str();
    return result;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The tool of the program folder.
inline std::string ConvertTool() { return std::string(ORBISK_APP_DIR) + "/orbisk-convert"; }

inline ToolResult RunConvert(const std::vector<std::string>& args, const std::string& workDir = "") {
    return RunTool(ConvertTool(), args, workDir);
}

// Runs the tool on a terminal of its own (util-linux's script); what the
// terminal showed comes back, standard output and error together.
inline ToolResult RunOnTerminal(const std::vector<std::string>& args) {
    std::string command = ShellQuote(ConvertTool());
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    ToolResult result;
    result.exitCode = RunCommand("script -qec " + ShellQuote(command) + " /dev/null </dev/null", &result.out);
    return result;
}

// Starts the tool in the background, waits until the shell test `ready` holds
// ($pid names the tool's process; at most a minute), then sends it SIGINT
// `interrupts` times, a moment apart (two signals sent at once would arrive
// as one). The exit status is the tool's.
// `signal` names the signal as kill takes it.
inline ToolResult RunInterrupted(const std::vector<std::string>& args, const std::string& ready, int interrupts = 1,
                                 const std::string& signal = "INT") {
    static int runs = 0;
    const std::string errFile = TempDir() + "/interrupted-" + std::to_string(++runs) + ".txt";
    std::string command = ShellQuote(ConvertTool());
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    command += " </dev/null >/dev/null 2>" + ShellQuote(errFile) + " & pid=$!; " + "for i in $(seq 1200); do if " +
               ready + "; then break; fi; sleep 0.05; done; ";
    for (int i = 0; i < interrupts; ++i)
        command += (i ? "sleep 0.3; " : "") + std::string("kill -" + signal + " $pid; ");
    command += "wait $pid; echo $? $pid";

    ToolResult result;
    std::istringstream status;
    std::string printed;
    RunCommand(command, &printed);
    status.str(printed);
    status >> result.exitCode >> result.pid;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    result.err = text.str();
    return result;
}

// The program folder's scratch folder.
inline std::string AppTmpDir() { return std::string(ORBISK_APP_DIR) + "/Tmp"; }

// The scratch folders a run of the tool with this process id made in Tmp/
// and left behind.
inline std::vector<std::string> ScratchFoldersOf(int pid) {
    std::string listed;
    RunCommand("ls -d " + ShellQuote(AppTmpDir()) + "/convert-" + std::to_string(pid) + "-* 2>/dev/null", &listed);
    return Lines(listed);
}

}  // namespace orbisk::test
