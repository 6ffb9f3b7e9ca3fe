#pragma once

// Runs nginx in the foreground as a child of the test, on a socket the test bound to
// 127.0.0.1, with a configuration of its own: everything nginx writes (pid file, logs, temporary
// files) stays below the given prefix, and no root rights are needed. The access log names
// each request's path, status and content encoding, so a test can tell what went over the wire.

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace TestSupport {

class NginxServer {
public:
    // The nginx executable, or empty when it is not installed.
    static std::string Executable() {
        for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
            if (::access(candidate, X_OK) == 0)
                return candidate;
        return {};
    }

    // Serves the `locations` (nginx location blocks) below `prefix`, or none with the reason in error.
    static std::unique_ptr<NginxServer> Start(const std::filesystem::path& prefix, const std::string& locations, std::string& error) {
        const std::string nginx = Executable();
        if (nginx.empty()) {
            error = "nginx is not installed";
            return nullptr;
        }
        std::filesystem::create_directories(prefix / "tmp");
        // The test binds the socket and hands it to nginx (its "NGINX" variable names inherited
        // sockets): no other process can take the port in between, and a request made before
        // nginx is up waits in the backlog instead of being refused.
        int port = 0;
        const int fd = ListeningSocket(port);
        if (fd < 0) {
            error = "cannot listen on 127.0.0.1";
            return nullptr;
        }
        WriteConfig(prefix, port, locations);
        const std::string conf = (prefix / "nginx.conf").string();
        const std::string errorLog = (prefix / "error.log").string();
        // Under timeout(1), which passes the test's SIGTERM on: a test that crashes leaves no
        // server behind for longer than that.
        std::vector<std::string> args = {"/usr/bin/timeout", "120", nginx, "-p", prefix.string() + "/", "-c", conf, "-e", errorLog};
        std::vector<std::string> env = {"NGINX=" + std::to_string(fd) + ";"};
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("NGINX="))
                env.push_back(*e);
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data());
        ::close(fd);
        if (spawned != 0) {
            error = "cannot run " + nginx + " under " + args[0];
            return nullptr;
        }
        auto server = std::unique_ptr<NginxServer>(new NginxServer(pid, port, prefix));
        if (!server->Answers()) {
            error = "nginx does not answer: " + server->ErrorLog();
            return nullptr;
        }
        return server;
    }

    ~NginxServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int Port() const { return port; }
    std::string Url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port) + std::string(path); }

    // One line per request served so far: "<path> <status> <content encoding or -> <body bytes>".
    std::vector<std::string> AccessLog() const { return Lines(prefix / "access.log"); }
    std::string ErrorLog() const {
        std::string text;
        for (const auto& line : Lines(prefix / "error.log"))
            text += line + "\n";
        return text;
    }

private:
    NginxServer(pid_t p, int port, std::filesystem::path prefix) : pid(p), port(port), prefix(std::move(prefix)) {}

    static std::vector<std::string> Lines(const std::filesystem::path& path) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // A socket listening on 127.0.0.1 and a port the system picks, left open across exec.
    static int ListeningSocket(int& port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ::close(fd);
            return -1;
        }
        port = ntohs(addr.sin_port);
        return fd;
    }

    static void WriteConfig(const std::filesystem::path& prefix, int port, const std::string& locations) {
        const std::string p = prefix.string();
        std::ofstream conf(prefix / "nginx.conf");
        // In the foreground, so the test owns it. A single process ("master_process off")
        // would drop the inherited socket.
        conf << "daemon off;\n"
                "worker_processes 1;\n";
        // As root the worker would switch to "nobody", who may not read a build tree in a
        // private home directory.
        if (::geteuid() == 0)
            conf << "user root;\n";
        conf << "pid " << p << "/nginx.pid;\n"
             << "error_log " << p << "/error.log info;\n"
             << "events { worker_connections 64; }\n"
                "http {\n"
                "    log_format served '$request_uri $status $sent_http_content_encoding $body_bytes_sent';\n"
                "    access_log "
             << p << "/access.log served;\n";
        for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf << "    " << temp << "_temp_path " << p << "/tmp/" << temp << ";\n";
        conf << "    types { application/json dat; text/plain ck; image/jpeg jpg; application/octet-stream pdf; }\n"
                "    default_type application/octet-stream;\n"
                "    server {\n"
                "        listen 127.0.0.1:"
             << port << ";\n"
             << locations << "\n    }\n}\n";
    }

    // One request answered with any status line, waiting at most a few seconds for nginx to
    // start; false when it exits instead.
    bool Answers() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const std::string_view probe = "GET /_probe HTTP/1.0\r\n\r\n";
        char reply[16] = {};
        const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                              ::send(fd, probe.data(), probe.size(), MSG_NOSIGNAL) == ssize_t(probe.size()) &&
                              ::recv(fd, reply, sizeof reply - 1, MSG_WAITALL) > 0 && std::string_view(reply).starts_with("HTTP/");
        ::close(fd);
        return answered;
    }

    pid_t pid;
    int port;
    std::filesystem::path prefix;
};

} // namespace TestSupport
