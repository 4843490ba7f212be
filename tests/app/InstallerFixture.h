/*
 * Builds an isolated environment for installer tests: a temporary root holding bin and Redist, an
 * InstallerSetup whose runner records calls instead of starting anything, probes that report the
 * desktop handler as missing, and a loopback HTTP server answering under /redist/. Tests edit
 * setup(), probes(), tampered or runResult, then call useSetup() before starting the code under
 * test. Afterwards they read calls, downloads(), runasPackages() and restarted(). Member order
 * matters, because later members are built from earlier ones and are torn down in reverse.
 */
#pragma once

#include <map>
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "LoopbackRateServer.h"
#include "app/PrerequisiteInstaller.h"
#include "platform/PlatformProbes.h"
#include "platform/Termination.h"
#include "tests/support/ScopedEnv.h"

namespace kestrum::test {

// One call of the program runner, with what the package file looked like at
// that moment.
struct RunCall {
    QString verb;
    QString file;
    QStringList parameters;
    QString directory;
    bool wait = false;
    // Captured inside the runner, so a test can still check the package after the code under test
    // has deleted it.
    bool packagePresent = false;
    QByteArray packageDigest;
};

// A program folder with ../Redist beside it, a package table of two small
// test packages with their real digests, a loopback server that offers them
// for download, a runner that records instead of starting anything, and a
// desktop handler that is missing.
class InstallerFixture {
public:
    InstallerFixture()
        : m_server([this](const LoopbackRateServer::Request& request) { return serve(request); })
    {
        QDir(m_root.path()).mkpath(QStringLiteral("bin"));
        QDir(m_root.path()).mkpath(QStringLiteral("Redist"));
        m_probes.desktopHandler = false;
        m_setup.programFile = m_root.filePath(QStringLiteral("bin/kestrum2"));
        m_setup.bitness = 64;
        // Records every call and returns runResult. For a runas call, the last parameter is taken
        // as the package path, and the file is hashed with SHA-256 if it can be opened at that
        // moment.
        m_setup.run = [this](const QString& verb, const QString& file, const QStringList& parameters,
                             const QString& directory, bool wait) {
            RunCall call{verb, file, parameters, directory, wait, false, {}};
            if (verb == u"runas" && !parameters.isEmpty()) {
                QFile package(parameters.last());
                call.packagePresent = package.open(QIODevice::ReadOnly);
                if (call.packagePresent)
                    call.packageDigest = QCryptographicHash::hash(package.readAll(), QCryptographicHash::Sha256).toHex();
            }
            calls.append(call);
            return runResult;
        };
        // Second has one file name for both architectures, while First has separate amd64 and i386
        // names.
        m_setup.packages = {package("First", "first_1.0_amd64.deb", "first_1.0_i386.deb", true),
                            package("Second", "second_2.0_all.deb", "second_2.0_all.deb", false)};
    }
    ~InstallerFixture() { ResetTerminationRequest(); }

    InstallerSetup& setup() { return m_setup; }
    // Installs the setup as it is now for the rest of the test.
    void useSetup()
    {
        // Dropping the old scope first makes it end before the new one starts; assigning directly
        // would build the new scope while the old one is still in place.
        m_scope.reset();
        m_scope = std::make_unique<ScopedInstallerSetup>(m_setup);
    }
    FakePlatformProbes& probes() { return m_probes; }
    size_t downloads() const { return m_server.requestCount(); }

    // The bytes both served and expected, e.g. first_1.0_amd64.deb gives the line package
    // first_1.0_amd64.deb followed by a newline.
    static QByteArray contentOf(const QString& fileName) { return "package " + fileName.toUtf8() + '\n'; }
    static QString digestOf(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    // Each file entry pairs a name with the SHA-256 hex of contentOf(name), so an untampered
    // download or Redist copy matches its digest.
    PrerequisitePackage package(const char* name, const char* amd64, const char* i386, bool sectorCheck) const
    {
        const QString a = QString::fromLatin1(amd64);
        const QString i = QString::fromLatin1(i386);
        return {Component::DesktopHandler,   QString::fromLatin1(name),
                QStringLiteral("https://unused.example.invalid/"), {a, digestOf(contentOf(a))},
                {i, digestOf(contentOf(i))}, sectorCheck};
    }

    QString redistFile(const QString& fileName) const { return m_root.filePath(QStringLiteral("Redist/") + fileName); }
    void putIntoRedist(const QString& fileName) const
    {
        QFile file(redistFile(fileName));
        file.open(QIODevice::WriteOnly);
        file.write(contentOf(fileName));
    }
    QString programFolder() const { return m_root.filePath(QStringLiteral("bin")); }
    // The last parameter of each runas call, in call order.
    QStringList runasPackages() const
    {
        QStringList out;
        for (const RunCall& call : calls)
            if (call.verb == u"runas")
                out << call.parameters.last();
        return out;
    }
    // The program started again normally, not waited for.
    bool restarted() const
    {
        return !calls.isEmpty() && calls.last().verb == u"open" && calls.last().file == m_setup.programFile &&
               calls.last().parameters.isEmpty() && calls.last().directory == programFolder() && !calls.last().wait;
    }

    QList<RunCall> calls;
    int runResult = 0;
    // Served bodies replace the real content when set (a tampered download).
    std::map<std::string, std::string> tampered;

protected:
    LoopbackRateServer::Response serve(const LoopbackRateServer::Request& request) const
    {
        LoopbackRateServer::Response response;
        const std::string prefix = "/redist/";
        // Any path outside /redist/ gets 404. Otherwise the rest of the path is the file name,
        // e.g. /redist/second_2.0_all.deb serves contentOf of second_2.0_all.deb unless tampered
        // has an entry for that name.
        if (!request.path.starts_with(prefix)) {
            response.status = 404;
            return response;
        }
        const std::string name = request.path.substr(prefix.size());
        const auto replaced = tampered.find(name);
        response.body = replaced != tampered.end() ? replaced->second
                                                   : contentOf(QString::fromStdString(name)).toStdString();
        return response;
    }

    QTemporaryDir m_root;
    InstallerSetup m_setup;
    FakePlatformProbes m_probes;
    // Declared after m_probes, so it is built from an already constructed object and ends before
    // it.
    ScopedPlatformProbes m_probesScope{m_probes};
    LoopbackRateServer m_server;
    // Uses m_server.baseUrl(), which works only because m_server is declared, and therefore
    // constructed, earlier.
    ScopedEnv m_redistUrl{"KESTRUM2_REDIST_URL", QByteArray::fromStdString(m_server.baseUrl() + "/redist/")};
    ScopedEnv m_noProxy{"http_proxy"};
    // Declared last, so it is destroyed first, before every member declared above it.
    std::unique_ptr<ScopedInstallerSetup> m_scope;
};

} // namespace kestrum::test
