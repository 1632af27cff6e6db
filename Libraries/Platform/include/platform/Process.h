#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
    // Exit code reported for a child that outlived its time-out and was killed.
    constexpr int kExitTimedOut = 1460;

    struct ProcessOptions
    {
        // Folder the child starts in; empty keeps the caller's.
        std::string workingDir;
        // Where standard output and error go: a file (created or truncated) or,
        // when empty, /dev/null. Ignored by Process, which pipes them.
        std::string outputFile;
        // Zero waits forever.
        std::chrono::milliseconds timeout{0};
        // Extra environment entries "NAME=value", added to the caller's.
        std::vector<std::string> environment;
        // Process only: false leaves standard error the caller's and pipes standard output alone.
        bool pipeStandardError = true;
    };

    struct ProcessResult
    {
        bool started = false;   // false: the program could not be started
        bool timedOut = false;  // true: killed after the time-out, exitCode is kExitTimedOut
        int exitCode = -1;
        std::string error;      // why it could not start, or why its exit status is unknown
    };

    // Runs a program with an argument list (no shell), standard input from
    // /dev/null, and waits for it.
    ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                             const ProcessOptions& options = {});

    // A running child whose standard output and error (unless kept, see
    // ProcessOptions::pipeStandardError) are read from one pipe.
    class Process
    {
    public:
        Process();
        ~Process();
        Process(const Process&) = delete;
        Process& operator=(const Process&) = delete;

        bool start(const std::string& program, const std::vector<std::string>& args,
                   const ProcessOptions& options = {});
        // Why the last start failed; empty after a successful start.
        const std::string& startError() const;
        // The system's text for the error that stopped the last start; empty after a successful start.
        const std::string& startSystemError() const;
        // Reads one line (without its "\n" or "\r\n"); false at the end of the output.
        bool readLine(std::string& line);
        // Reads what the pipe holds, up to `size` bytes, waiting for at least
        // one; 0 at the end of the output. Lines kept by readLine come first.
        std::size_t readBlock(char* buffer, std::size_t size);
        // Waits for the child to end and returns its exit code (kExitTimedOut when
        // the time-out given to start killed it, -1 when the wait failed).
        int wait();
        void kill();
        bool running() const;
        int pid() const;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
