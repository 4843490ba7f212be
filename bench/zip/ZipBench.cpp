// Times writing one file into an encrypted archive and extracting it again.
// usage: zip_bench PASSWORD FILE ARCHIVE FOLDER
// prints: write_seconds read_seconds
#include <chrono>
#include <cstdio>

#include "db/zip/EncryptedZipFile.h"
#include "db/zip/ZipErrors.h"

int main(int argc, char* argv[])
{
    // Exactly four arguments are required; any other count prints the usage and exits with 2,
    // which keeps 1 for archive errors.
    if (argc != 5) {
        std::fputs("usage: zip_bench PASSWORD FILE ARCHIVE FOLDER\n", stderr);
        return 2;
    }
    const QString password = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const QString archivePath = QString::fromLocal8Bit(argv[3]);
    const QString folder = QString::fromLocal8Bit(argv[4]);
    using Clock = std::chrono::steady_clock;
    try {
        const auto start = Clock::now();
        {
            kestrum::TEncryptedZipFile archive(password);
            archive.open(archivePath, kestrum::ZipFile::OpenMode::Write);
            // The write time covers open, add and close together.
            archive.add(file);
            archive.close();
        }
        const auto written = Clock::now();
        {
            kestrum::TEncryptedZipFile archive(password);
            archive.open(archivePath, kestrum::ZipFile::OpenMode::Read);
            archive.extractAll(folder);
        }
        const auto read = Clock::now();
        std::printf("%.3f %.3f\n", std::chrono::duration<double>(written - start).count(),
                    std::chrono::duration<double>(read - written).count());
    } catch (const kestrum::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
