#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace kestrum {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kAcknowledge = QByteArrayLiteral("ok\n");

// The first process takes a moment between taking the lock and listening;
// a second start waits that long before it calls the first one silent.
constexpr int kConnectPatienceMs = 3000;

} // namespace

// The lock and the socket live where only this user can write: the session's
// runtime folder, else the user folder. In the shared /tmp another user could
// take the names first and keep the program from starting.
QString SingleInstance::privateFolderFor(const QString& userDirectory)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QDir(runtime).exists() ? runtime : userDirectory;
    // A socket path must fit into sockaddr_un (108 bytes with its NUL).
    if (QFile::encodeName(folder).size() + 32 > 100)
        return QDir::tempPath();
    return folder;
}

SingleInstance::SingleInstance(const QString& userDirectory, QObject* parent)
    : QObject(parent), m_key(keyFor(userDirectory)), m_folder(privateFolderFor(userDirectory))
{
}

QString SingleInstance::serverName() const
{
    return QDir(m_folder).filePath(m_key);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::keyFor(const QString& userDirectory)
{
    const QString canonical = QDir::cleanPath(QDir(userDirectory).absolutePath());
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256);
    // Socket paths are short on Linux; 16 hex digits are plenty to tell homes apart.
    return QStringLiteral("kestrum2-") + QString::fromLatin1(digest.toHex().left(16));
}

QString SingleInstance::lockFilePath() const
{
    return QDir(m_folder).filePath(m_key + QStringLiteral(".lock"));
}

SingleInstance::Outcome SingleInstance::acquire()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // A live owner keeps its lock however old it is; a dead owner's lock is
    // recognised by its process id and taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Outcome::First;
    }
    m_lock.reset();
    return askFirstToActivate() ? Outcome::OtherActivated : Outcome::OtherNotAnswering;
}

void SingleInstance::listen()
{
    // A socket file left by a crashed first instance would block listen().
    QLocalServer::removeServer(serverName());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverName()))
        return; // later starts then report that the program is already running
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kActivate) {
                    socket->write(kAcknowledge);
                    socket->flush();
                    emit activationRequested();
                }
            });
        }
    });
}

bool SingleInstance::askFirstToActivate() const
{
    const QDeadlineTimer deadline(kConnectPatienceMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(500)) {
            socket.write(kActivate);
            if (!socket.waitForBytesWritten(1000))
                return false;
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                    return false;
            }
            return socket.readLine() == kAcknowledge;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace kestrum
