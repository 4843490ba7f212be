DROP VIEW IF EXISTS vw_COMMISSION;
-- The computed columns come from commission_figures, a table-valued function
-- of the connection (db/BookFigureTables) that works them out from the
-- artist's rows in one pass each time they are read: the art status, start
-- and end date, upload flags, local amount, and the payment status, for
-- which an artist's payments in a currency pay that artist's priced quote
-- lines oldest first, across all of the artist's commissions. Nothing is
-- stored. Within one read the function works each artist out once, however
-- many of the artist's commissions the read takes.
--
-- Every read goes from the commission to its artist and to the function with
-- the commission and artist in hand: by MANDATOR_ID through the artist's
-- index, by ARTIST_ID through the commission's, by ID through the key. The
-- commissions without an artist form one group of their own (ARTIST_ID IS
-- NULL).
--
-- The artist's columns and the figures are marked computed (a collation, a
-- unary plus), as they were when this view was a union: the data sets write
-- back what the engine names a base column. The collation on MANDATOR_ID is
-- the column's own, so a read by mandator still uses the artist's index.
CREATE VIEW vw_COMMISSION AS
SELECT a.MANDATOR_ID COLLATE BINARY AS MANDATOR_ID,
       a.IS_ARTIST COLLATE BINARY AS IS_ARTIST,
       a.NAME COLLATE NOCASE AS ARTIST_NAME,
       c.ID,
       c.ARTIST_ID,
       c.NAME,
       c.FOLDER,
       (c.NAME || CASE WHEN a.IS_ARTIST = 1 THEN ' by ' ELSE ' for ' END || a.NAME) COLLATE NOCASE AS PROJECT_NAME,
       +f.START_DATE AS START_DATE,
       +f.END_DATE AS END_DATE,
       f.ART_STATUS COLLATE NOCASE AS ART_STATUS,
       f.PAY_STATUS COLLATE NOCASE AS PAY_STATUS,
       +f.AMOUNT_LOCAL AS AMOUNT_LOCAL,
       f.UPLOAD_A COLLATE NOCASE AS UPLOAD_A,
       f.UPLOAD_C COLLATE NOCASE AS UPLOAD_C
FROM COMMISSION c
LEFT JOIN ARTIST a ON a.ID = c.ARTIST_ID
JOIN commission_figures f ON f.COMMISSION_ID = c.ID AND f.ARTIST_ID IS c.ARTIST_ID;
