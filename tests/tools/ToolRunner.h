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

// The tool of the program folder.
inline std::string ConvertTool() { return std::string(ORBISK_APP_DIR) + "/orbisk-convert"; }

inline ToolResult RunConvert(const std::vector<std::string>& args, const std::string& workDir = "") {
    return RunTool(ConvertTool(), args, workDir);
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace orbisk::test
