#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QLockFile;
class QLocalServer;

namespace kestrum {

// One running program per user folder: a lock file decides who is first, a
// local socket lets a later start ask the first one to come to the front.
// Both names derive from the user folder, so two homes never collide.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,           // this process holds the lock and listens
        OtherActivated,  // the running program was asked to come to the front
        OtherNotAnswering // the lock is held but nobody answered
    };

    explicit SingleInstance(const QString& userDirectory, QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome acquire();

    // The key both the lock file and the socket are named after.
    static QString keyFor(const QString& userDirectory);
    // Full path of the local socket, in a folder only this user can write.
    QString serverName() const;
    static QString privateFolderFor(const QString& userDirectory);
    QString lockFilePath() const;

signals:
    // Another start asked this one to restore and raise its window.
    void activationRequested();

private:
    void listen();
    bool askFirstToActivate() const;

    QString m_key;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace kestrum
