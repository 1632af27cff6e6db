/*
 * Runs child programs, either to completion with runProcess or with their output read through a
 * pipe by Process. Both start the child through spawn, in its own process group and with input
 * from /dev/null, and both collect it through waitWithTimeout. A Process is started, then read by
 * line or block, then waited for; its destructor kills and collects a child that was not. A child
 * is collected once, and the reaped flag keeps later calls away from a pid the system may have
 * given to another process.
 */
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform
{
    namespace
    {
        // The null-terminated pointer array that posix_spawnp expects. The pointers lead into this
        // object's own strings, so they are taken after the storage is complete, and the object
        // must outlive the call and not be copied.
        struct Argv
        {
            std::vector<std::string> storage;
            std::vector<char*> pointers;

            explicit Argv(const std::vector<std::string>& items) : storage(items)
            {
                for (auto& s : storage)
                    pointers.push_back(s.data());
                pointers.push_back(nullptr);
            }
        };

        // The parent's environment with the extra entries laid over it: an extra "PATH=/x" drops
        // the inherited "PATH=/usr/bin". Whole names are compared, so "PATHS" would stay.
        std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra)
        {
            std::vector<std::string> env;
            for (char** e = environ; e && *e; ++e)
            {
                std::string entry = *e;
                std::string name = entry.substr(0, entry.find('='));
                bool overridden = false;
                for (const auto& x : extra)
                    if (x.substr(0, x.find('=')) == name)
                        overridden = true;
                if (!overridden)
                    env.push_back(std::move(entry));
            }
            env.insert(env.end(), extra.begin(), extra.end());
            return env;
        }

        // Spawns the program; outFd is dup'ed onto 1 and, with redirectError, onto 2 in the child; systemError gets strerror's text.
        pid_t spawn(const std::string& program, const std::vector<std::string>& args,
                    const ProcessOptions& options, int outFd, std::string& error, std::string* systemError = nullptr,
                    bool redirectError = true)
        {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            // The duplicates on 1 and 2 survive the exec, while outFd itself is closed by its
            // close-on-exec flag. The parent's copy stays open and is the caller's to close.
            posix_spawn_file_actions_adddup2(&actions, outFd, 1);
            if (redirectError)
                posix_spawn_file_actions_adddup2(&actions, outFd, 2);
            // Happens in the child before the program is run, so a relative program path with a
            // slash is looked up from this folder.
            if (!options.workingDir.empty())
                posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());

            posix_spawnattr_t attr;
            posix_spawnattr_init(&attr);
            // Own process group, so a kill reaches the child's own children too.
            posix_spawnattr_setpgroup(&attr, 0);
            // Ignored signals and the signal mask are inherited through exec. Without the reset, a
            // parent that ignores SIGPIPE or blocks SIGTERM would pass that on to the child.
            sigset_t defaults;
            sigemptyset(&defaults);
            sigaddset(&defaults, SIGPIPE);
            sigaddset(&defaults, SIGTERM);
            sigaddset(&defaults, SIGINT);
            posix_spawnattr_setsigdefault(&attr, &defaults);
            sigset_t none;
            sigemptyset(&none);
            posix_spawnattr_setsigmask(&attr, &none);
            // An attribute set above takes effect only if its flag is given here.
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

            std::vector<std::string> argvItems;
            argvItems.push_back(program);
            argvItems.insert(argvItems.end(), args.begin(), args.end());
            Argv argv(argvItems);
            Argv envp(mergedEnvironment(options.environment));

            pid_t pid = -1;
            int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.pointers.data(), envp.pointers.data());
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attr);
            // The error number is the return value; errno is not used.
            if (rc != 0)
            {
                error = std::string("cannot start ") + program + ": " + std::strerror(rc);
                if (systemError)
                    *systemError = std::strerror(rc);
                return -1;
            }
            return pid;
        }

        int decodeStatus(int status)
        {
            // Exit code 3 gives 3, and death by SIGKILL, signal 9, gives 137.
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            if (WIFSIGNALED(status))
                return 128 + WTERMSIG(status);
            return -1;
        }

        // The negative pid addresses the group, whose id is the child's pid because of spawn's
        // group setting. The pid must be positive and not yet collected, or the signals could
        // reach unrelated processes.
        void killGroup(pid_t pid)
        {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        }

        // Waits for pid; kills it once the deadline passes. Returns the exit code.
        int waitWithTimeout(pid_t pid, std::chrono::milliseconds timeout, bool& timedOut)
        {
            timedOut = false;
            int status = 0;
            // Zero or a negative timeout waits without limit.
            if (timeout.count() <= 0)
            {
                pid_t r = -1;
                while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
                return r == pid ? decodeStatus(status) : -1;
            }
            auto deadline = std::chrono::steady_clock::now() + timeout;
            // The pause doubles from 200 microseconds through 12800 and then stays at 20000, so
            // short programs are noticed quickly and long ones cost little polling.
            auto pause = std::chrono::microseconds(200);
            for (;;)
            {
                pid_t r = waitpid(pid, &status, WNOHANG);
                if (r == pid)
                    return decodeStatus(status);
                if (r < 0 && errno != EINTR)
                    return -1;
                // Checked after waitpid, so a child that ended by the deadline still gives its
                // real exit code.
                if (std::chrono::steady_clock::now() >= deadline)
                {
                    killGroup(pid);
                    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
                    timedOut = true;
                    return kExitTimedOut;
                }
                std::this_thread::sleep_for(pause);
                pause = std::min(pause * 2, std::chrono::microseconds(20000));
            }
        }
    }

    ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                             const ProcessOptions& options)
    {
        ProcessResult result;
        int outFd = options.outputFile.empty()
                        ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                        : ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outFd < 0)
        {
            result.error = "cannot open " + (options.outputFile.empty() ? std::string("/dev/null") : options.outputFile) +
                           ": " + std::strerror(errno);
            return result;
        }
        pid_t pid = spawn(program, args, options, outFd, result.error);
        ::close(outFd);
        if (pid < 0)
            return result;
        result.started = true;
        // Cleared so that -1 with errno set can be told from an odd status that also decodes to
        // -1.
        errno = 0;
        result.exitCode = waitWithTimeout(pid, options.timeout, result.timedOut);
        if (result.exitCode == -1 && errno != 0)
            result.error = "lost the exit status of " + program + ": " + std::strerror(errno);
        // posix_spawnp reports a missing program as exit code 127 from the child.
        return result;
    }

    struct Process::Impl
    {
        pid_t pid = -1;
        int readFd = -1;
        // Bytes read from the pipe but not handed out yet; readLine and readBlock share them.
        std::string buffer;
        bool eof = false;
        std::chrono::milliseconds timeout{0};
        int exitCode = -1;
        bool reaped = false;
        std::string startError;
        std::string startSystemError;
    };

    Process::Process() : impl(std::make_unique<Impl>()) {}

    Process::~Process()
    {
        if (impl->pid > 0 && !impl->reaped)
        {
            // The kill comes first: a child blocked on a full pipe would never end by itself. The
            // wait then collects it, so no zombie stays behind.
            kill();
            wait();
        }
        if (impl->readFd >= 0)
            ::close(impl->readFd);
    }

    bool Process::start(const std::string& program, const std::vector<std::string>& args,
                        const ProcessOptions& options)
    {
        impl->startError.clear();
        impl->startSystemError.clear();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
        {
            impl->startSystemError = std::strerror(errno);
            impl->startError = "cannot create a pipe: " + impl->startSystemError;
            return false;
        }
        // The parent's write end is closed right after this, whether or not the child started.
        // While it is open, reading would never reach the end of the output.
        pid_t pid = spawn(program, args, options, fds[1], impl->startError, &impl->startSystemError,
                          options.pipeStandardError);
        ::close(fds[1]);
        if (pid < 0)
        {
            ::close(fds[0]);
            return false;
        }
        impl->pid = pid;
        impl->readFd = fds[0];
        impl->timeout = options.timeout;
        return true;
    }

    bool Process::readLine(std::string& line)
    {
        line.clear();
        for (;;)
        {
            // "ab\r\ncd" gives "ab", then "cd" once the pipe ends, then false. An empty line
            // returns true with empty text.
            auto nl = impl->buffer.find('\n');
            if (nl != std::string::npos)
            {
                line = impl->buffer.substr(0, nl);
                impl->buffer.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            if (impl->eof || impl->readFd < 0)
            {
                if (impl->buffer.empty())
                    return false;
                line.swap(impl->buffer);
                impl->buffer.clear();
                return true;
            }
            char chunk[4096];
            ssize_t n = ::read(impl->readFd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                impl->eof = true;
            else
                impl->buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    const std::string& Process::startError() const { return impl->startError; }

    const std::string& Process::startSystemError() const { return impl->startSystemError; }

    std::size_t Process::readBlock(char* buffer, std::size_t size)
    {
        if (size == 0)
            return 0;
        // What readLine left over goes out first, so mixing both ways of reading keeps the bytes
        // in order. The block may be shorter than asked; zero for a nonzero size means the end.
        if (!impl->buffer.empty())
        {
            const std::size_t n = std::min(size, impl->buffer.size());
            impl->buffer.copy(buffer, n);
            impl->buffer.erase(0, n);
            return n;
        }
        if (impl->eof || impl->readFd < 0)
            return 0;
        for (;;)
        {
            ssize_t n = ::read(impl->readFd, buffer, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                impl->eof = true;
                return 0;
            }
            return static_cast<std::size_t>(n);
        }
    }

    // The timeout runs from this call, not from the start of the child. Output should be read to
    // its end beforehand, since a child stuck on a full pipe does not exit. Repeated calls return
    // the stored code.
    int Process::wait()
    {
        if (impl->pid <= 0)
            return -1;
        if (!impl->reaped)
        {
            bool timedOut = false;
            impl->exitCode = waitWithTimeout(impl->pid, impl->timeout, timedOut);
            impl->reaped = true;
        }
        return impl->exitCode;
    }

    // Sends the signal only; collecting the child is left to wait or running.
    void Process::kill()
    {
        if (impl->pid > 0 && !impl->reaped)
            killGroup(impl->pid);
    }

    bool Process::running() const
    {
        if (impl->pid <= 0 || impl->reaped)
            return false;
        int status = 0;
        pid_t r = waitpid(impl->pid, &status, WNOHANG);
        if (r == impl->pid)
        {
            // This waitpid has collected the child, so its status must be kept here: a later wait
            // could not get it again.
            impl->exitCode = decodeStatus(status);
            impl->reaped = true;
            return false;
        }
        return true;
    }

    int Process::pid() const { return impl->pid; }
}
