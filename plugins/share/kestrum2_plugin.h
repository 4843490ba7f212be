/*
 * kestrum2_plugin.h: the statistics plug-in contract of Kestrum2 in plain C.
 *
 * A plug-in is a shared object named NAME.spl in the program's folder that
 * exports exactly the three functions declared below. Every pointer handed to
 * a plug-in is valid only during the call; everything a plug-in hands back
 * goes through a zero-filled buffer of KESTRUM2_PLUGIN_BUFFER_SIZE bytes that
 * the program owns. The byte layouts of that buffer are described in
 * docs/PLUGINS.md.
 *
 * This header only ever grows at its end; nothing in it changes meaning.
 */
#ifndef KESTRUM2_PLUGIN_H
#define KESTRUM2_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h> /* char16_t */
#endif

/* A GUID in the Windows in-memory layout: the first group as a 32-bit
 * little-endian number, the second and third as 16-bit little-endian numbers,
 * then the last eight bytes in the order they are written. Kept as bytes so
 * the layout is the same on every machine. */
typedef struct Kestrum2Guid {
    uint8_t bytes[16];
} Kestrum2Guid;

/* Size of the buffers for the author information and the click response. */
#define KESTRUM2_PLUGIN_BUFFER_SIZE 4096

/* Results are 32-bit values; a call failed exactly when the value is
 * negative (bit 31 set). 0 counts as success like KESTRUM2_S_PLUGIN_OK. */
#define KESTRUM2_S_PLUGIN_OK ((int32_t)0x20000000)
#define KESTRUM2_E_PLUGIN_FAILURE ((int32_t)0xA0000000u)        /* unexpected error inside the plug-in */
#define KESTRUM2_E_PLUGIN_BAD_ARGS ((int32_t)0xA0000001u)       /* no connection string, or no buffer */
#define KESTRUM2_E_PLUGIN_CONNECT_FAILED ((int32_t)0xA0000002u) /* opening the database failed */
#define KESTRUM2_E_ABORT ((int32_t)0x80004004u)                 /* the work was cancelled */

/* The plug-in type ZynPluginID reports: {73273740-08BA-4E6E-BAAA-D4676E5B1BFF}. */
#define KESTRUM2_STATISTICS_PLUGIN_TYPE_GUID                                                              \
    {                                                                                                     \
        { 0x40, 0x37, 0x27, 0x73, 0xBA, 0x08, 0x6E, 0x4E, 0xBA, 0xAA, 0xD4, 0x67, 0x6E, 0x5B, 0x1B, 0xFF } \
    }
/* Item of a click that opens a statistic from the Mandator window's list:
 * {30E52A13-04D8-4500-B4F1-FDFEF8D1474A}. */
#define KESTRUM2_OPEN_STATISTIC_ITEM_GUID                                                                 \
    {                                                                                                     \
        { 0x13, 0x2A, 0xE5, 0x30, 0xD8, 0x04, 0x00, 0x45, 0xB4, 0xF1, 0xFD, 0xFE, 0xF8, 0xD1, 0x47, 0x4A } \
    }
/* Item of a click that refreshes an open Statistics window:
 * {07431C16-C51A-4194-8FB2-1FF84A72E5CC}. */
#define KESTRUM2_REFRESH_STATISTIC_ITEM_GUID                                                              \
    {                                                                                                     \
        { 0x16, 0x1C, 0x43, 0x07, 0x1A, 0xC5, 0x94, 0x41, 0x8F, 0xB2, 0x1F, 0xF8, 0x4A, 0x72, 0xE5, 0xCC } \
    }

/* The action byte of a click response. */
#define KESTRUM2_CRA_NONE 0       /* nothing to do */
#define KESTRUM2_CRA_ABORT 1      /* end the user's action without a message */
#define KESTRUM2_CRA_OBJECT 2     /* open the record window of ObjTable / ObjId */
#define KESTRUM2_CRA_STATISTICS 3 /* show a statistic in a Statistics window */

#if defined(__GNUC__)
#define KESTRUM2_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define KESTRUM2_PLUGIN_EXPORT
#endif

/* Writes the plug-in type, the plug-in's own GUID, its version and its
 * author information (six texts). Each pointer may be null; that output is
 * then skipped. */
typedef int32_t (*Kestrum2ZynPluginIDFunc)(Kestrum2Guid* pluginType, Kestrum2Guid* pluginId, uint32_t* version,
                                           uint8_t* authorInfo);
/* Registers the plug-in's statistics in the table STATISTICS over a
 * connection of its own. connectionString is NUL-terminated UTF-16. */
typedef int32_t (*Kestrum2InitWFunc)(const char16_t* connectionString);
/* Answers a click: the opening or refresh of a statistic (item is one of
 * the two item GUIDs above) or a double-click on a row (item is the row's
 * __ID). Writes the click response into response. */
typedef int32_t (*Kestrum2ClickEventWFunc)(const char16_t* connectionString, const Kestrum2Guid* mandator,
                                           const Kestrum2Guid* statistic, const Kestrum2Guid* item, uint8_t* response);

KESTRUM2_PLUGIN_EXPORT int32_t ZynPluginID(Kestrum2Guid* pluginType, Kestrum2Guid* pluginId, uint32_t* version,
                                           uint8_t* authorInfo);
KESTRUM2_PLUGIN_EXPORT int32_t InitW(const char16_t* connectionString);
KESTRUM2_PLUGIN_EXPORT int32_t ClickEventW(const char16_t* connectionString, const Kestrum2Guid* mandator,
                                           const Kestrum2Guid* statistic, const Kestrum2Guid* item,
                                           uint8_t* response);

/* Click response, action 3: after DisplayEditFormats an optional text
 * ChartDescription may follow (16-bit count, then UTF-16 units, like every
 * text): "LABEL||SERIES||VALUE[||VALUE...]", the columns of the statistic's
 * chart; SERIES may be empty. An answer that leaves the buffer's zeros there
 * (every plug-in written before the text existed) has no chart. */
#define KESTRUM2_CHART_DESCRIPTION_SEPARATOR u"||"

#ifdef __cplusplus
}
#endif

#endif /* KESTRUM2_PLUGIN_H */
