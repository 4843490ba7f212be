/* A minimal statistics plug-in in plain C: it offers one statistic, the list
 * of mandators, and opens a mandator's window on a double-click.
 * Build: cc -std=c11 -shared -fPIC -fvisibility=hidden minimal_plugin.c -lsqlite3 -o Minimal.spl */
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

#include "plugins/share/kestrum2_plugin.h"

/* {8D3F2A61-4C7B-4E2A-9F1D-2B6C7E8A9D10}, the statistic's own GUID. */
static const Kestrum2Guid kMandatorsStatistic = {
    {0x61, 0x2A, 0x3F, 0x8D, 0x7B, 0x4C, 0x2A, 0x4E, 0x9F, 0x1D, 0x2B, 0x6C, 0x7E, 0x8A, 0x9D, 0x10}};
/* The item GUIDs the host sends for opening and refreshing the statistic; ClickEventW takes any
   other item as a row's __ID. */
static const Kestrum2Guid kOpenItem = KESTRUM2_OPEN_STATISTIC_ITEM_GUID;
static const Kestrum2Guid kRefreshItem = KESTRUM2_REFRESH_STATISTIC_ITEM_GUID;

/* Appends one text (16-bit count, then UTF-16 little-endian units); 0 when
 * it would not fit. */
static int put_text(uint8_t **at, const uint8_t *end, const char *ascii)
{
    size_t n = strlen(ascii);
    /* Needs 2 + 2n bytes: "CC0" takes 8, an empty text just its two count bytes. Each ASCII byte
       becomes one unit with a zero high byte. */
    if ((size_t)(end - *at) < 2 + 2 * n)
        return 0;
    *(*at)++ = (uint8_t)(n & 0xFF);
    *(*at)++ = (uint8_t)(n >> 8);
    for (size_t i = 0; i < n; ++i) {
        *(*at)++ = (uint8_t)ascii[i];
        *(*at)++ = 0;
    }
    return 1;
}

