#include "platform/ShellDecorations.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

namespace kestrum {

namespace {

// A hidden, read-only or foreign copy must not stop the rewrite: make it the
// owner's writable file first, then replace it.
bool writeReplacing(const QString& path, const QString& text, mode_t mode = S_IRUSR | S_IWUSR)
{
    const QByteArray native = QFile::encodeName(path);
    if (QFileInfo::exists(path))
        ::chmod(native.constData(), S_IRUSR | S_IWUSR);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    ::chmod(native.constData(), mode);
    return written;
}

} // namespace

QString ProgramFile()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe;
}

QString DesktopValueEscape(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

QString DesktopExecQuote(const QString& program)
{
    // Inside the double quotes of an Exec argument '"', '`', '$' and '\' take a
    // backslash; '%' is doubled because it starts a field code. The result is
    // then a string value, whose own escaping doubles every backslash again.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return DesktopValueEscape(quoted);
}

void WriteShellDecorations(const QString& userDirectory)
{
    const QString program = ProgramFile();
    const QString programFolder = QFileInfo(program).absolutePath();

    writeReplacing(userDirectory + QStringLiteral("/.directory"),
                   QStringLiteral("[Desktop Entry]\nIcon=kestrum2\n"));

    writeReplacing(userDirectory + QStringLiteral("/Download latest version.desktop"),
                   QStringLiteral("[Desktop Entry]\nType=Link\nName=Download latest version\nIcon=web-browser\nURL=") +
                       QString::fromUtf16(kReleasePageUrl) + u'\n');

    writeReplacing(userDirectory + QStringLiteral("/Run KESTRUM2.desktop"),
                   QStringLiteral("[Desktop Entry]\nType=Application\nName=Run KESTRUM2\nIcon=kestrum2\n"
                                  "Terminal=false\nExec=") +
                       DesktopExecQuote(program) + QStringLiteral("\nPath=") + DesktopValueEscape(programFolder) +
                       u'\n',
                   S_IRWXU); // file managers start only executable launchers

}

} // namespace kestrum
