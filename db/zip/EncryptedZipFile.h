#pragma once

#include <memory>

#include <QString>

#include "db/zip/ZipFile.h"

namespace kestrum {

// A ZIP archive whose Deflate entries are encrypted with the traditional
// PKWARE encryption of the ZIP application note, so that common ZIP tools
// open them with the password. The password's bytes are its UTF-8 form.
// With an empty password entries are written plain; reading an encrypted
// entry then fails with "no password". The password may change while the
// archive is open (a restore asks again after a wrong one).
class TEncryptedZipFile : public ZipFile {
public:
    explicit TEncryptedZipFile(const QString& aPassword = {});

    const QString& Password() const { return m_password; }
    void setPassword(const QString& aPassword) { m_password = aPassword; }

    // True when aZipFile is a TEncryptedZipFile with a non-empty password.
    static bool HasPassword(const ZipFile& aZipFile);

protected:
    std::unique_ptr<EntryCompressor> newCompressor(ByteStream& target, ZipEntryHeader& header) override;
    std::unique_ptr<ByteStream> newDecompressor(ByteStream& source, const ZipEntryHeader& header) override;
    bool needsCrcBeforeData() const override { return HasPassword(*this); }

private:
    QString m_password;
};

} // namespace kestrum
