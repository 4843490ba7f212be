/*
 * Drives DownloadFile against a loopback HTTP server whose handler each test can replace, then
 * checks the saved bytes, the reported progress, the request headers and the errors raised. The
 * fixture serves a generated body through serve() and records every request for inspection. Each
 * test gets a temporary folder, and its listing shows whether a partial or temporary file was left
 * behind. A termination request raised through the progress callback is reset after every test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "LoopbackRateServer.h"
#include "common/Errors.h"
#include "platform/Download.h"
#include "platform/Termination.h"
#include "tests/support/ScopedEnv.h"

using namespace kestrum;
using kestrum::test::LoopbackRateServer;
using kestrum::test::ScopedEnv;

namespace {

using Response = LoopbackRateServer::Response;

// Progress as a progress bar would show it.
struct RecordedProgress : DownloadProgress {
    // Every value passed to setMaximum, in call order.
    QList<int> maxima;
    QList<int> positions;
    bool terminateAtFirstBlock = false;
    void setMaximum(int kib) override { maxima << kib; }
    void setPosition(int kib) override
    {
        positions << kib;
        // Raising the request inside the callback lets a test stop the transfer right after the
        // first reported block.
        if (terminateAtFirstBlock)
            NoteTerminationRequested();
    }
};

std::string bodyOf(size_t bytes)
{
    std::string body(bytes, '\0');
    // A deterministic, varied pattern rather than zeros, so comparing with the saved file catches
    // misplaced or missing bytes.
    for (size_t i = 0; i < bytes; ++i)
        body[i] = char((i * 131 + i / 7) & 0xFF);
    return body;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "/redirect/N" sends the client on to "/redirect/N-1" until "/redirect/0",
// which answers with the file; "/package.deb" is the file itself.
Response serve(const LoopbackRateServer::Request& request, const std::string& body, const std::string& base)
{
    Response response;
    response.contentType = "application/vnd.debian.binary-package";
    const std::string prefix = "/redirect/";
    if (request.path.starts_with(prefix)) {
        const int left = std::stoi(request.path.substr(prefix.size()));
        if (left > 0) {
            // Odd counts answer 302 with a relative Location and even counts answer 301 with an
            // absolute one, so a chain such as 5 alternates between both kinds.
            response.status = left % 2 ? 302 : 301;
            // Relative and absolute addresses both occur in practice.
            const std::string next = prefix + std::to_string(left - 1);
            response.headers = {{"Location", left % 2 ? next : base + next}};
            return response;
        }
        response.body = body;
        return response;
    }
    // The second form is the absolute address a client sends when it goes through a proxy.
    if (request.path == "/package.deb" || request.path == "http://downloads.example.invalid/package.deb") {
        response.body = body;
        return response;
    }
    response.status = 404;
    response.body = "not here";
    return response;
}

class Download : public ::testing::Test {
protected:
    Download()
        : m_body(bodyOf(5000)),
          m_server([this](const LoopbackRateServer::Request& request) { return serveHere(request); })
    {
    }
    Response serveHere(const LoopbackRateServer::Request& request) const
    {
        // m_body is read at call time, so a test that reassigns it changes what is served.
        return serve(request, m_body, m_server.baseUrl());
    }
    // Clears any termination request so it cannot abort downloads in later tests.
    void TearDown() override { ResetTerminationRequest(); }

    QString url(const std::string& path) const { return QString::fromStdString(m_server.baseUrl() + path); }
    QString target() const { return m_dir.filePath(QStringLiteral("package.deb")); }
    // Hidden files are included, so a hidden leftover file also shows.
    QStringList filesLeft() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QByteArray body() const { return QByteArray::fromStdString(m_body); }

    // The proxy variables of the machine running the tests stay out of the way.
    ScopedEnv m_noProxy{"no_proxy"};
    ScopedEnv m_noProxyUpper{"NO_PROXY"};
    ScopedEnv m_httpProxy{"http_proxy"};
    ScopedEnv m_allProxy{"ALL_PROXY"};
    ScopedEnv m_allProxyLower{"all_proxy"};
    // Declared before m_server, so it is initialised before the server's handler can read it.
    std::string m_body;
    LoopbackRateServer m_server;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Download, AnswerWithAndWithoutContentLength)
{
    const struct {
        bool contentLength;
        int maximum;
    } cases[] = {{true, 5000 >> 10}, {false, 0}};
    for (const auto& c : cases) {
        // The handler captures c by reference and is only used while this iteration's DownloadFile
        // runs.
        m_server.setHandler([&](const LoopbackRateServer::Request& request) {
            Response response = serveHere(request);
            response.contentLength = c.contentLength;
            return response;
        });
        // Each case starts without the file from the previous one.
        QFile::remove(target());
        RecordedProgress progress;
        DownloadFile(url("/package.deb"), target(), &progress);
        EXPECT_EQ(readBytes(target()), body()) << c.contentLength;
        EXPECT_EQ(progress.maxima, QList<int>{c.maximum}) << c.contentLength;
        ASSERT_FALSE(progress.positions.isEmpty());
        // In both cases the last position is the whole body, 4 KiB.
        EXPECT_EQ(progress.positions.last(), 5000 >> 10);
        EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("package.deb")});
    }
    // Always a fresh copy: caches on the way are told not to answer.
    const auto requests = m_server.requests();
    ASSERT_FALSE(requests.empty());
    // requests.back() is the request of the final case, the one without Content-Length.
    EXPECT_EQ(requests.back().headers.at("cache-control"), "no-cache");
    EXPECT_TRUE(requests.back().headers.at("user-agent").starts_with("Mozilla/5.0"));

    // Without a progress bar the file still arrives.
    QFile::remove(target());
    DownloadFile(url("/package.deb"), target(), nullptr);
    EXPECT_EQ(readBytes(target()), body());
}

TEST_F(Download, FiveRedirectsAreFollowedTheSixthIsRefused)
{
    DownloadFile(url("/redirect/5"), target(), nullptr);
    EXPECT_EQ(readBytes(target()), body());
    // /redirect/5 takes five redirects, 5 down to 1, and then /redirect/0 answers, making six
    // requests.
    EXPECT_EQ(m_server.requestCount(), 6u);

    QFile::remove(target());
    try {
        DownloadFile(url("/redirect/6"), target(), nullptr);
        FAIL() << "six redirects were followed";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Error: Too many redirects"));
    }
    // The refused chain also costs six requests, /redirect/6 to /redirect/1, and the sixth
    // Location is never fetched.
    EXPECT_EQ(m_server.requestCount(), 6u + 6u);
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(Download, AnErrorStatusNamesTheLastAddress)
{
    m_server.setHandler([&](const LoopbackRateServer::Request& request) {
        if (request.path == "/moved") {
            Response response;
            response.status = 307;
            response.headers = {{"Location", "/elsewhere"}};
            return response;
        }
        return serveHere(request);
    });
    const struct {
        std::string start;
        std::string reported;
    } cases[] = {
        {"/missing.deb", "/missing.deb"},
        // After a redirect the address that answered is named.
        {"/moved", "/elsewhere"},
    };
    for (const auto& c : cases) {
        try {
            DownloadFile(url(c.start), target(), nullptr);
            FAIL() << c.start;
        } catch (const Error& error) {
            // url() builds the expected address from the server's base, so the message must carry
            // the full absolute URL.
            EXPECT_EQ(error.message(), QStringLiteral("HTTP Error 404 with GET request ") + url(c.reported));
        }
    }
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(Download, AConnectionLostInTheBodyLeavesNoFile)
{
    m_body = bodyOf(200000);
    m_server.setHandler([&](const LoopbackRateServer::Request& request) {
        Response response = serveHere(request);
        // The server stops after 70000 of the 200000 bytes, so the client sees a truncated body.
        response.cutAfter = 70000;
        return response;
    });
    EXPECT_THROW(DownloadFile(url("/package.deb"), target(), nullptr), Error);
    EXPECT_TRUE(filesLeft().isEmpty());

    // An older file of that name stays as it was.
    {
        QFile old(target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_THROW(DownloadFile(url("/package.deb"), target(), nullptr), Error);
    // The failed download must neither replace nor truncate the existing file.
    EXPECT_EQ(readBytes(target()), QByteArray("old"));
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("package.deb")});
}

TEST_F(Download, ATerminationRequestDuringTheBodyAbortsSilently)
{
    // 4 MiB is 4096 KiB, so a last position below that shows the transfer stopped early.
    m_body = bodyOf(4 * 1024 * 1024);
    RecordedProgress progress;
    progress.terminateAtFirstBlock = true;
    EXPECT_THROW(DownloadFile(url("/package.deb"), target(), &progress), SilentAbort);
    EXPECT_FALSE(progress.positions.isEmpty());
    EXPECT_LT(progress.positions.last(), 4096);
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(Download, ARefusedConnectionCannotOpenTheRequest)
{
    try {
        // unusedPort gives a port with no listener, so the connection is refused before any
        // request is sent.
        DownloadFile(QStringLiteral("http://127.0.0.1:%1/package.deb").arg(LoopbackRateServer::unusedPort()), target(),
                     nullptr);
        FAIL();
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Error opening request: "))) << error.message().toStdString();
    }
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(Download, TheProxyOfTheEnvironmentIsUsed)
{
    const ScopedEnv proxy("http_proxy", QByteArray::fromStdString(m_server.baseUrl()));
    // The .invalid host cannot resolve, so the file arrives only if the request goes to the proxy
    // named in http_proxy.
    DownloadFile(QStringLiteral("http://downloads.example.invalid/package.deb"), target(), nullptr);
    EXPECT_EQ(readBytes(target()), body());
    ASSERT_EQ(m_server.requestCount(), 1u);
    // Through a proxy the request line carries the absolute URL, not just the path.
    EXPECT_EQ(m_server.requests().front().path, "http://downloads.example.invalid/package.deb");
}
