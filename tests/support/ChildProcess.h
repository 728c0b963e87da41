// Starting the program as a child process the way the hand-over tests and
// benchmarks need it: its own environment variables set, its output silenced.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace orbisk::test {

// Starts `program` with `words`, in this process's environment with each
// NAME=value of `overrides` in place of that variable, standard input and
// outputs on /dev/null (no pipe of the caller's is kept open), in
// `workingFolder` unless it is empty. The child's pid, or -1.
inline pid_t StartQuietProgram(const std::string& program, const std::vector<std::string>& words,
                               const std::vector<std::string>& overrides, const std::string& workingFolder = "") {
    std::vector<std::string> environment = overrides;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& own : overrides)
            replaced = replaced || text.compare(0, own.find('=') + 1, own, 0, own.find('=') + 1) == 0;
        if (!replaced) environment.push_back(text);
    }
    std::vector<std::string> arguments = {program};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv, envp;
    for (std::string& word : arguments) argv.push_back(word.data());
    for (std::string& entry : environment) envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        if (workingFolder.empty() || chdir(workingFolder.c_str()) == 0)
            execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

}  // namespace orbisk::test
