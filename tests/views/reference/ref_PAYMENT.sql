-- Frozen copy of the first, all-SQL form of vw_PAYMENT, kept as a temporary
-- view: the reference the program's views are compared with (ReferenceViews.h).
DROP VIEW IF EXISTS temp.ref_PAYMENT;
CREATE TEMP VIEW ref_PAYMENT AS
SELECT a.MANDATOR_ID, a.IS_ARTIST, a.NAME AS ARTIST_NAME, p.*,
       (a.NAME || CASE WHEN a.IS_ARTIST = 1 THEN ' (Artist)' ELSE ' (Client)' END) COLLATE NOCASE AS ARTIST_OR_CLIENT_NAME
FROM PAYMENT p JOIN ARTIST a ON a.ID = p.ARTIST_ID;
