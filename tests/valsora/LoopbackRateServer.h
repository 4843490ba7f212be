#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrum::test {

// A tiny HTTP server on 127.0.0.1 that answers one request per connection, on
// a thread of its own so blocking clients (the converter, the downloader) can
// reach it.
class LoopbackRateServer {
public:
    struct Request {
        std::string path;                           // an absolute URL when asked as a proxy
        std::map<std::string, std::string> query;   // decoded
        std::map<std::string, std::string> headers; // names in lower case
    };
    struct Response {
        int status = 200;
        std::string body;
        int delayMs = 0;          // wait this long before answering
        bool hangUp = false;      // close the connection without an answer
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers{}; // extra header lines
        bool contentLength = true; // without it the body ends with the connection
        size_t cutAfter = std::string::npos; // close after this many body bytes
    };
    using Handler = std::function<Response(const Request&)>;

    // Serves CurrencyLayer-style answers for the given key: /live always,
    // /historical for 2024-03-01 and 2023-12-29; other dates are refused.
    static Handler currencyLayer(const std::string& key);

    explicit LoopbackRateServer(Handler handler);
    ~LoopbackRateServer();
    LoopbackRateServer(const LoopbackRateServer&) = delete;
    LoopbackRateServer& operator=(const LoopbackRateServer&) = delete;

    std::string baseUrl() const;
    int port() const { return m_port; }
    void setHandler(Handler handler);
    std::vector<Request> requests() const;
    size_t requestCount() const;

    // A loopback port where nothing listens.
    static int unusedPort();

private:
    void serve();
    void answer(int client);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

} // namespace kestrum::test
