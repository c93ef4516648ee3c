/*
 * Tests the HTTP client end to end against small servers that run inside the test process on
 * loopback. A test gives a server a script, sends a request through the fixture, and then runs the
 * main thread's scheduler, since callbacks arrive from its updates. Each callback copies its
 * outcome into a slot owned by the fixture, where the test reads it. The server handles its
 * connections on threads of its own and keeps every complete request head, so a test can check
 * both what was delivered and what was really sent. The last test needs no server and checks how a
 * host is cut out of an address.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpShared.h"
#include "engine/network/HttpTransfer.h"
#include "engine/scene/Director.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A loopback HTTP server for one test: every connection is read up to the end of the request
// head, handed to the script, and answered with the script's bytes (then closed), or held
// open without an answer until the server stops.
class ScriptedServer {
  public:
    // With hang set, bytes is ignored: the connection stays open and silent until the server
    // stops.
    struct Reply {
        std::string bytes;
        bool hang = false;
    };
    using Script = std::function<Reply(const std::string& requestHead)>;

    // Port 0 lets the kernel choose a free port, which getsockname then reads back for url(), so
    // parallel test runs do not collide. If bind or listen fails, the test is marked failed and no
    // acceptor starts; stop() copes with that because it checks joinable().
    explicit ScriptedServer(Script script) : m_script(std::move(script)) {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(m_listen, 16) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~ScriptedServer() { stop(); }

    // The order matters. The flag ends all the loops, and joining the acceptor first ensures that
    // no connection thread is added after the swap. The threads are joined outside the lock
    // because serve() takes the same mutex to record its request, so joining while holding it
    // could deadlock. A second call finds nothing left to do, which lets a test stop the server
    // early and still run the destructor.
    void stop() {
        m_stop = true;
        if (m_acceptor.joinable()) m_acceptor.join();
        std::vector<std::thread> conns;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            conns.swap(m_connections);
        }
        for (auto& t : conns) t.join();
        if (m_listen >= 0) close(m_listen);
        m_listen = -1;
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Returns a copy made under the lock, because connection threads may still be appending while
    // the test looks at the list.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

  private:
    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The 20 ms limit bounds how long a quiet server takes to notice m_stop; a blocking
            // accept would leave stop() waiting in join.
            if (poll(&p, 1, 20) <= 0) continue;
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string head;
        char buf[4096];
        // The head can arrive in several pieces, so the search for the blank line runs over
        // everything gathered so far. A client that closes early leaves the loop without a full
        // head, and then nothing is recorded and the script is not called.
        while (!m_stop && head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<size_t>(n));
        }
        if (head.find("\r\n\r\n") != std::string::npos) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Recorded before the script runs, so a test can see that a request has arrived
                // while its reply is still being held back. The cancel and scheduler reset tests
                // depend on this.
                m_requests.push_back(head);
            }
            Reply reply = m_script(head);
            if (reply.hang) {
                while (!m_stop) std::this_thread::sleep_for(5ms);
            } else {
                size_t sent = 0;
                while (sent < reply.bytes.size()) {
                    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                    // write to a closed connection into an error return; otherwise SIGPIPE would
                    // end the whole test process.
                    ssize_t n = send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent,
                                     MSG_NOSIGNAL);
                    if (n <= 0) break;  // the client gave up (e.g. a body over its cap)
                    sent += static_cast<size_t>(n);
                }
            }
        }
        // Closing also marks the end of a body sent without a length, as in the "until close" case
        // of the size test.
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }

    Script m_script;
    int m_listen = -1;
    int m_port = 0;
    // Written by the thread that calls stop() and polled by the acceptor and the connection
    // threads without the mutex, so it has to be atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    // Guards m_connections and m_requests; mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<std::string> m_requests;
};

// Each line in headers must bring its own CRLF, because Content-Length follows directly. With
// "Location: /target\r\n" and the body "moved", the head ends in the Location line,
// "Content-Length: 5" and the blank line.
std::string response(const std::string& status, const std::string& headers,
                     const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Sends the body as one chunk followed by the zero chunk that ends it. Chunk sizes are
// hexadecimal: 1024 bytes are announced as "400" and 1025 as "401".
std::string chunked(const std::string& body) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" +
           body + "\r\n0\r\n\r\n";
}

// The path of the request line ("GET /a?b HTTP/1.1" → "/a?b").
std::string pathOf(const std::string& head) {
    // For "GET /start HTTP/1.1" the spaces are at 3 and 10, so six characters are taken from
    // position 4: "/start". The head must contain both spaces.
    size_t a = head.find(' ');
    size_t b = head.find(' ', a + 1);
    return head.substr(a + 1, b - a - 1);
}

// The starting code of -1 differs from the 0 that a transfer without an HTTP reply delivers, so an
// untouched slot cannot pass for a failed request.
struct Delivered {
    bool called = false;
    bool succeed = false;
    long code = -1;
    std::string header, body, error, tag;
    std::thread::id thread;
    Clock::time_point at;
};

// A plain function serves as the log sink and can capture nothing, so the lines go to a global.
// The test clears it before installing the sink.
std::vector<std::string> g_logLines;
void collectLog(ze::LogLevel, const char* line) {
    g_logLines.emplace_back(line);
}

// Owns a fresh client per test and the slots its callbacks write to. Tests send with get(), then
// call waitFor() or pump(), without which no callback runs.
class HttpClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The server is on loopback; a proxy from the environment must not intercept.
        setenv("NO_PROXY", "*", 1);
        // libcurl looks at both the lower-case and the upper-case spelling, so both are set.
        setenv("no_proxy", "*", 1);
    }

    void SetUp() override {
        m_client = std::make_unique<ze::HttpClient>();
        ze::HttpSettings s;
        s.connectTimeoutMs = 2000;
        s.totalTimeoutMs = 5000;
        m_client->setSettings(s);
    }

    // The client goes first, while the slots still exist: m_delivered is declared after m_client,
    // so the destructors alone would free the slots before the client. The update that follows
    // flushes hand-overs the client left with the scheduler.
    void TearDown() override {
        // Nothing may stay queued with references into this fixture.
        m_client.reset();
        // pump checks its deadline after the update, so even a limit of 0 ms runs the scheduler
        // once.
        pump([] { return false; }, 0ms);
        ze::AutoreleasePool::getInstance()->clear();
        ze::setLogSink(nullptr);
    }

    // Replaces the whole settings object, so a limit not passed here falls back to this function's
    // default, not to the previous value.
    void setSettings(long connectMs, long totalMs, size_t maxBody = 64 * 1024) {
        ze::HttpSettings s;
        s.connectTimeoutMs = connectMs;
        s.totalTimeoutMs = totalMs;
        s.maxBodyBytes = maxBody;
        m_client->setSettings(s);
    }

    // Sends a GET; its outcome lands in the returned slot once the callback ran.
    Delivered& get(const std::string& url, const std::vector<std::string>& headers = {},
                   const std::string& tag = "") {
        m_delivered.emplace_back();
        Delivered* slot = &m_delivered.back();
        ze::HttpRequest* req = ze::HttpRequest::create();
        req->setUrl(url);
        req->setTag(tag);
        req->setHeaders(headers);
        // Everything is copied out so that the test can read it after the callback returns.
        // Copying by iterator range keeps NUL bytes that a C string copy would cut off.
        req->setResponseCallback([slot](ze::HttpResponse* r) {
            slot->called = true;
            slot->succeed = r->isSucceed();
            slot->code = r->getResponseCode();
            slot->header.assign(r->getResponseHeader()->begin(), r->getResponseHeader()->end());
            slot->body.assign(r->getResponseData()->begin(), r->getResponseData()->end());
            slot->error = r->getErrorBuffer();
            slot->tag = r->getHttpRequest()->getTag();
            slot->thread = std::this_thread::get_id();
            slot->at = Clock::now();
        });
        m_client->send(req);
        return *slot;
    }

    // Runs the main thread's scheduler until `done` or the deadline.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        ze::Scheduler* scheduler = ze::Director::getInstance()->getScheduler();
        auto deadline = Clock::now() + limit;
        do {
            scheduler->update(1.f / 60);
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        } while (Clock::now() < deadline);
        return false;
    }

    bool waitFor(const Delivered& d) {
        return pump([&d] { return d.called; });
    }

    std::unique_ptr<ze::HttpClient> m_client;
    std::deque<Delivered> m_delivered;  // stable addresses for the callbacks
};

TEST_F(HttpClientTest, DeliversHeaderBlockVerbatimBodyAndTagOnTheMainThread) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nYRK: 150\r\nX-Twice: first\r\nX-Twice: second\r\n"
        "Content-Length: 8\r\nX-Spaced:   padded value \r\n\r\n";
    // The explicit length keeps the NUL byte, where a plain C string would end. It takes the first
    // eight bytes, up to the closing brace, which matches the Content-Length of 8 and leaves out
    // the final newline.
    const std::string body("{\"a\":\0\xff}\n", 8);
    ScriptedServer server([&](const std::string&) { return ScriptedServer::Reply{head + body}; });

    g_logLines.clear();
    ze::setLogSink(collectLog);
    // The path and query hold distinctive words for the log check below. The second header has a
    // line break in its value; passed on unchanged, it would reach the server as a separate
    // X-Injected line.
    Delivered& d = get(server.url("/match3/config.json?key=s3cret"),
                       {"X-Test: yes", "X-Evil: a\r\nX-Injected: b"}, "UPDATE CONFIG");
    EXPECT_EQ(m_client->pendingCount(), 1u);
    m_client->waitAll();
    // The transfer is over, but the callback waits for the main thread.
    EXPECT_FALSE(d.called);
    // A request counts as pending until its callback has run, not merely until its transfer ends.
    EXPECT_EQ(m_client->pendingCount(), 1u);
    ASSERT_TRUE(waitFor(d));
    ze::setLogSink(nullptr);

    EXPECT_EQ(m_client->pendingCount(), 0u);
    EXPECT_EQ(d.thread, std::this_thread::get_id());
    EXPECT_TRUE(d.succeed) << d.error;
    EXPECT_EQ(d.code, 200);
    EXPECT_EQ(d.header, head);
    EXPECT_NE(d.header.find("YRK: 150\r\n"), std::string::npos);
    EXPECT_EQ(d.body, body);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.tag, "UPDATE CONFIG");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test on the
    // request line.
    EXPECT_EQ(requests[0].rfind("GET /match3/config.json?key=s3cret HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("\r\nX-Test: yes\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("X-Injected"), std::string::npos);

    // The logs name the host, never the path or the query.
    bool hostLogged = false;
    for (const std::string& line : g_logLines) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("config.json"), std::string::npos) << line;
        hostLogged = hostLogged || line.find("127.0.0.1") != std::string::npos;
    }
    // Without this, the loop above would also pass if no line had been collected at all.
    EXPECT_TRUE(hostLogged);
}

// The cases sit on both sides of the borders: 299 succeeds and 300 fails, while 399 and 400 both
// fail, so success does not stretch up to the error codes.
TEST_F(HttpClientTest, SuccessIsTransferOkAndA2xxStatus) {
    struct Case {
        const char* status;
        bool succeed;
        long code;
    };
    const Case cases[] = {
        {"200 OK", true, 200},
        {"204 No Content", true, 204},
        {"304 Not Modified", false, 304},
        {"302 Found", false, 302},
        {"299 Unusual", true, 299},
        {"300 Multiple Choices", false, 300},
        {"404 Not Found", false, 404},
        {"500 Server Error", false, 500},
        {"399 Unusual", false, 399},
        {"400 Bad Request", false, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // HTTP allows no body with 204 and 304, so a client would not read one and the comparison
        // below would fail.
        std::string body = c.code == 204 || c.code == 304 ? "" : "page";
        // The script refers to c and body, which is fine because the server is declared after
        // them: its destructor joins the threads before they go out of scope.
        ScriptedServer server([&](const std::string&) {
            return ScriptedServer::Reply{response(c.status, "", body)};
        });
        Delivered& d = get(server.url("/x"));
        ASSERT_TRUE(waitFor(d));
        EXPECT_EQ(d.succeed, c.succeed) << d.error;
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.body, body);  // an error page is still handed over
        if (c.succeed)
            EXPECT_EQ(d.error, "");
        else
            EXPECT_EQ(d.error, "HTTP status " + std::to_string(c.code));
    }
}

// The script would answer /target with a different body, so following the redirect would show up
// in the status, the body and the number of requests.
TEST_F(HttpClientTest, RedirectIsDeliveredNotFollowed) {
    ScriptedServer server([](const std::string& head) {
        if (pathOf(head) == "/start")
            return ScriptedServer::Reply{response("302 Found", "Location: /target\r\n", "moved")};
        return ScriptedServer::Reply{response("200 OK", "", "target")};
    });
    Delivered& d = get(server.url("/start"));
    ASSERT_TRUE(waitFor(d));
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.error, "HTTP status 302");
    EXPECT_EQ(d.code, 302);
    EXPECT_NE(d.header.find("Location: /target\r\n"), std::string::npos);
    EXPECT_EQ(d.body, "moved");
    m_client->waitAll();
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(pathOf(requests[0]), "/start");
}

TEST_F(HttpClientTest, SilentServerFailsWithinTheTotalTimeout) {
    ScriptedServer server([](const std::string&) { return ScriptedServer::Reply{"", true}; });
    setSettings(300, 300);
    auto start = Clock::now();
    Delivered& d = get(server.url("/slow"));
    bool delivered = waitFor(d);
    server.stop();  // lets a transfer without a working time-out end too
    ASSERT_TRUE(delivered) << "no reply within 5 s with a 300 ms time-out";
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.code, 0);
    EXPECT_NE(d.error.find("timed out"), std::string::npos) << d.error;
    // The bound is 50 ms below the time-out to allow for timer inaccuracy.
    EXPECT_GE(d.at - start, 250ms);  // not given up before the time-out
}

// Covers three ways of framing a body. A declared length reveals the size in advance, while
// chunked and close-delimited bodies show it only as data arrives. The cap is inclusive: 1024
// bytes pass and 1025 fail.
TEST_F(HttpClientTest, BodyOverTheCapFails) {
    constexpr size_t kCap = 1024;
    struct Case {
        const char* label;
        size_t size;
        std::string (*make)(const std::string& body);
        bool succeed;
    };
    // The unary plus turns a lambda without captures into a plain function pointer, the type that
    // Case::make holds.
    auto withLength = +[](const std::string& b) { return response("200 OK", "", b); };
    auto closeDelimited =
        +[](const std::string& b) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + b; };
    auto chunkedBody = +[](const std::string& b) { return chunked(b); };
    const Case cases[] = {
        {"declared, at the cap", kCap, withLength, true},
        {"declared, one over", kCap + 1, withLength, false},
        {"chunked, at the cap", kCap, chunkedBody, true},
        {"chunked, one over", kCap + 1, chunkedBody, false},
        {"until close, far over", 64 * kCap, closeDelimited, false},
    };
    setSettings(2000, 5000, kCap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string body(c.size, 'z');
        ScriptedServer server(
            [&](const std::string&) { return ScriptedServer::Reply{c.make(body)}; });
        Delivered& d = get(server.url("/big"));
        ASSERT_TRUE(waitFor(d));
        EXPECT_EQ(d.succeed, c.succeed) << d.error;
        if (c.succeed) {
            EXPECT_EQ(d.body, body);
        } else {
            EXPECT_EQ(d.error, "body too large");
            EXPECT_EQ(d.body, "");  // no partial body
        }
    }
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithErrorText) {
    // Binding to port 0 yields a port that was free a moment ago. The socket never listens, and
    // once it is closed a connection to that port is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(fd);  // nobody listens there now

    Delivered& d = get("http://127.0.0.1:" + std::to_string(port) + "/x");
    ASSERT_TRUE(waitFor(d));
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.code, 0);
    EXPECT_FALSE(d.error.empty());
    EXPECT_EQ(d.thread, std::this_thread::get_id());
}

// Even an address that cannot be fetched must produce a callback, so callers need only one path
// for errors. The empty body also shows that the file address did not hand over local content.
TEST_F(HttpClientTest, UnusableAddressesFailCleanly) {
    const char* urls[] = {"", "ftp://127.0.0.1/file", "file:///etc/hostname", "not a url"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        Delivered& d = get(url);
        ASSERT_TRUE(waitFor(d));
        EXPECT_FALSE(d.succeed);
        EXPECT_FALSE(d.error.empty());
        EXPECT_EQ(d.body, "");
    }
    EXPECT_EQ(m_client->pendingCount(), 0u);
}

// libcurl is loaded at the first transfer; when it cannot be, each request fails on the main
// thread with the reason, as any failed request does, and the next library named is used.
TEST_F(HttpClientTest, ALibcurlThatCannotBeLoadedFailsTheRequest) {
    // The server is up the whole time, so the failures below come from the library and not from a
    // missing peer.
    ScriptedServer server([](const std::string&) {
        return ScriptedServer::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
    });
    ze::http::setCurlLibraryName("libzestoria-no-such-curl.so.4");
    // The second round checks that an earlier failed load leaves the client able to report the
    // same reason again, rather than hang or crash.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Delivered& d = get(server.url("/missing"));
        ASSERT_TRUE(waitFor(d));
        EXPECT_FALSE(d.succeed);
        EXPECT_EQ(d.code, 0);
        EXPECT_NE(d.error.find("cannot load libzestoria-no-such-curl.so.4"), std::string::npos)
            << d.error;
        EXPECT_EQ(d.body, "");
        EXPECT_EQ(d.thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(m_client->pendingCount(), 0u);

    // The same client recovers once a loadable library is named; it does not have to be rebuilt.
    ze::http::setCurlLibraryName("libcurl.so.4");
    Delivered& d = get(server.url("/found"));
    ASSERT_TRUE(waitFor(d));
    EXPECT_TRUE(d.succeed) << d.error;
    EXPECT_EQ(d.body, "ok");
}

TEST_F(HttpClientTest, ManyRequestsAllReplyOnTheMainThread) {
    ScriptedServer server([](const std::string& head) {
        return ScriptedServer::Reply{response("200 OK", "", "reply to " + pathOf(head))};
    });
    constexpr int kCount = 10;  // more than the worker pool
    std::vector<Delivered*> slots;
    for (int i = 0; i < kCount; ++i) slots.push_back(&get(server.url("/r" + std::to_string(i))));
    // Exact even if some transfers have already finished, because no callback can run before the
    // first pump.
    EXPECT_EQ(m_client->pendingCount(), static_cast<size_t>(kCount));
    ASSERT_TRUE(pump([&] {
        for (Delivered* d : slots)
            if (!d->called) return false;
        return true;
    }));
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(slots[i]->succeed) << slots[i]->error;
        // Each body names its own path, so replies swapped between requests would be noticed.
        EXPECT_EQ(slots[i]->body, "reply to /r" + std::to_string(i));
        EXPECT_EQ(slots[i]->thread, std::this_thread::get_id());
    }
    EXPECT_EQ(m_client->pendingCount(), 0u);
    EXPECT_EQ(server.requests().size(), static_cast<size_t>(kCount));
}

TEST_F(HttpClientTest, CancelAllEndsTransfersInFlight) {
    ScriptedServer server([](const std::string&) { return ScriptedServer::Reply{"", true}; });
    // A total time-out of 60 s lies far beyond the 5 s wait, so only the cancel can end the
    // transfer in time.
    setSettings(2000, 60000);
    Delivered& d = get(server.url("/hang"));
    // Waits until the server has the request, so the cancel meets a transfer in flight and not one
    // still waiting to start.
    ASSERT_TRUE(pump([&] { return !server.requests().empty(); }));
    m_client->cancelAll();
    bool delivered = waitFor(d);
    server.stop();
    ASSERT_TRUE(delivered);
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.error, "cancelled");

    // Requests after the cancel go through.
    ScriptedServer ok(
        [](const std::string&) { return ScriptedServer::Reply{response("200 OK", "", "fine")}; });
    Delivered& next = get(ok.url("/after"));
    ASSERT_TRUE(waitFor(next));
    EXPECT_TRUE(next.succeed) << next.error;
}

// Covers both moments at which a reset can hit a request: /quick has finished and waits to be
// handed over, while /slow is held by the server until after the reset. Neither callback may run,
// yet both requests must leave the pending count.
TEST_F(HttpClientTest, RepliesFromBeforeASchedulerResetAreDropped) {
    std::atomic<bool> release{false};
    ScriptedServer server([&](const std::string& head) {
        if (pathOf(head) == "/slow")
            while (!release) std::this_thread::sleep_for(1ms);
        return ScriptedServer::Reply{response("200 OK", "", "late")};
    });
    ze::Scheduler* scheduler = ze::Director::getInstance()->getScheduler();
    Delivered& queued = get(server.url("/quick"));
    m_client->waitAll();  // its hand-over is queued for the main thread
    Delivered& inFlight = get(server.url("/slow"));
    // Sleeps instead of calling pump, since an update would deliver the /quick reply before the
    // reset. The loop gives up after about 5 s.
    for (int i = 0; i < 5000 && server.requests().size() < 2; ++i)  // no update meanwhile
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(server.requests().size(), 2u);
    scheduler->unscheduleAll();
    release = true;
    m_client->waitAll();
    // Gives a hand-over that wrongly survived the reset 50 ms of updates in which to show itself.
    pump([] { return false; }, 50ms);
    EXPECT_FALSE(queued.called);
    EXPECT_FALSE(inFlight.called);
    EXPECT_EQ(m_client->pendingCount(), 0u);  // both let go of their request

    Delivered& after = get(server.url("/after"));
    ASSERT_TRUE(waitFor(after));
    // The script sends the same body for every path, so "late" is the expected text here too.
    EXPECT_EQ(after.body, "late");
}

TEST_F(HttpClientTest, FinishedWorkersAreJoinedWithoutAnotherRequest) {
    ScriptedServer server(
        [](const std::string&) { return ScriptedServer::Reply{response("200 OK", "", "x")}; });
    for (int i = 0; i < 3; ++i) get(server.url("/r" + std::to_string(i)));
    EXPECT_GE(m_client->threadCount(), 1u);
    // Both counts must reach zero through scheduler updates alone. A finished worker stays in
    // threadCount() until it is joined, so waiting for the replies would not be enough.
    ASSERT_TRUE(pump([&] { return m_client->pendingCount() == 0 && m_client->threadCount() == 0; }))
        << m_client->threadCount() << " worker threads left unjoined";
}

TEST(HttpHost, KeepsOnlyTheHost) {
    struct Case {
        const char* url;
        const char* host;
    };
    const Case cases[] = {
        {"https://example.com/a/b?key=1", "example.com"},
        {"http://user:pw@example.com:8443/x", "example.com"},
        {"http://127.0.0.1:8080", "127.0.0.1"},
        {"https://example.com?token=abc", "example.com"},
        {"http://[::1]:80/path", "[::1]"},
        {"example.com/path", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ze::http::hostOf(c.url), c.host) << c.url;
}

}  // namespace
