/*
 * Start spawns the Python script that lies beside this header, with one pipe as its stdin and
 * another as its stdout, and learns the port from the first line the script prints. The returned
 * object owns the process id and the write end of the stdin pipe, and its destructor ends and
 * reaps the child. Failures before or after the spawn come back as a null pointer with the reason
 * in error, so a test can tell why no server is there.
 */
#pragma once

// Runs tests/support/http_test_server.py as a child process on 127.0.0.1 for the lifetime of
// the object. The child exits when its stdin pipe closes, so a crashed test leaves no server.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

extern char** environ;

namespace TestSupport {

class HttpTestServer {
public:
    // The server serving root, or none with the reason in error.
    static std::unique_ptr<HttpTestServer> Start(const std::filesystem::path& root, std::string& error) {
        const auto script = std::filesystem::path(__FILE__).parent_path() / "http_test_server.py";
        if (!std::filesystem::exists(script)) {
            error = "missing " + script.string();
            return nullptr;
        }
        int toChild[2];
        int fromChild[2];
        // Close-on-exec keeps these descriptors out of the child, which gets only the copies dup2
        // makes as its stdin and stdout. If it inherited the write end of its own stdin, that pipe
        // would never reach end of file when the test dies.
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return Fail(error, "pipe failed");
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return Fail(error, "pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        std::string scriptArg = script.string();
        std::string rootArg = root.string();
        char python[] = "python3";
        char* argv[] = {python, scriptArg.data(), rootArg.data(), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copies of these ends. Keeping fromChild[1] open here would hide
        // the child's exit: ReadPort would wait out its deadline instead of seeing end of file.
        close(toChild[0]);
        close(fromChild[1]);
        if (spawned != 0) {
            close(toChild[1]);
            close(fromChild[0]);
            return Fail(error, "cannot run python3");
        }

        // From here the object owns the process and the stdin pipe, so the failure return below
        // needs no cleanup of its own: dropping the pointer runs the destructor.
        auto server = std::unique_ptr<HttpTestServer>(new HttpTestServer(pid, toChild[1]));
        server->port = ReadPort(fromChild[0]);
        close(fromChild[0]);
        if (server->port <= 0)
            return Fail(error, "the server did not report a port");
        return server;
    }

    ~HttpTestServer() {
        close(stdinPipe);
        kill(pid, SIGKILL);
        // Reaps the killed child, which would otherwise stay a zombie until the test process ends.
        waitpid(pid, nullptr, 0);
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port; }
    std::string Url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port) + std::string(path); }

private:
    HttpTestServer(pid_t p, int in) : pid(p), stdinPipe(in) {}

    static std::unique_ptr<HttpTestServer> Fail(std::string& error, std::string why) {
        error = std::move(why);
        return nullptr;
    }

    // The first stdout line, waiting at most a few seconds for the interpreter to start.
    static int ReadPort(int fd) {
        // One deadline covers the whole line: each poll gets only the time left, so output
        // arriving in small pieces cannot stretch the wait beyond ten seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string line;
        while (line.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd pfd{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                return -1;
            char buffer[64];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return -1;
            line.append(buffer, static_cast<size_t>(n));
        }
        try {
            // stoi stops at the newline, so "8123\n" gives 8123. A line that does not start with a
            // number throws and becomes -1, which Start reports as a missing port.
            return std::stoi(line);
        } catch (...) {
            return -1;
        }
    }

    pid_t pid;
    int stdinPipe;
    int port = 0;
};

} // namespace TestSupport
