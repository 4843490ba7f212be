#include "db/zip/EncryptedZipFile.h"

#include "db/zip/CryptStream.h"
#include "db/zip/EncryptedZCompressionStream.h"
#include "db/zip/ReadAheadStream.h"
#include "db/zip/RawDeflate.h"

namespace kestrum {

TEncryptedZipFile::TEncryptedZipFile(const QString& aPassword) : m_password(aPassword) {}

bool TEncryptedZipFile::HasPassword(const ZipFile& aZipFile)
{
    const auto* encrypted = dynamic_cast<const TEncryptedZipFile*>(&aZipFile);
    return encrypted != nullptr && !encrypted->m_password.isEmpty();
}

std::unique_ptr<EntryCompressor> TEncryptedZipFile::newCompressor(ByteStream& target, ZipEntryHeader& header)
{
    if (HasPassword(*this))
        return std::make_unique<TEncryptedZCompressionStream>(target, m_password, header);
    return std::make_unique<RawDeflateStream>(target);
}

std::unique_ptr<ByteStream> TEncryptedZipFile::newDecompressor(ByteStream& source, const ZipEntryHeader& header)
{
    std::unique_ptr<ByteStream> decrypt;
    // The cipher is one serial chain per byte, as slow as inflating and
    // writing together: it runs on a thread of its own, behind the check of
    // the password's header, which stays here.
    if (header.isEncrypted())
        decrypt = std::make_unique<ReadAheadStream>(std::make_unique<TDecryptStream>(source, m_password, header));
    ByteStream& data = decrypt ? *decrypt : source;
    if (header.method == ZipEntryHeader::MethodDeflate)
        return std::make_unique<RawInflateStream>(data, std::move(decrypt));
    return std::make_unique<StoredReadStream>(data, std::move(decrypt));
}

} // namespace kestrum
