#pragma once

#include <memory>

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>

class QFile;

namespace kestrum {

class Connection;

// The text dump: every row of the books as one line, in a fixed order, so
// that its checksum tells whether anything changed since the last backup and
// two dumps can be compared line by line.
//
// Config rows first; then per mandator the mandator, per artist or client the
// person, its events, communication, payments and commissions, each
// commission followed by its events and each event by its quotes and uploads.
// Commissions without an artist stand between the config lines and the first
// mandator, with their events, quotes and uploads.
//
// Each line is tabs (the level), a label, ": " and TextDumpLine's text.
// Values are shown under the user's regional settings (the default QLocale):
// dates as the locale's short date plus the time with seconds (no time at
// midnight), numbers with the locale's decimal point and no grouping.

// Where the lines go, one at a time: the dump never holds the whole book.
// A line comes as its UTF-8 bytes, without a line end; the bytes are valid
// only during the call.
class TextDumpSink {
public:
    virtual ~TextDumpSink() = default;
    virtual void addLine(QByteArrayView utf8) = 0;
};

// Reads ten sorted queries, each once from start to end, and merges them.
void WriteTextDump(Connection& connection, TextDumpSink& sink);

// The dump as a list (the text window).
void BuildTextDump(Connection& connection, QStringList& lines);

// SHA-256 over the UTF-8 bytes of every line followed by CR LF, and the count
// of lines. With a file, the same bytes are written to it as they are hashed.
class TextDumpDigest : public TextDumpSink {
public:
    explicit TextDumpDigest(QFile* file = nullptr);
    void addLine(QByteArrayView utf8) override;
    // 64 lower-case hex digits; ends the digest.
    QString checksum();
    qint64 lineCount() const { return m_lines; }

private:
    void flush();

    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QFile* m_file;
    QByteArray m_buffer;
    qint64 m_lines = 0;
};

QString TextDumpChecksum(const QStringList& lines);

} // namespace kestrum
