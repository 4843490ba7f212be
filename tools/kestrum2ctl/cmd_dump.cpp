/*
 * The dump sub-command opens an existing database, passes the database gate and streams
 * WriteTextDump to standard output through a buffering sink. Each line is UTF-8 followed by CR LF.
 * Write errors become Error or exit code 1.
 */
#include <cstdio>

#include "backup/TextDump.h"
#include "common/Errors.h"
#include "tools/kestrum2ctl/Command.h"
#include "tools/kestrum2ctl/DatabaseGate.h"
#include "tools/kestrum2ctl/ExistingDatabase.h"

namespace kestrum::ctl {
namespace {

// The dump's bytes as the backup's .txt holds them: UTF-8, CR LF after each line.
class StandardOutput : public TextDumpSink {
public:
    // Writes out whatever an early exit from runDump leaves in the buffer.
    ~StandardOutput() override { flush(); }
    void addLine(QByteArrayView utf8) override
    {
        m_buffer.append(utf8);
        m_buffer.append("\r\n", 2);
        // The buffer is written once it passes 1 << 20 = 1048576 bytes, so memory stays bounded
        // for any dump size.
        if (m_buffer.size() > (1 << 20))
            flush();
    }
    void flush()
    {
        // A short write raises Error; an empty buffer writes nothing.
        if (!m_buffer.isEmpty() && std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), stdout) != size_t(m_buffer.size()))
            throw Error(QStringLiteral("Cannot write to standard output."));
        m_buffer.resize(0); // keeps the capacity for the next lines
    }

private:
    QByteArray m_buffer;
};

int runDump(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = takeOption(args, QStringLiteral("--db"));
    if (!args.isEmpty()) {
        std::fputs("usage: kestrum2ctl dump [--db FILE]\n", stderr);
        return 2;
    }
    Connection connection;
    openExistingDatabase(connection, file);
    passDatabaseGate(connection);
    StandardOutput out;
    WriteTextDump(connection, out);
    // Writing the last lines here lets a failure surface before fflush decides the exit code.
    out.flush();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const CommandRegistration registration(QStringLiteral("dump"), {QStringLiteral("dump [--db FILE]"), runDump});

} // namespace
} // namespace kestrum::ctl
