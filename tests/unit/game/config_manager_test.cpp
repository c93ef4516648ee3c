// The remote configuration against a real local HTTP server.

#include <chrono>
#include <thread>

#include "Classes/data/ConfigManager.h"
#include "engine/network/HttpClient.h"
#include "game_test_support.h"
#include "services/host/Settings.h"
#include "test_http_server.h"

namespace {

using gt::GameDataTest;
using gt::LogCapture;
using gt::TestHttpServer;

// No reply in these tests yields 7 coins, so finding it afterwards means the handler did not set
// the count.
constexpr unsigned kSentinel = 7;

// Each test sets a reply on the local server, lets ConfigManager send its request through the
// HttpClient singleton, and pumps the scheduler until the reply has been handled. The results are
// then read from DataManager and from the cache file. The client and zs::Settings are shared by
// the whole process, so SetUp and TearDown save and restore them.
class ConfigManagerTest : public GameDataTest {
  protected:
    void SetUp() override {
        GameDataTest::SetUp();
        m_savedSettings = ze::HttpClient::getInstance()->getSettings();
        zs::Settings::get() = zs::Settings();
        zs::Settings::get().configBaseUrl = m_server.baseUrl();
    }
    void TearDown() override {
        // Requests still running are cancelled and their replies handled before
        // GameDataTest::TearDown closes the save database, because the handler writes the coins
        // and the date. The order of these steps matters.
        ze::HttpClient::getInstance()->cancelAll();
        waitDone(std::chrono::seconds(5));
        ze::HttpClient::getInstance()->setSettings(m_savedSettings);
        zs::Settings::get() = zs::Settings();
        GameDataTest::TearDown();
    }

    ConfigManager* config() { return ConfigManager::getInstanse(); }
    std::string cachePath() { return m_tmp / "data/yrkconfig.json"; }

    // Drives the scheduler until every request has been answered and handled.
    bool waitDone(std::chrono::milliseconds limit) {
        // The limit is measured in real time, since the replies come over a real socket and the
        // virtual clock does not move with them.
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pump(1, 1.f / 60);
            // No request is pending any more, but one more pump delivers what may still be queued
            // for the scheduler and drains the autorelease pool.
            if (ze::HttpClient::getInstance()->pendingCount() == 0) {
                pump();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // One update() with recognisable values before, then the reply handled.
    void requestAndWait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        data()->setFreeCoinsCount(kSentinel);
        // The handler stores today's date on success and on failure alike, so a date that is still
        // empty afterwards means it never ran.
        data()->setCurDate("");
        config()->update();
        // A failing ASSERT leaves only this helper. The calling test goes on to its own checks,
        // which then fail as well.
        ASSERT_TRUE(waitDone(limit)) << "no reply handled in time";
        ASSERT_NE(data()->getCurDate(), "") << "the reply handler did not run";
    }

    TestHttpServer m_server;
    ze::HttpSettings m_savedSettings;
};

TEST_F(ConfigManagerTest, SuccessfulRepliesSetTheCoinsAndReplaceTheCache) {
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        unsigned coins;
        bool giftDue;
    } cases[] = {
        {"YRK 150", {"YRK: 150"}, 150, true},
        {"two YRK lines: the first counts", {"YRK: 150", "YRK: 300"}, 150, true},
        {"0 turns the gift off", {"YRK: 0"}, 0, false},
        {"above 500 turns it off", {"YRK: 501"}, 501, false},
        {"the name is case-sensitive", {"yrk: 90"}, 200, true},
        {"no YRK: the fallback", {"X-Other: 1"}, 200, true},
        {"not a number: the fallback", {"YRK: many"}, 200, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body carries a new number for each case, so the cache check cannot pass on the file
        // written by the case before.
        std::string body = "{\"version\":" + std::to_string(++n) + "}";
        m_server.setReply(TestHttpServer::reply(200, c.headers, body));
        requestAndWait();
        EXPECT_EQ(data()->getFreeCoinsCount(), c.coins);
        EXPECT_EQ(data()->getCurDate(), getCurrentDate());
        // The date is already today's here, so the outcome depends on the coin count: 150 and 200
        // leave the gift due, while 0 and 501 turn it off.
        EXPECT_EQ(data()->isSendCoins(), c.giftDue);
        // The cache holds the body followed by one zero byte.
        EXPECT_EQ(gt::readFile(cachePath()), body + std::string(1, '\0'));
    }
    auto requests = m_server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), "GET /match3/grovelark1.7.json HTTP/1.1");
    // Replaced through a temporary file: nothing is left beside it.
    for (const auto& e : std::filesystem::directory_iterator(m_tmp / "data"))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
            << e.path().filename();
}

