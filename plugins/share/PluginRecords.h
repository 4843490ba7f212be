#pragma once

#include <cstddef>
#include <cstdint>

#include <QString>
#include <QUuid>

#include "plugins/share/PluginConstants.h"

// The two records that cross the plug-in boundary, always in serialized form
// in a buffer the host owns (layouts in docs/PLUGINS.md). The plug-in writes,
// the host reads.
namespace kestrum {

// One byte in the buffer; a value outside the four named ones is kept as it
// was read and means "nothing to do" to the host.
enum TKestrumPluginClickResponseAction : std::uint8_t {
    craNone = KESTRUM2_CRA_NONE,
    craAbort = KESTRUM2_CRA_ABORT,
    craObject = KESTRUM2_CRA_OBJECT,
    craStatistics = KESTRUM2_CRA_STATISTICS,
};

struct TKestrumPluginClickResponse {
    bool Handled = false; // any non-zero byte reads as true
    TKestrumPluginClickResponseAction Action = craNone;
    // craObject
    QString ObjTable;
    QUuid ObjId;
    // craStatistics
    QUuid StatId;
    QString StatName;
    QString SqlTable;
    QString SqlInitialOrder;
    QString SqlAdditionalFilter;
    QString BaseTableDelete;
    bool ScrollToEnd = false; // only the byte 1 reads as true
    QString DisplayEditFormats;
    // Optional, after DisplayEditFormats: what the statistic's chart shows
    // (ChartDescription.h). Plug-ins written before it leave the buffer's
    // zeros there, which read as the empty text: no chart. A record that
    // ends less than two bytes before the buffer's end has none either.
    QString ChartDescription;

    // Bytes the record takes in the buffer; an empty ChartDescription is not
    // counted (it is written only where two bytes are left).
    std::size_t SerializedSize() const;
    // Writes the record from offset 0. A record that does not fit raises an
    // Error and leaves the buffer untouched.
    void WriteToMemory(void* Memory, std::size_t size = kPluginBufferSize) const;
    // Decodes the record. Fields the action does not carry keep their values.
    // Counts that run past the end raise an Error naming the field, and the
    // record is left as it was.
    void ReadFromMemory(const void* Memory, std::size_t size = kPluginBufferSize);

    bool operator==(const TKestrumPluginClickResponse&) const = default;
};

struct TZynPluginAuthorInfo {
    QString PluginName;
    QString PluginAuthor;
    QString PluginVersion;
    QString PluginCopyright;
    QString PluginLicense;
    QString PluginMoreInfo;

    std::size_t SerializedSize() const;
    void WriteToMemory(void* Memory, std::size_t size = kPluginBufferSize) const;
    void ReadFromMemory(const void* Memory, std::size_t size = kPluginBufferSize);

    bool operator==(const TZynPluginAuthorInfo&) const = default;
};

} // namespace kestrum
