/*
 * The constructor binds and listens before it starts the thread, so the port is known as soon as
 * the object exists. The thread then serves one connection at a time: it reads the request head,
 * notes the request line, copies the current reply, sends it and closes the connection. The test's
 * thread changes the reply and reads the requests under the same mutex the server thread takes.
 * Destruction raises the stop flag, joins the thread and only then closes the sockets.
 */
#pragma once
// A tiny HTTP server for tests: listens on 127.0.0.1 (a free port), answers every request
// with one fixed raw reply, or, when silent, accepts and never answers. Runs on its own
// thread until destroyed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gt {

// The reply may be changed while the server runs. A change applies to requests whose head has not
// been fully read yet.
class TestHttpServer {
  public:
    TestHttpServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the system to pick a free port, so servers in parallel tests do not collide.
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(m_listen, 16) == 0) {
            // Reads back the port the system picked. It arrives in network byte order, hence
            // ntohs. If bind or listen fails, port() stays 0.
            socklen_t len = sizeof addr;
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
            m_port = ntohs(addr.sin_port);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~TestHttpServer() {
        // run() uses m_listen and m_held without a lock, so the thread has to be joined before
        // either is closed.
        m_stop = true;
        m_thread.join();
        for (int fd : m_held) ::close(fd);
        ::close(m_listen);
    }
    // The object owns sockets, and its thread holds a pointer to it, so it cannot be copied.
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return m_port; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Answers every request with `raw` (status line, headers, blank line, body).
    void setReply(const std::string& raw) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reply = raw;
        // Setting a reply also ends silent mode. Connections already held stay unanswered.
        m_silent = false;
    }
    void setSilent() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_silent = true;
    }
    // The request lines received ("GET /path HTTP/1.1").
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // The content length is worked out from the body, so callers leave it out of their headers.
    // "Connection: close" matches run(), which closes after one reply.
    static std::string reply(int status, const std::vector<std::string>& headers,
                             const std::string& body) {
        std::string s =
            "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") + "\r\n";
        for (const auto& h : headers) s += h + "\r\n";
        s += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        return s + body;
    }

  private:
    void run() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The 20 ms limit brings the loop back to m_stop even when no client connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            std::string request;
            char buf[4096];
            // Read the request head (bounded in time).
            for (int i = 0; i < 100 && request.find("\r\n\r\n") == std::string::npos; ++i) {
                // At most 100 waits of 20 ms, so a stalled client holds the thread for about two
                // seconds. Reading stops once the blank line after the headers is in, without
                // waiting for a body.
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0) continue;
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            std::string reply;
            bool silent;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // If no line end arrived, find gives npos and the whole text is noted, which may
                // be empty.
                m_requests.push_back(request.substr(0, request.find("\r\n")));
                reply = m_reply;
                silent = m_silent;
            }
            if (silent) {
                m_held.push_back(fd);  // never answered; closed when the server stops
                continue;
            }
            size_t sent = 0;
            while (sent < reply.size()) {
                // send may take only part of the data, so the loop goes on from the offset.
                // MSG_NOSIGNAL turns a vanished client into an error return where SIGPIPE would
                // end the test process.
                ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    // Atomic because the destructor sets it without the mutex while run() reads it.
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_reply = reply(200, {}, "{}");
    bool m_silent = false;
    std::vector<std::string> m_requests;
    std::vector<int> m_held;
    std::thread m_thread;
};

}  // namespace gt
