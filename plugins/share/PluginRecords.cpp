/*
 * Turns the two boundary records into the host's buffer bytes and back, using PluginBufferWriter
 * and PluginBufferReader. Each WriteToMemory first compares SerializedSize with the buffer size,
 * so a write either completes or throws before any byte changes. Each ReadFromMemory decodes into
 * a copy and assigns it only at the end, so a throw from the reader leaves the record as it was.
 * The field order in SerializedSize, WriteToMemory and ReadFromMemory must stay the same.
 */
#include "plugins/share/PluginRecords.h"

#include <QStringList>

#include "common/Errors.h"
#include "plugins/share/PluginBuffer.h"

namespace kestrum {

namespace {

// Throws only when the record needs more bytes than the buffer has; a record of exactly size bytes
// still fits.
void checkFits(std::size_t needed, std::size_t size)
{
    if (needed > size)
        throw Error(formatMessage(QStringLiteral("The answer needs %d bytes, more than the buffer's %d."),
                                  {QString::number(qulonglong(needed)), QString::number(qulonglong(size))}));
}

} // namespace

std::size_t TKestrumPluginClickResponse::SerializedSize() const
{
    // The Handled and Action bytes. An action other than craObject or craStatistics carries
    // nothing more, so such a record is 2 bytes.
    std::size_t size = 2;
    // Example: craObject with ObjTable "AB" takes 2 + (2 + 2*2) + 16 = 24 bytes.
    if (Action == craObject)
        size += EncodedTextSize(ObjTable) + 16;
    else if (Action == craStatistics)
        size += 16 + EncodedTextSize(StatName) + EncodedTextSize(SqlTable) + EncodedTextSize(SqlInitialOrder) +
                EncodedTextSize(SqlAdditionalFilter) + EncodedTextSize(BaseTableDelete) + 1 +
                EncodedTextSize(DisplayEditFormats) + (ChartDescription.isEmpty() ? 0 : EncodedTextSize(ChartDescription));
    return size;
}

void TKestrumPluginClickResponse::WriteToMemory(void* Memory, std::size_t size) const
{
    // A null Memory counts as a buffer of 0 bytes, so every record fails here before the writer is
    // built.
    checkFits(SerializedSize(), Memory ? size : 0);
    PluginBufferWriter out(Memory, size);
    out.putByte(Handled ? 1 : 0);
    out.putByte(Action);
    if (Action == craObject) {
        out.putText(ObjTable);
        out.putGuid(ObjId);
    } else if (Action == craStatistics) {
        out.putGuid(StatId);
        out.putText(StatName);
        out.putText(SqlTable);
        out.putText(SqlInitialOrder);
        out.putText(SqlAdditionalFilter);
        out.putText(BaseTableDelete);
        out.putByte(ScrollToEnd ? 1 : 0);
        out.putText(DisplayEditFormats);
        // The empty text is what a zero-filled buffer reads anyway; it is
        // written where it fits so that a buffer not filled with zeros reads the same.
        if (!ChartDescription.isEmpty() || out.remaining() >= 2)
            out.putText(ChartDescription);
    }
}

void TKestrumPluginClickResponse::ReadFromMemory(const void* Memory, std::size_t size)
{
    PluginBufferReader in(Memory, size);
    // Starts from a copy of the record so that fields the action does not carry keep their values;
    // the copy replaces the record only after every read has succeeded.
    TKestrumPluginClickResponse read = *this;
    read.Handled = in.byte("Handled") != 0;
    // Any byte value is kept, including ones outside the four named actions; those actions read no
    // further fields.
    read.Action = static_cast<TKestrumPluginClickResponseAction>(in.byte("Action"));
    if (read.Action == craObject) {
        read.ObjTable = in.text("ObjTable");
        read.ObjId = in.guid("ObjId");
    } else if (read.Action == craStatistics) {
        read.StatId = in.guid("StatId");
        read.StatName = in.text("StatName");
        read.SqlTable = in.text("SqlTable");
        read.SqlInitialOrder = in.text("SqlInitialOrder");
        read.SqlAdditionalFilter = in.text("SqlAdditionalFilter");
        read.BaseTableDelete = in.text("BaseTableDelete");
        read.ScrollToEnd = in.byte("ScrollToEnd") == 1;
        read.DisplayEditFormats = in.text("DisplayEditFormats");
        // With fewer than two bytes left there is no chart; a zero count read from an untouched
        // buffer also gives the empty text.
        read.ChartDescription = in.remaining() >= 2 ? in.text("ChartDescription") : QString();
    }
    *this = std::move(read);
}

std::size_t TZynPluginAuthorInfo::SerializedSize() const
{
    return EncodedTextSize(PluginName) + EncodedTextSize(PluginAuthor) + EncodedTextSize(PluginVersion) +
           EncodedTextSize(PluginCopyright) + EncodedTextSize(PluginLicense) + EncodedTextSize(PluginMoreInfo);
}

void TZynPluginAuthorInfo::WriteToMemory(void* Memory, std::size_t size) const
{
    checkFits(SerializedSize(), Memory ? size : 0);
    PluginBufferWriter out(Memory, size);
    out.putText(PluginName);
    out.putText(PluginAuthor);
    out.putText(PluginVersion);
    out.putText(PluginCopyright);
    out.putText(PluginLicense);
    out.putText(PluginMoreInfo);
}

void TZynPluginAuthorInfo::ReadFromMemory(const void* Memory, std::size_t size)
{
    PluginBufferReader in(Memory, size);
    // Default-constructed, since all six texts are always read.
    TZynPluginAuthorInfo read;
    read.PluginName = in.text("PluginName");
    read.PluginAuthor = in.text("PluginAuthor");
    read.PluginVersion = in.text("PluginVersion");
    read.PluginCopyright = in.text("PluginCopyright");
    read.PluginLicense = in.text("PluginLicense");
    read.PluginMoreInfo = in.text("PluginMoreInfo");
    *this = std::move(read);
}

} // namespace kestrum
