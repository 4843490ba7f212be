#include "LoopbackRateServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrum::test {

namespace {

// Turns %XX into the byte with that hex value and + into a space: "a%26b+c" becomes "a&b c". A %
// without two characters after it is copied as it is.
std::string urlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// In "GET /live?access_key=k HTTP/1.1" the target lies between the first two spaces; a line with
// fewer than two spaces yields an empty request.
LoopbackRateServer::Request parseRequestLine(const std::string& head)
{
    LoopbackRateServer::Request request;
    const size_t first = head.find(' ');
    const size_t second = head.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return request;
    const std::string target = head.substr(first + 1, second - first - 1);
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question == std::string::npos)
        return request;
    std::string query = target.substr(question + 1);
    size_t start = 0;
    // Using <= lets the last pair be handled. Empty pairs from "&&" or a trailing "&" are skipped,
    // a name without "=" gets an empty value, and a repeated name keeps its last value:
    // "a=1&&b&a=2" gives a="2" and b="".
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (!pair.empty())
            request.query[urlDecode(pair.substr(0, equals))] =
                equals == std::string::npos ? std::string() : urlDecode(pair.substr(equals + 1));
        start = end + 1;
    }
    return request;
}

// Header lines after the request line, names in lower case.
std::map<std::string, std::string> parseHeaders(const std::string& head)
{
    std::map<std::string, std::string> headers;
    // Starting at the first CRLF skips the request line; when no CRLF follows, end is npos, the
    // last line runs to the end and the loop stops.
    size_t start = head.find("\r\n");
    while (start != std::string::npos) {
        start += 2;
        const size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // Only leading spaces are cut from a value; lines without a colon are ignored.
            const size_t value = line.find_first_not_of(' ', colon + 1);
            headers[name] = value == std::string::npos ? std::string() : line.substr(value);
        }
        start = end;
    }
    return headers;
}

// Gives the reason phrase for the statuses the tests use; any other status gets "Status".
std::string statusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// Mimics the rate service: a wrong or missing access_key gives error 101 first, then /live gives
// USD quotes, and /historical knows two dates and answers error 302 for any other. Every other
// path gets 404 with error 103.
LoopbackRateServer::Handler LoopbackRateServer::currencyLayer(const std::string& key)
{
    return [key](const Request& request) {
        Response response;
        const auto accessKey = request.query.find("access_key");
        if (accessKey == request.query.end() || accessKey->second != key) {
            response.body = R"({"success":false,"error":{"code":101,"type":"invalid_access_key",)"
                            R"("info":"You have not supplied a valid API Access Key."}})";
            return response;
        }
        // ends_with lets any prefix in the base URL come before the function name.
        if (request.path.ends_with("/live")) {
            response.body = R"({"success":true,"terms":"t","privacy":"p","timestamp":1700000000,"source":"USD",)"
                            R"("quotes":{"USDEUR":0.9,"USDGBP":0.8,"USDCHF":0.88,"USDJPY":150}})";
            return response;
        }
        if (request.path.ends_with("/historical")) {
            const auto date = request.query.find("date");
            const std::string day = date == request.query.end() ? std::string() : date->second;
            if (day == "2024-03-01") {
                response.body = R"({"success":true,"historical":true,"date":"2024-03-01","timestamp":1709337599,)"
                                R"("source":"USD","quotes":{"USDEUR":0.92,"USDGBP":0.79,"USDCHF":0.88}})";
            } else if (day == "2023-12-29") {
                response.body = R"({"success":true,"historical":true,"date":"2023-12-29","source":"USD",)"
                                R"("quotes":{"USDEUR":0.905,"USDGBP":0.785}})";
            } else {
                response.body = R"({"success":false,"error":{"code":302,"type":"invalid_date",)"
                                R"("info":"You have entered an invalid date. [Required format: date=YYYY-MM-DD]"}})";
            }
            return response;
        }
        response.status = 404;
        response.body = R"({"success":false,"error":{"code":103,"info":"This API Function does not exist."}})";
        return response;
    };
}

LoopbackRateServer::LoopbackRateServer(Handler handler) : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back at 986.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // On any failure the socket is closed before throwing, so a failed constructor leaves nothing
    // open.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        throw std::runtime_error("cannot listen on the loopback interface");
    }
    m_port = ntohs(address.sin_port);
    // The thread starts last, after m_port and the listener are ready.
    m_thread = std::thread([this] { serve(); });
}

LoopbackRateServer::~LoopbackRateServer()
{
    // The serve loop and the delay wait both check m_stop, so join returns within about 50 ms; the
    // listener is closed only after the thread has stopped using it.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

std::string LoopbackRateServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void LoopbackRateServer::setHandler(Handler handler)
{
    // answer copies the handler per request, so the new one applies from the next request on.
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<LoopbackRateServer::Request> LoopbackRateServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // A copy is returned, so the caller holds no lock while reading it.
    return m_requests;
}

size_t LoopbackRateServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

// The system picks a free port, which is given back when the socket closes.
int LoopbackRateServer::unusedPort()
{
    // Bound but never listening: connections to it are refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

void LoopbackRateServer::serve()
{
    while (!m_stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        // A timeout or error just loops back to check m_stop again.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Connections are handled one by one, so a delayed answer holds back every later client.
        answer(client);
        ::close(client);
    }
}

void LoopbackRateServer::answer(int client)
{
    std::string head;
    char buffer[4096];
    // Reading stops at the blank line ending the head or at 64 KiB; any body is not read. Two
    // seconds without data, or a closed connection, ends the exchange with no reply.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0)
            return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, size_t(n));
    }
    Request request = parseRequestLine(head.substr(0, head.find("\r\n")));
    request.headers = parseHeaders(head.substr(0, head.find("\r\n\r\n")));
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // The request is recorded before the handler runs, so requestCount includes requests whose
        // answer comes late, is cut or never arrives.
        m_requests.push_back(request);
        handler = m_handler;
    }
    const Response response = handler(request);
    // The delay is waited out in 10 ms steps so that stopping the server cuts it short: a 3000 ms
    // delay still ends within about 10 ms of m_stop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(response.delayMs);
    while (!m_stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // hangUp, or a stop during the delay, closes the connection without sending a single byte.
    if (response.hangUp || m_stop)
        return;
    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + statusText(response.status) +
                       "\r\nContent-Type: " + response.contentType + "\r\n";
    // Without Content-Length the body ends only when the connection closes.
    if (response.contentLength)
        text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        text += name + ": " + value + "\r\n";
    // At most cutAfter bytes of the body are sent while Content-Length still gives the full size,
    // so a cut body arrives shorter than announced.
    text += "Connection: close\r\n\r\n" + response.body.substr(0, response.cutAfter);
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL keeps a client that already closed from raising SIGPIPE; any send error
        // just ends the reply.
        const ssize_t n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

} // namespace kestrum::test
