#pragma once

struct sqlite3;

namespace kestrum {

// Registers the two table-valued functions the computed views read, on one
// connection:
//
//   commission_figures: COMMISSION_ID, ARTIST_ID, START_DATE, END_DATE,
//       ART_STATUS, PAY_STATUS, AMOUNT_LOCAL, UPLOAD_A, UPLOAD_C
//   artist_figures: ARTIST_ID, STATUS, UPLOADS_A, UPLOADS_C, PROHIBIT_A,
//       PROHIBIT_C, AMOUNT_TOTAL_LOCAL, COMMISSION_COUNT, COMMISSION_RUNNING,
//       FIRST_UPDATE_COMMISSION, FIRST_UPDATE_ARTISTEVENT,
//       LAST_UPDATE_COMMISSION, LAST_UPDATE_ARTISTEVENT, PAY_STATUS
//
// A read names the artist (ARTIST_ID = or IS, NULL for the commissions
// without artist) and, for commission_figures, the commission
// (COMMISSION_ID =). Nothing is stored: each read works the figures out from
// the artist's rows (figures::commissionFigures, figures::artistFigures),
// once per artist and statement, since one statement reads the same rows
// throughout. The rows are read with statements the connection keeps.
void registerBookFigureTables(sqlite3* db);

} // namespace kestrum