TEST_F(ConfigManagerTest, FailuresGiveTwoHundredCoinsAndKeepTheCache) {
    gt::writeFile(cachePath(), std::string("{\"old\":true}") + '\0');
    const std::string before = gt::readFile(cachePath());
    // Only the timeouts differ from the saved settings. They make the server that never answers
    // fail after about a second, and TearDown puts the saved settings back.
    ze::HttpSettings fast = m_savedSettings;
    fast.connectTimeoutMs = 1000;
    fast.totalTimeoutMs = 1200;
    ze::HttpClient::getInstance()->setSettings(fast);

    // Where the server does reply, the reply carries YRK: 150. Getting 200 coins therefore shows
    // that the header of a failed reply is ignored, not merely that it was absent.
    struct Case {
        const char* name;
        std::function<void(TestHttpServer&)> serve;
        std::string baseUrl;  // "" keeps the server's
    } cases[] = {
        {"server error",
         [](TestHttpServer& s) { s.setReply(TestHttpServer::reply(500, {"YRK: 150"}, "{}")); }, ""},
        {"body over 64 KiB",
         [](TestHttpServer& s) {
             // This is 65537 bytes, one more than the limit, under a status of 200, so the size
             // alone makes it fail.
             s.setReply(TestHttpServer::reply(200, {"YRK: 150"}, std::string(64 * 1024 + 1, ' ')));
         },
         ""},
        {"a redirect with a page",
         [](TestHttpServer& s) {
             s.setReply(TestHttpServer::reply(302, {"YRK: 150", "Location: /elsewhere"},
                                              "<html>moved</html>"));
         },
         ""},
        {"a redirect without a body",
         [](TestHttpServer& s) {
             s.setReply(TestHttpServer::reply(302, {"YRK: 150", "Location: /elsewhere"}, ""));
         },
         ""},
        {"not modified",
         [](TestHttpServer& s) { s.setReply(TestHttpServer::reply(304, {"YRK: 150"}, "")); }, ""},
        {"a server that never answers", [](TestHttpServer& s) { s.setSilent(); }, ""},
        {"nobody listening", [](TestHttpServer&) {}, "http://127.0.0.1:1"},
        {"no server address set", [](TestHttpServer&) {}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve(m_server);
        // An empty baseUrl in the table means the test server and "none" means an empty setting;
        // other text is used as the address itself.
        zs::Settings::get().configBaseUrl =
            c.baseUrl.empty() ? m_server.baseUrl() : (c.baseUrl == "none" ? "" : c.baseUrl);
        auto started = std::chrono::steady_clock::now();
        requestAndWait();
        // This bound is tighter than the 10 seconds requestAndWait allows, so a slow failure is
        // reported even though its reply was handled.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
        EXPECT_EQ(data()->getFreeCoinsCount(), 200u);
        EXPECT_EQ(data()->getCurDate(), getCurrentDate());
        EXPECT_EQ(gt::readFile(cachePath()), before);
    }
    // This relies on the "no server address set" case being last in the table, since it leaves
    // configBaseUrl empty.
    EXPECT_EQ(ConfigManager::requestUrl(), "");
}

TEST_F(ConfigManagerTest, EveryUpdateSendsItsOwnRequest) {
    m_server.setReply(TestHttpServer::reply(200, {"YRK: 120"}, "{}"));
    size_t before = m_server.requests().size();
    data()->setCurDate("");
    config()->update();
    // The second call comes before any pump, while the first request is still unanswered. Both
    // must reach the server: they are neither merged nor skipped.
    config()->update();
    ASSERT_TRUE(waitDone(std::chrono::seconds(10)));
    EXPECT_EQ(m_server.requests().size(), before + 2);
    EXPECT_EQ(data()->getFreeCoinsCount(), 120u);
}

TEST_F(ConfigManagerTest, MissingResponseChangesNothing) {
    data()->setFreeCoinsCount(333);
    data()->setCurDate("2027-01-01");
    // With a null response the handler must return before it touches the coins or the date. The
    // fallback of 200 coins applies only when there is a response that failed.
    config()->onConfigResponsed(ze::HttpClient::getInstance(), nullptr);
    EXPECT_EQ(data()->getFreeCoinsCount(), 333u);
    EXPECT_EQ(data()->getCurDate(), "2027-01-01");
}

TEST_F(ConfigManagerTest, SetupCopiesTheDefaultOnceAndNeverOverwrites) {
    const std::string shipped = "{\"shipped\":1}\n";
    gt::writeFile(resPath("yrkconfig.json"), shipped);
    // The copy is made only when no cache exists, so a file already here would make the next check
    // meaningless.
    ASSERT_FALSE(std::filesystem::exists(cachePath()));
    config()->setupConfigFile();
    EXPECT_EQ(gt::readFile(cachePath()), shipped);  // exactly the default's bytes

    // From here on the cache stands for a newer configuration from the server, which a later start
    // must not replace with the shipped default.
    gt::writeFile(cachePath(), "{\"fromServer\":2}");
    config()->setupConfigFile();
    EXPECT_EQ(gt::readFile(cachePath()), "{\"fromServer\":2}");

    // Without a default file there is simply no cache yet.
    std::filesystem::remove(cachePath());
    // With both files gone, setup must create nothing, and reading the content gives null instead
    // of an empty dictionary.
    std::filesystem::remove(resPath("yrkconfig.json"));
    config()->setupConfigFile();
    EXPECT_FALSE(std::filesystem::exists(cachePath()));
    EXPECT_FALSE(config()->getConfigContent());
}

TEST_F(ConfigManagerTest, ContentIsReadFromTheFirstKilobyte) {
    // The trailing zero byte is what the reply handler stores too, so parsing has to cope with it.
    config()->saveResponse2File(std::string("{\"free\":150,\"name\":\"grove\"}") + '\0');
    ze::RefPtr<ze::Dictionary> content = config()->getConfigContent();
    ASSERT_TRUE(content);
    // Draining the autorelease pool first drops references it may hold, so the count of 1 below is
    // the RefPtr's own. It also shows that the dictionary outlives the pool.
    pump();
    EXPECT_EQ(content->intForKey("free"), 150);
    EXPECT_EQ(content->stringForKey("name"), "grove");
    EXPECT_EQ(content->getReferenceCount(), 1u);  // the caller's reference

    // An object that only closes after byte 1024 is cut there and does not parse.
    std::string longer = "{\"pad\":\"" + std::string(1100, 'p') + "\"}";
    // The text is 8 + 1100 + 2 = 1110 bytes long, so its closing brace lies beyond the 1024 that
    // are read.
    config()->saveResponse2File(longer);
    EXPECT_FALSE(config()->getConfigContent());
}

// Replies handed to the handler directly, as the HTTP client delivers them.
class ConfigReplyTest : public GameDataTest {
  protected:
    // Calls the handler directly, without network or scheduler, so its effects are there on
    // return. The header bytes go in exactly as given, which allows line endings and malformed
    // lines that a real server helper would not produce. A failed delivery gets response code 0
    // and an error text, whatever status line its header contains.
    static void deliver(bool succeeded, const std::string& header, const std::string& body) {
        ze::HttpRequest* request = ze::HttpRequest::create();
        request->setTag(ConfigManager::kTag);
        ze::HttpResponse* response = ze::HttpResponse::create(request);
        response->setSucceed(succeeded);
        response->setResponseCode(succeeded ? 200 : 0);
        response->headerBuffer().assign(header.begin(), header.end());
        response->bodyBuffer().assign(body.begin(), body.end());
        if (!succeeded) response->setErrorBuffer("Could not resolve host");
        ConfigManager::getInstanse()->onConfigResponsed(ze::HttpClient::getInstance(), response);
    }
};

TEST_F(ConfigReplyTest, FreeCoinsAsTheYrkHeaderLineGivesThem) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    // The name must match exactly from the start of the line up to the colon. After it, blanks and
    // tabs are skipped and digits are read until something else comes: "15 0" gives 15, and "-5"
    // has no leading digit and gives the fallback of 200. 99999999999 does not wrap but stops at
    // 4294967295, the largest 32-bit value, which is above 500 and so turns the gift off.
    struct Case {
        const char* name;
        std::string header;
        unsigned coins;
    } cases[] = {
        {"blank after the colon", status + "YRK: 150\r\n\r\n", 150},
        {"no blank", status + "YRK:150\r\n\r\n", 150},
        {"several blanks", status + "YRK:   150\r\n\r\n", 150},
        {"a tab", status + "YRK:\t150\r\n\r\n", 150},
        {"line feeds only", "HTTP/1.1 200 OK\nYRK: 150\n\n", 150},
        {"last line without an end", status + "YRK: 150", 150},
        {"leading zero", status + "YRK: 0150\r\n", 150},
        {"digits then words", status + "YRK: 150 coins\r\n", 150},
        {"a blank inside the number", status + "YRK: 15 0\r\n", 15},
        {"the first of two", status + "YRK: 90\r\nYRK: 300\r\n", 90},
        {"another header naming it", status + "X-YRK: 9\r\nYRK: 150\r\n", 150},
        {"beyond 32 bits turns the gift off", status + "YRK: 99999999999\r\n", 4294967295u},
        {"a blank before the colon", status + "YRK : 150\r\n", 200},
        {"a blank before the name", status + " YRK: 150\r\n", 200},
        {"other case", status + "Yrk: 150\r\n", 200},
        {"empty value", status + "YRK:\r\n", 200},
        {"negative", status + "YRK: -5\r\n", 200},
        {"no header block", "", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects 7, so a count left over from here shows up as a failure.
        data()->setFreeCoinsCount(7);
        data()->setCurDate("");
        deliver(true, c.header, "{\"v\":1}");
        EXPECT_EQ(data()->getFreeCoinsCount(), c.coins);
        EXPECT_EQ(data()->getCurDate(), getCurrentDate());
        // The explicit length of 8 keeps the final zero byte, which a plain literal would lose: 7
        // characters of JSON plus that byte.
        EXPECT_EQ(gt::readFile(m_tmp / "data/yrkconfig.json"), std::string("{\"v\":1}\0", 8));
    }

    // The handler's messages are checked next, and the fixture's Warning level would hold back
    // lower ones.
    ze::setLogLevel(ze::LogLevel::Debug);
    LogCapture::lines().clear();
    deliver(true, status + "YRK: 150\r\n", "{\"v\":2}");
    ze::setLogLevel(ze::LogLevel::Warning);
    const std::vector<std::string> lines = {
        "response code : 200", "Coins: 150", "response data:{\"v\":2}",
        "write config file to path:" + (m_tmp / "data/yrkconfig.json")};
    for (const std::string& line : lines)
        EXPECT_TRUE(LogCapture::contains(line)) << line << "\n" << LogCapture::all();
}

TEST_F(ConfigReplyTest, AFailedReplyIgnoresItsHeaderAndKeepsTheCache) {
    gt::writeFile(m_tmp / "data/yrkconfig.json", "{\"old\":1}");
    data()->setFreeCoinsCount(7);
    data()->setCurDate("");
    LogCapture::lines().clear();
    ze::setLogLevel(ze::LogLevel::Debug);
    // Header and body both look like a good reply, so only the failed flag can lead to the
    // fallback and the untouched cache.
    deliver(false, "HTTP/1.1 200 OK\r\nYRK: 150\r\n", "{\"new\":1}");
    ze::setLogLevel(ze::LogLevel::Warning);
    EXPECT_EQ(data()->getFreeCoinsCount(), 200u);
    EXPECT_EQ(data()->getCurDate(), getCurrentDate());
    EXPECT_EQ(gt::readFile(m_tmp / "data/yrkconfig.json"), "{\"old\":1}");
    // The logged code comes from the response object, not from the "200 OK" in the header text.
    EXPECT_TRUE(LogCapture::contains("response code : 0")) << LogCapture::all();
    EXPECT_TRUE(LogCapture::contains("response error buffer:Could not resolve host"))
        << LogCapture::all();
}

// The parser works on bytes alone, so it needs no fixture.
TEST(ConfigHeaders, ParsedLineByLine) {
    // Lines are split at the line feed and then at their first colon, which is why values keep
    // their carriage return and leading blank, and the date keeps its later colons. The blank line
    // in the middle does not end the parsing: Empty, which follows it, is found. The second YRK is
    // read too but does not replace the first.
    std::string block =
        "HTTP/1.1 200 OK\r\nYRK: 150\r\nDate: Wed, 10 Mar 2027 12:00:00 GMT\r\n"
        "no colon here\r\n\r\nYRK: 999\r\nEmpty:\r\n:novalue\r\n";
    auto map = parseResponseHeader(std::vector<char>(block.begin(), block.end()));
    EXPECT_EQ(map.count("HTTP/1.1 200 OK\r"), 0u);
    EXPECT_EQ(map.at("YRK"), " 150\r");  // untrimmed, first occurrence
    EXPECT_EQ(map.at("Date"), " Wed, 10 Mar 2027 12:00:00 GMT\r");
    EXPECT_EQ(map.at("Empty"), "\r");
    // A line that starts with a colon is stored under the empty name.
    EXPECT_EQ(map.at(""), "novalue\r");
    EXPECT_EQ(map.count("no colon here\r"), 0u);
    // Empty input gives an empty map, as in the "no header block" case above.
    EXPECT_TRUE(parseResponseHeader({}).empty());
}

}  // namespace
