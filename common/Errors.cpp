/*
 * Builds the program's error type and fills the system's message templates from a list of strings.
 */
#include "common/Errors.h"

#include <QStringList>

namespace kestrum {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString formatMessage(const QString& pattern, const QStringList& args)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar conversion = pattern.at(i + 1);
            if (conversion == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            // Each %s or %d takes the next argument as text, and a missing argument gives nothing;
            // other % pairs and a final % stay literal, so "%d%% of %s" with {"40"} gives "40% of
            // ".
            if (conversion == u's' || conversion == u'd') {
                out += next < args.size() ? args.at(next) : QString();
                ++next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace kestrum
