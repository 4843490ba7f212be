#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "tests/support/QtPrinters.h"

namespace kestrum::test {

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool timedOut = false; // killed after the time-out
};

// Runs a program to its end (UTF-8 locale, so peers see UTF-8 arguments).
ProcessResult run(const QString& program, const QStringList& args, const QString& workDir = {},
                  const QByteArray& input = {}, int timeoutMs = 600000);

// Content that Deflate compresses a little but not to nothing.
QByteArray sampleData(qsizetype size, quint32 seed = 1);

void writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);
// File names in a folder (hidden ones too), sorted.
QStringList folderEntries(const QString& folder);

// An archive as an outside tool may make it: any entry names at all (a NUL
// inside a name too), each entry holding "written by NAME".
void writeRawArchive(const QString& path, const QList<QByteArray>& names);

} // namespace kestrum::test
