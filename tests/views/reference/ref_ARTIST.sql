-- Frozen copy of the first, all-SQL form of vw_ARTIST, kept as a temporary
-- view: the reference the program's views are compared with (ReferenceViews.h).
DROP VIEW IF EXISTS temp.ref_ARTIST;
-- Every column comes from subqueries over one artist's own rows, so reading
-- one mandator or one artist costs in proportion to the rows of the artists
-- read. The art status of a commission (for COMMISSION_RUNNING) is worked out
-- here with the same rule as vw_COMMISSION.ART_STATUS instead of reading that
-- view, whose per-artist payment matching this view has no use for; a test
-- keeps the two in step.
CREATE TEMP VIEW ref_ARTIST AS
SELECT a.ID,
       a.MANDATOR_ID,
       a.NAME,
       a.IS_ARTIST,
       -- The highest rank wins, then the latest date, then the event entered
       -- last. "recover", which the events pick list offers, ranks like
       -- "recovered".
       coalesce((SELECT CASE WHEN e.STATE = 'deceased' THEN 'Deceased'
                             WHEN e.STATE = 'end coop' THEN 'Cooperation ended'
                             WHEN e.STATE = 'stopped' THEN 'Stopped service'
                             WHEN e.STATE = 'inactive' THEN 'Inactive'
                             WHEN e.STATE = 'hiatus' THEN 'Hiatus'
                             WHEN e.STATE IN ('recovered', 'recover') THEN 'Recovered' END
                   FROM ARTIST_EVENT e
                  WHERE e.ARTIST_ID = a.ID
                  ORDER BY CASE WHEN e.STATE = 'deceased' THEN 4
                                WHEN e.STATE = 'end coop' THEN 3
                                WHEN e.STATE = 'stopped' THEN 2
                                WHEN e.STATE IN ('inactive', 'hiatus', 'recovered', 'recover') THEN 1
                                ELSE 0 END DESC,
                           e.DATE DESC, e.ID DESC
                  LIMIT 1), 'Active') COLLATE NOCASE AS STATUS,
       json_extract(j.value, '$.UPLOADS_A') AS UPLOADS_A,
       json_extract(j.value, '$.UPLOADS_C') AS UPLOADS_C,
       json_extract(j.value, '$.PROHIBIT_A') AS PROHIBIT_A,
       json_extract(j.value, '$.PROHIBIT_C') AS PROHIBIT_C,
       (SELECT round(sum(q.AMOUNT_LOCAL), 4)
          FROM COMMISSION c
          JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID AND e.STATE = 'quote'
          JOIN QUOTE q ON q.EVENT_ID = e.ID
         WHERE c.ARTIST_ID = a.ID) AS AMOUNT_TOTAL_LOCAL,
       (SELECT count(*) FROM COMMISSION c WHERE c.ARTIST_ID = a.ID) AS COMMISSION_COUNT,
       -- A commission runs while its art status (the latest "fin", else the
       -- latest cancellation, else the latest other event; on the same date
       -- the lower rank, on a full tie the event entered last) is not a
       -- final, paused or not-yet-started state.
       (SELECT count(*)
          FROM (SELECT e.STATE COLLATE NOCASE AS ART_STATUS,
                       row_number() OVER (
                           PARTITION BY e.COMMISSION_ID
                           ORDER BY CASE WHEN e.STATE = 'fin' THEN 1 WHEN e.STATE LIKE 'cancel %' THEN 2 ELSE 3 END,
                                    e.DATE DESC,
                                    CASE WHEN e.STATE = 'c aw hires' THEN 1
                                         WHEN e.STATE = 'c aw cont' THEN 2
                                         WHEN e.STATE = 'c td feedback' THEN 3
                                         WHEN e.STATE = 'c aw sk' THEN 4
                                         WHEN e.STATE = 'rejected' THEN 5
                                         WHEN e.STATE = 'c aw ack' THEN 6
                                         WHEN e.STATE = 'c td initcm' THEN 7
                                         WHEN e.STATE = 'idea' THEN 8
                                         ELSE 9 END,
                                    e.ID DESC) AS RN
                  FROM COMMISSION c
                  JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID
                 WHERE c.ARTIST_ID = a.ID
                   AND e.STATE NOT IN ('quote', 'annot')
                   AND e.STATE NOT LIKE 'upload %') s
         WHERE s.RN = 1
           AND s.ART_STATUS NOT IN ('fin', 'idea', 'c td initcm', 'rejected')
           AND s.ART_STATUS NOT LIKE 'postponed%'
           AND s.ART_STATUS NOT LIKE 'on hold%'
           AND s.ART_STATUS NOT LIKE 'cancel %') AS COMMISSION_RUNNING,
       -- Placeholder dates such as 1900-01-01 or 2999-01-01 fall outside the
       -- years 1951 to 2089 and move none of the activity dates.
       (SELECT min(e.DATE) FROM COMMISSION c JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID
         WHERE c.ARTIST_ID = a.ID AND e.DATE >= '1951-01-01' AND e.DATE < '2090-01-01') AS FIRST_UPDATE_COMMISSION,
       (SELECT min(e.DATE) FROM ARTIST_EVENT e
         WHERE e.ARTIST_ID = a.ID AND e.DATE >= '1951-01-01' AND e.DATE < '2090-01-01') AS FIRST_UPDATE_ARTISTEVENT,
       (SELECT max(e.DATE) FROM COMMISSION c JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID
         WHERE c.ARTIST_ID = a.ID AND e.DATE >= '1951-01-01' AND e.DATE < '2090-01-01') AS LAST_UPDATE_COMMISSION,
       (SELECT max(e.DATE) FROM ARTIST_EVENT e
         WHERE e.ARTIST_ID = a.ID AND e.DATE >= '1951-01-01' AND e.DATE < '2090-01-01') AS LAST_UPDATE_ARTISTEVENT,
       -- Quoted minus paid per currency, every subtotal counting; the parts
       -- are listed by currency.
       coalesce((SELECT group_concat(d.TXT, ' + ')
                   FROM (SELECT CASE WHEN x.DEBT >= 0.01 THEN 'DEBT ' || money_text(x.DEBT) || ' ' || x.CURRENCY
                                     WHEN x.DEBT <= -0.01 THEN 'CREDIT ' || money_text(-x.DEBT) || ' ' || x.CURRENCY
                                     END AS TXT
                           FROM (SELECT m.CURRENCY, round(sum(m.AMOUNT), 4) AS DEBT
                                   FROM (SELECT q.CURRENCY AS CURRENCY, q.AMOUNT AS AMOUNT
                                           FROM COMMISSION c
                                           JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID AND e.STATE = 'quote'
                                           JOIN QUOTE q ON q.EVENT_ID = e.ID
                                          WHERE c.ARTIST_ID = a.ID AND coalesce(q.IS_FREE, 0) = 0
                                         UNION ALL
                                         SELECT p.CURRENCY, -p.AMOUNT
                                           FROM PAYMENT p
                                          WHERE p.ARTIST_ID = a.ID) m
                                  GROUP BY m.CURRENCY COLLATE NOCASE) x
                          ORDER BY x.CURRENCY COLLATE NOCASE) d), 'OKAY') COLLATE NOCASE AS PAY_STATUS
