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
            const QChar spec = pattern.at(i + 1);
            if (spec == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (spec == u's' || spec == u'd') {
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
