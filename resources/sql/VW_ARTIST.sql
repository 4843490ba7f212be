DROP VIEW IF EXISTS vw_ARTIST;
-- The computed columns come from artist_figures, a table-valued function of
-- the connection (db/BookFigureTables) that works them out from the artist's
-- own rows in one pass each time they are read: the status from the artist
-- events, the upload counts, the commission counts (with the art status rule
-- of vw_COMMISSION), the activity dates and the debt or credit per currency.
-- Nothing is stored; reading one mandator or one artist costs in proportion
-- to the rows of the artists read.
CREATE VIEW vw_ARTIST AS
SELECT a.ID,
       a.MANDATOR_ID,
       a.NAME,
       a.IS_ARTIST,
       f.STATUS COLLATE NOCASE AS STATUS,
       +f.UPLOADS_A AS UPLOADS_A,
       +f.UPLOADS_C AS UPLOADS_C,
       +f.PROHIBIT_A AS PROHIBIT_A,
       +f.PROHIBIT_C AS PROHIBIT_C,
       +f.AMOUNT_TOTAL_LOCAL AS AMOUNT_TOTAL_LOCAL,
       +f.COMMISSION_COUNT AS COMMISSION_COUNT,
       +f.COMMISSION_RUNNING AS COMMISSION_RUNNING,
       +f.FIRST_UPDATE_COMMISSION AS FIRST_UPDATE_COMMISSION,
       +f.FIRST_UPDATE_ARTISTEVENT AS FIRST_UPDATE_ARTISTEVENT,
       +f.LAST_UPDATE_COMMISSION AS LAST_UPDATE_COMMISSION,
       +f.LAST_UPDATE_ARTISTEVENT AS LAST_UPDATE_ARTISTEVENT,
       f.PAY_STATUS COLLATE NOCASE AS PAY_STATUS
FROM ARTIST a
JOIN artist_figures f ON f.ARTIST_ID = a.ID;