FROM ARTIST a
-- The four upload counts come from one pass over the upload events of the
-- artist's commissions, grouped by commission and state; json_each hands the
-- pass's one result row to the artist's row (SQLite has no lateral join).
-- Per commission and state only the upload with the lowest ID counts, and not
-- even that one when an event of that state has no upload at all. IDs have a
-- fixed length, so the smallest ID with its PROHIBIT flag appended still
-- sorts by the ID and carries the flag along.
JOIN json_each((
    SELECT json_array(json_object(
               'UPLOADS_A', count(CASE WHEN g.STATE = 'upload a' AND g.EMPTY = 0 AND g.FIRST_PROHIBIT = '0' THEN 1 END),
               'UPLOADS_C', count(CASE WHEN g.STATE = 'upload c' AND g.EMPTY = 0 AND g.FIRST_PROHIBIT = '0' THEN 1 END),
               'PROHIBIT_A', count(CASE WHEN g.STATE = 'upload a' AND g.EMPTY = 0 AND g.FIRST_PROHIBIT = '1' THEN 1 END),
               'PROHIBIT_C', count(CASE WHEN g.STATE = 'upload c' AND g.EMPTY = 0 AND g.FIRST_PROHIBIT = '1' THEN 1 END)))
      FROM (SELECT e.STATE COLLATE NOCASE AS STATE,
                   count(e.ID) - count(u.ID) AS EMPTY,
                   substr(min(u.ID || u.PROHIBIT), 39) AS FIRST_PROHIBIT
              FROM COMMISSION c
              JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = c.ID AND e.STATE IN ('upload a', 'upload c')
              LEFT JOIN UPLOAD u ON u.EVENT_ID = e.ID
             WHERE c.ARTIST_ID = a.ID
             GROUP BY c.ID, e.STATE COLLATE NOCASE) g)) j;