/* The GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (the database's form). */
static void guid_text(const Kestrum2Guid *g, char out[39])
{
    /* The first three groups are written from their bytes in reverse order, the last two in stored
       order; 38 characters plus the NUL fill the 39. */
    const uint8_t *b = g->bytes;
    snprintf(out, 39, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2], b[1],
             b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

/* Opens the file after "Data Source=", which runs to the end of the
 * connection string; the path is converted from UTF-16 to UTF-8. */
static sqlite3 *open_database(const char16_t *connection)
{
    static const char16_t key[] = u"Data Source=";
    const char16_t *source = NULL;
    /* Finds the first occurrence of the key anywhere in the string, compared case-sensitively;
       without it no database is opened. */
    for (const char16_t *p = connection; *p && !source; ++p) {
        size_t i = 0;
        while (key[i] && p[i] == key[i])
            ++i;
        if (!key[i])
            source = p + i;
    }
    if (!source)
        return NULL;
    char path[4096];
    size_t n = 0;
    for (const char16_t *p = source; *p; ++p) {
        unsigned long c = *p;
        /* A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
           10) + 0x200 = 0x1F600, which is written as four bytes. */
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        /* Keeps room for the longest sequence, four bytes, plus the terminating NUL. */
        if (n + 5 > sizeof path)
            return NULL;
        if (c < 0x80) {
            path[n++] = (char)c;
        } else if (c < 0x800) {
            path[n++] = (char)(0xC0 | c >> 6);
            path[n++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            path[n++] = (char)(0xE0 | c >> 12);
            path[n++] = (char)(0x80 | (c >> 6 & 0x3F));
            path[n++] = (char)(0x80 | (c & 0x3F));
        } else {
            path[n++] = (char)(0xF0 | c >> 18);
            path[n++] = (char)(0x80 | (c >> 12 & 0x3F));
            path[n++] = (char)(0x80 | (c >> 6 & 0x3F));
            path[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    path[n] = 0;
    sqlite3 *db = NULL;
    /* Opens read-write without the create flag, so a missing file is not made. sqlite3_open_v2 can
       hand back a handle even on failure, hence the close. */
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) {
        sqlite3_close(db);
        return NULL;
    }
    /* Waits up to five seconds for a lock held by another connection instead of failing at once. */
    sqlite3_busy_timeout(db, 5000);
    return db;
}

/* Each out pointer may be null and is then skipped. The author info is six texts in a row, and the
   call fails when they do not fit in KESTRUM2_PLUGIN_BUFFER_SIZE bytes. */
KESTRUM2_PLUGIN_EXPORT int32_t ZynPluginID(Kestrum2Guid *pluginType, Kestrum2Guid *pluginId, uint32_t *version,
                                           uint8_t *authorInfo)
{
    static const Kestrum2Guid type = KESTRUM2_STATISTICS_PLUGIN_TYPE_GUID;
    if (pluginType)
        *pluginType = type;
    if (pluginId)
        *pluginId = kMandatorsStatistic;
    if (version)
        *version = 0x01000000;
    if (authorInfo) {
        uint8_t *at = authorInfo;
        const uint8_t *end = authorInfo + KESTRUM2_PLUGIN_BUFFER_SIZE;
        if (!(put_text(&at, end, "Minimal example") && put_text(&at, end, "Kestrum2 developers") &&
              put_text(&at, end, "1.0") && put_text(&at, end, "Public domain") && put_text(&at, end, "CC0") &&
              put_text(&at, end, "")))
            return KESTRUM2_E_PLUGIN_FAILURE;
    }
    return KESTRUM2_S_PLUGIN_OK;
}

KESTRUM2_PLUGIN_EXPORT int32_t InitW(const char16_t *connectionString)
{
    if (!connectionString || !*connectionString)
        return KESTRUM2_E_PLUGIN_BAD_ARGS;
    sqlite3 *db = open_database(connectionString);
    if (!db)
        return KESTRUM2_E_PLUGIN_CONNECT_FAILED;
    char id[39];
    guid_text(&kMandatorsStatistic, id);
    sqlite3_stmt *insert = NULL;
    /* Registers the statistic under its braced GUID text. Prepare, bind and step are chained so
       the first failure stops the rest, and the statement and database are released either way. */
    int ok = sqlite3_prepare_v2(db, "insert into [STATISTICS] (ID, PLUGIN, NO, NAME) values (?, 'Minimal', 100, 'Mandators')",
                                -1, &insert, NULL) == SQLITE_OK &&
             sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok ? KESTRUM2_S_PLUGIN_OK : KESTRUM2_E_PLUGIN_FAILURE;
}

KESTRUM2_PLUGIN_EXPORT int32_t ClickEventW(const char16_t *connectionString, const Kestrum2Guid *mandator,
                                           const Kestrum2Guid *statistic, const Kestrum2Guid *item, uint8_t *response)
{
    (void)mandator;
    if (!response)
        return KESTRUM2_E_PLUGIN_BAD_ARGS;
    /* The response begins with a handled byte and an action byte; what follows depends on the
       action. */
    uint8_t *at = response;
    const uint8_t *end = response + KESTRUM2_PLUGIN_BUFFER_SIZE;
    if (!statistic || !item || memcmp(statistic, &kMandatorsStatistic, sizeof *statistic) != 0) {
        at[0] = 0; /* not handled: the host asks the next plug-in */
        at[1] = KESTRUM2_CRA_NONE;
        return KESTRUM2_S_PLUGIN_OK;
    }
    if (memcmp(item, &kOpenItem, sizeof *item) != 0 && memcmp(item, &kRefreshItem, sizeof *item) != 0) {
        /* A row was double-clicked: its __ID is the mandator's ID. */
        *at++ = 1;
        *at++ = KESTRUM2_CRA_OBJECT;
        if (!put_text(&at, end, "MANDATOR"))
            return KESTRUM2_E_PLUGIN_FAILURE;
        memcpy(at, item, 16);
        return KESTRUM2_S_PLUGIN_OK;
    }
    if (!connectionString || !*connectionString)
        return KESTRUM2_E_PLUGIN_BAD_ARGS;
    sqlite3 *db = open_database(connectionString);
    if (!db)
        return KESTRUM2_E_PLUGIN_CONNECT_FAILED;
    /* tmp_ + the statistic's 32 hex digits + _ + a suffix; recreated on every open and refresh. */
    char id[39], view[64], sql[256];
    guid_text(&kMandatorsStatistic, id);
    /* Offsets 1, 10, 15, 20 and 25 skip the brace and hyphens of the GUID text, giving 32 hex
       digits. The name has 46 characters, well within view. */
    snprintf(view, sizeof view, "tmp_%.8s%.4s%.4s%.4s%.12s_MANDATORS", id + 1, id + 10, id + 15, id + 20, id + 25);
    /* SQLite has no create-or-replace view, so the old one is dropped first; sqlite3_exec runs
       both statements. */
    snprintf(sql, sizeof sql,
             "drop view if exists [%s]; create view [%s] as select ID as __ID, ID as __MANDATOR_ID, NAME from MANDATOR;",
             view, view);
    int ok = sqlite3_exec(db, sql, NULL, NULL, NULL) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok)
        return KESTRUM2_E_PLUGIN_FAILURE;
    *at++ = 1;
    *at++ = KESTRUM2_CRA_STATISTICS;
    /* After the action come the statistic's GUID and five texts: the caption, the view, the text
       "NAME" and two empty ones. */
    memcpy(at, &kMandatorsStatistic, 16);
    at += 16;
    if (!(put_text(&at, end, "Mandators") && put_text(&at, end, view) && put_text(&at, end, "NAME") &&
          put_text(&at, end, "") && put_text(&at, end, "")))
        return KESTRUM2_E_PLUGIN_FAILURE;
    /* One byte must remain for the ScrollToEnd flag. */
    if (at == end)
        return KESTRUM2_E_PLUGIN_FAILURE;
    *at++ = 0; /* ScrollToEnd */
    if (!put_text(&at, end, ""))
        return KESTRUM2_E_PLUGIN_FAILURE;
    return KESTRUM2_S_PLUGIN_OK;
}
