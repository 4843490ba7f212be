-- Frozen copy of the first, all-SQL form of vw_COMMISSION, kept as a temporary
-- view: the reference the program's views are compared with (ReferenceViews.h).
DROP VIEW IF EXISTS temp.ref_COMMISSION;
-- Payments of an artist pay that artist's priced quote lines oldest first,
-- across all of the artist's commissions, so a commission's PAY_STATUS needs
-- the whole (artist, currency) history. The matching runs once per artist:
-- the scalar subquery handed to json_each is evaluated once for each row of
-- the driving artist and yields one row, the object {commission ID: status},
-- in which each of the artist's commissions looks up its own status. CROSS
-- JOIN fixes that order (artist, matching, commission); left to itself the
-- planner may start from the commissions and redo the matching for every one
-- of them. Commissions without quote lines stay out of the matching (no
-- rows of theirs to sort) and so find no status there.
--
-- Reads by MANDATOR_ID or ARTIST_ID reach the artist through its index (the
-- ARTIST_ID filter via c.ARTIST_ID = a.ID). A read by ID reaches it through
-- the last join term: SQLite puts the filtered ID into the subquery there, so
-- only the commission's own artist is matched. Otherwise that term is always
-- true.
--
-- The second part lists the commissions without an artist; they form one
-- group of their own. Its text is a copy of the first part's (a test keeps
-- the two equal): SQLite cannot share a correlated subquery.
--
-- Money: every sum and difference is rounded to four decimals before it is
-- compared, so that 0.1 + 0.2 settles against 0.3 exactly.
CREATE TEMP VIEW ref_COMMISSION AS
SELECT a.MANDATOR_ID,
       a.IS_ARTIST,
       a.NAME AS ARTIST_NAME,
       c.ID,
       c.ARTIST_ID,
       c.NAME,
       c.FOLDER,
       (c.NAME || CASE WHEN a.IS_ARTIST = 1 THEN ' by ' ELSE ' for ' END || a.NAME) COLLATE NOCASE AS PROJECT_NAME,
       (SELECT min(e.DATE) FROM COMMISSION_EVENT e
         WHERE e.COMMISSION_ID = c.ID
           AND e.STATE NOT IN ('quote', 'annot', 'idea', 'c td initcm')
           AND e.STATE NOT LIKE 'upload %') AS START_DATE,
       (SELECT max(e.DATE) FROM COMMISSION_EVENT e
         WHERE e.COMMISSION_ID = c.ID AND e.STATE = 'fin') AS END_DATE,
       -- The latest "fin" wins, then the latest cancellation, then the latest
       -- other event; on the same date the lower rank wins, and on a full tie
       -- the event entered last (IDs are time-ordered).
       (SELECT e.STATE FROM COMMISSION_EVENT e
         WHERE e.COMMISSION_ID = c.ID
           AND e.STATE NOT IN ('quote', 'annot')
           AND e.STATE NOT LIKE 'upload %'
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
                  e.ID DESC
         LIMIT 1) COLLATE NOCASE AS ART_STATUS,
       json_extract(s.value, '$."' || c.ID || '"') COLLATE NOCASE AS PAY_STATUS,
       (SELECT round(sum(q.AMOUNT_LOCAL), 4)
          FROM COMMISSION_EVENT e JOIN QUOTE q ON q.EVENT_ID = e.ID
         WHERE e.COMMISSION_ID = c.ID AND e.STATE = 'quote') AS AMOUNT_LOCAL,
       (SELECT CASE WHEN count(u.ID) = 0 THEN 'No' WHEN max(u.PROHIBIT) = 1 THEN 'Prohibit' ELSE 'Yes' END
          FROM COMMISSION_EVENT e JOIN UPLOAD u ON u.EVENT_ID = e.ID
         WHERE e.COMMISSION_ID = c.ID AND e.STATE = 'upload a') COLLATE NOCASE AS UPLOAD_A,
       (SELECT CASE WHEN count(u.ID) = 0 THEN 'No' WHEN max(u.PROHIBIT) = 1 THEN 'Prohibit' ELSE 'Yes' END
          FROM COMMISSION_EVENT e JOIN UPLOAD u ON u.EVENT_ID = e.ID
         WHERE e.COMMISSION_ID = c.ID AND e.STATE = 'upload c') COLLATE NOCASE AS UPLOAD_C
FROM ARTIST a
CROSS JOIN json_each((
    WITH
    -- One row stream per artist: the quote lines (one per quote event,
    -- currency and free flag, so a discount entered on the same event in the
    -- same currency is netted into the price; a missing free flag counts as
    -- not free) and the payments. A commission without quote lines is
    -- missing from the result and so gets a missing status.
    -- Payment totals come from a window over this stream rather than from a
    -- join, because SQLite rebuilds a correlated set for every joined row.
    Stream AS (
        SELECT e.COMMISSION_ID, e.DATE AS EVENT_DATE, e.ID AS EVENT_ID,
               q.CURRENCY, coalesce(q.IS_FREE, 0) AS IS_FREE,
               round(sum(q.AMOUNT), 4) AS Amount, NULL AS Paid, NULL AS Refunded
          FROM COMMISSION cq
          JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = cq.ID AND e.STATE = 'quote'
          JOIN QUOTE q ON q.EVENT_ID = e.ID
         WHERE cq.ARTIST_ID IS a.ID
         GROUP BY e.ID, q.CURRENCY, coalesce(q.IS_FREE, 0)
        UNION ALL
        SELECT NULL, NULL, NULL, p.CURRENCY, NULL, NULL,
               CASE WHEN p.AMOUNT >= 0 THEN p.AMOUNT END, CASE WHEN p.AMOUNT < 0 THEN -p.AMOUNT END
          FROM PAYMENT p
         WHERE p.ARTIST_ID = a.ID
    ),
    -- Totals are missing, not zero, when there is no such payment.
    WithTotals AS (
        SELECT t.*,
               round(sum(t.Paid) OVER (PARTITION BY t.CURRENCY COLLATE NOCASE), 4) AS TotalPayment,
               round(sum(t.Refunded) OVER (PARTITION BY t.CURRENCY COLLATE NOCASE), 4) AS TotalRefund
          FROM Stream t
    ),
    QuoteSums AS (
        SELECT w.*,
               round(coalesce(w.TotalPayment, 0) - coalesce(w.TotalRefund, 0), 4) AS NetPaid,
               round(sum(CASE WHEN w.IS_FREE = 0 AND w.Amount >= 0 THEN w.Amount ELSE 0 END)
                     OVER (PARTITION BY w.CURRENCY COLLATE NOCASE ORDER BY w.EVENT_DATE, w.EVENT_ID, w.IS_FREE
                           ROWS UNBOUNDED PRECEDING), 4) AS R
          FROM WithTotals w
         WHERE w.COMMISSION_ID IS NOT NULL
    ),
    -- What the payments leave open of the prices so far. A refund takes back
    -- what it refunds, so every test weighs the prices against payments
    -- minus refunds (NetPaid), as the artist's debt does.
    QuoteNotPaid AS (
        SELECT s.*,
               CASE WHEN s.IS_FREE = 1 THEN 0
                    WHEN s.Amount >= 0 AND round(s.R - s.NetPaid, 4) >= s.Amount THEN s.Amount
                    WHEN s.Amount >= 0 AND round(s.R - s.NetPaid, 4) < 0.01 THEN 0
                    WHEN s.Amount >= 0 THEN round(s.R - s.NetPaid, 4)
                    ELSE 0 END AS NotPaid
          FROM QuoteSums s
    ),
    QuoteRunning AS (
        SELECT n.*,
               round(sum(CASE WHEN n.IS_FREE = 0 AND n.Amount < 0 THEN -n.Amount ELSE 0 END) OVER w, 4) AS D,
               round(sum(CASE WHEN n.NotPaid > 0 THEN n.NotPaid ELSE 0 END) OVER w, 4) AS U
          FROM QuoteNotPaid n
        WINDOW w AS (PARTITION BY n.CURRENCY COLLATE NOCASE ORDER BY n.EVENT_DATE, n.EVENT_ID, n.IS_FREE
                     ROWS UNBOUNDED PRECEDING)
    ),
    -- The discounts given so far go to what is still unpaid, in the same
    -- order; each line takes the growth of that applied total.
    QuoteDiscounted AS (
        SELECT r.*,
               round(min(r.D, r.U)
                     - coalesce(lag(min(r.D, r.U)) OVER (PARTITION BY r.CURRENCY COLLATE NOCASE
                                                          ORDER BY r.EVENT_DATE, r.EVENT_ID, r.IS_FREE), 0),
                     4) AS DiscountAppliedHere
          FROM QuoteRunning r
    ),
    QuoteOpen AS (
        SELECT d.COMMISSION_ID, d.CURRENCY, d.IS_FREE, d.Amount,
               CASE WHEN d.TotalPayment IS NOT NULL AND d.R > d.NetPaid AND d.Amount < 0 THEN d.Amount
                    WHEN d.NotPaid <= 0 THEN 0
                    ELSE round(d.NotPaid - d.DiscountAppliedHere, 4) END AS N
          FROM QuoteDiscounted d
    ),
    StatusEntries AS (
        SELECT o.COMMISSION_ID, o.CURRENCY, o.IS_FREE,
               round(sum(o.Amount), 4) AS A, round(sum(o.N), 4) AS N
          FROM QuoteOpen o
         GROUP BY o.COMMISSION_ID, o.CURRENCY COLLATE NOCASE, o.IS_FREE
    ),
    -- A negative unpaid sum means a later discount met payments that had
    -- already covered the price: the commission is paid, and the surplus
    -- shows as the artist's credit.
    StatusTexts AS (
        SELECT x.COMMISSION_ID, x.CURRENCY, x.A,
               CASE WHEN x.A IS NULL THEN NULL
                    WHEN x.IS_FREE = 1 THEN 'Free ' || format_n2(x.A) || ' ' || x.CURRENCY
                    WHEN x.A < 0.01 THEN format_n2(x.A) || ' ' || x.CURRENCY
                    WHEN abs(x.N) >= 0.01 AND x.N >= x.A
                        THEN '!!!!!! NOT PAID ' || format_n2(x.A) || ' ' || x.CURRENCY
                    WHEN x.N < 0.01 THEN 'Paid ' || format_n2(x.A) || ' ' || x.CURRENCY
                    ELSE '!!!!!! PART. PAID ' || format_n2(round(x.A - x.N, 4)) || ' ' || x.CURRENCY
                         || ' of ' || format_n2(x.A) || ' ' || x.CURRENCY
                         || ' (Missing: ' || format_n2(x.N) || ' ' || x.CURRENCY || ')' END AS TXT,
               CASE WHEN x.IS_FREE = 1 THEN 4
                    WHEN x.N >= x.A THEN 1
                    WHEN x.N < 0.01 THEN 3
                    ELSE 2 END AS PAY_STATUS_ORDER
          FROM StatusEntries x
    ),
    -- group_concat as a window aggregate takes its rows in the window's
    -- order, which makes the joined text deterministic.
    Joined AS (
        SELECT t.COMMISSION_ID,
               group_concat(t.TXT, ' + ') OVER (PARTITION BY t.COMMISSION_ID
                   ORDER BY t.PAY_STATUS_ORDER, t.A DESC, t.CURRENCY COLLATE NOCASE
                   ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS PAY_STATUS
          FROM StatusTexts t
    )
    SELECT json_array(json_group_object(COMMISSION_ID, PAY_STATUS))
      FROM (SELECT COMMISSION_ID, PAY_STATUS FROM Joined GROUP BY COMMISSION_ID)
)) s
CROSS JOIN COMMISSION c
WHERE c.ARTIST_ID = a.ID
  AND a.ID = (SELECT k.ARTIST_ID FROM COMMISSION k WHERE k.ID = c.ID)
UNION ALL
SELECT a.MANDATOR_ID,
       a.IS_ARTIST,
       a.NAME AS ARTIST_NAME,
       c.ID,
       c.ARTIST_ID,
       c.NAME,
       c.FOLDER,
       (c.NAME || CASE WHEN a.IS_ARTIST = 1 THEN ' by ' ELSE ' for ' END || a.NAME) COLLATE NOCASE AS PROJECT_NAME,
       (SELECT min(e.DATE) FROM COMMISSION_EVENT e
         WHERE e.COMMISSION_ID = c.ID
           AND e.STATE NOT IN ('quote', 'annot', 'idea', 'c td initcm')
           AND e.STATE NOT LIKE 'upload %') AS START_DATE,
       (SELECT max(e.DATE) FROM COMMISSION_EVENT e
         WHERE e.COMMISSION_ID = c.ID AND e.STATE = 'fin') AS END_DATE,
       -- The latest "fin" wins, then the latest cancellation, then the latest
       -- other event; on the same date the lower rank wins, and on a full tie
       -- the event entered last (IDs are time-ordered).
       (SELECT e.STATE FROM COMMISSION_EVENT e
         WHERE e.COMMISSION_ID = c.ID
           AND e.STATE NOT IN ('quote', 'annot')
           AND e.STATE NOT LIKE 'upload %'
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
                  e.ID DESC
         LIMIT 1) COLLATE NOCASE AS ART_STATUS,
       json_extract(s.value, '$."' || c.ID || '"') COLLATE NOCASE AS PAY_STATUS,
       (SELECT round(sum(q.AMOUNT_LOCAL), 4)
          FROM COMMISSION_EVENT e JOIN QUOTE q ON q.EVENT_ID = e.ID
         WHERE e.COMMISSION_ID = c.ID AND e.STATE = 'quote') AS AMOUNT_LOCAL,
       (SELECT CASE WHEN count(u.ID) = 0 THEN 'No' WHEN max(u.PROHIBIT) = 1 THEN 'Prohibit' ELSE 'Yes' END
          FROM COMMISSION_EVENT e JOIN UPLOAD u ON u.EVENT_ID = e.ID
         WHERE e.COMMISSION_ID = c.ID AND e.STATE = 'upload a') COLLATE NOCASE AS UPLOAD_A,
       (SELECT CASE WHEN count(u.ID) = 0 THEN 'No' WHEN max(u.PROHIBIT) = 1 THEN 'Prohibit' ELSE 'Yes' END
          FROM COMMISSION_EVENT e JOIN UPLOAD u ON u.EVENT_ID = e.ID
         WHERE e.COMMISSION_ID = c.ID AND e.STATE = 'upload c') COLLATE NOCASE AS UPLOAD_C
FROM (SELECT CAST(NULL AS TEXT) AS ID, CAST(NULL AS TEXT) AS MANDATOR_ID,
             CAST(NULL AS TEXT) COLLATE NOCASE AS NAME, CAST(NULL AS INTEGER) AS IS_ARTIST
       WHERE EXISTS (SELECT 1 FROM COMMISSION WHERE ARTIST_ID IS NULL)) a
CROSS JOIN json_each((
    WITH
    -- One row stream per artist: the quote lines (one per quote event,
    -- currency and free flag, so a discount entered on the same event in the
    -- same currency is netted into the price; a missing free flag counts as
    -- not free) and the payments. A commission without quote lines is
    -- missing from the result and so gets a missing status.
    -- Payment totals come from a window over this stream rather than from a
    -- join, because SQLite rebuilds a correlated set for every joined row.
    Stream AS (
        SELECT e.COMMISSION_ID, e.DATE AS EVENT_DATE, e.ID AS EVENT_ID,
               q.CURRENCY, coalesce(q.IS_FREE, 0) AS IS_FREE,
               round(sum(q.AMOUNT), 4) AS Amount, NULL AS Paid, NULL AS Refunded
          FROM COMMISSION cq
          JOIN COMMISSION_EVENT e ON e.COMMISSION_ID = cq.ID AND e.STATE = 'quote'
          JOIN QUOTE q ON q.EVENT_ID = e.ID
         WHERE cq.ARTIST_ID IS a.ID
         GROUP BY e.ID, q.CURRENCY, coalesce(q.IS_FREE, 0)
        UNION ALL
        SELECT NULL, NULL, NULL, p.CURRENCY, NULL, NULL,
               CASE WHEN p.AMOUNT >= 0 THEN p.AMOUNT END, CASE WHEN p.AMOUNT < 0 THEN -p.AMOUNT END
          FROM PAYMENT p
         WHERE p.ARTIST_ID = a.ID
    ),
    -- Totals are missing, not zero, when there is no such payment.
    WithTotals AS (
        SELECT t.*,
               round(sum(t.Paid) OVER (PARTITION BY t.CURRENCY COLLATE NOCASE), 4) AS TotalPayment,
               round(sum(t.Refunded) OVER (PARTITION BY t.CURRENCY COLLATE NOCASE), 4) AS TotalRefund
          FROM Stream t
    ),
    QuoteSums AS (
        SELECT w.*,
               round(coalesce(w.TotalPayment, 0) - coalesce(w.TotalRefund, 0), 4) AS NetPaid,
               round(sum(CASE WHEN w.IS_FREE = 0 AND w.Amount >= 0 THEN w.Amount ELSE 0 END)
                     OVER (PARTITION BY w.CURRENCY COLLATE NOCASE ORDER BY w.EVENT_DATE, w.EVENT_ID, w.IS_FREE
                           ROWS UNBOUNDED PRECEDING), 4) AS R
          FROM WithTotals w
         WHERE w.COMMISSION_ID IS NOT NULL
    ),
    -- What the payments leave open of the prices so far. A refund takes back
    -- what it refunds, so every test weighs the prices against payments
    -- minus refunds (NetPaid), as the artist's debt does.
    QuoteNotPaid AS (
        SELECT s.*,
               CASE WHEN s.IS_FREE = 1 THEN 0
                    WHEN s.Amount >= 0 AND round(s.R - s.NetPaid, 4) >= s.Amount THEN s.Amount
                    WHEN s.Amount >= 0 AND round(s.R - s.NetPaid, 4) < 0.01 THEN 0
                    WHEN s.Amount >= 0 THEN round(s.R - s.NetPaid, 4)
                    ELSE 0 END AS NotPaid
          FROM QuoteSums s
    ),
    QuoteRunning AS (
        SELECT n.*,
               round(sum(CASE WHEN n.IS_FREE = 0 AND n.Amount < 0 THEN -n.Amount ELSE 0 END) OVER w, 4) AS D,
               round(sum(CASE WHEN n.NotPaid > 0 THEN n.NotPaid ELSE 0 END) OVER w, 4) AS U
          FROM QuoteNotPaid n
        WINDOW w AS (PARTITION BY n.CURRENCY COLLATE NOCASE ORDER BY n.EVENT_DATE, n.EVENT_ID, n.IS_FREE
                     ROWS UNBOUNDED PRECEDING)
    ),
    -- The discounts given so far go to what is still unpaid, in the same
    -- order; each line takes the growth of that applied total.
    QuoteDiscounted AS (
        SELECT r.*,
               round(min(r.D, r.U)
                     - coalesce(lag(min(r.D, r.U)) OVER (PARTITION BY r.CURRENCY COLLATE NOCASE
                                                          ORDER BY r.EVENT_DATE, r.EVENT_ID, r.IS_FREE), 0),
                     4) AS DiscountAppliedHere
          FROM QuoteRunning r
    ),
    QuoteOpen AS (
        SELECT d.COMMISSION_ID, d.CURRENCY, d.IS_FREE, d.Amount,
               CASE WHEN d.TotalPayment IS NOT NULL AND d.R > d.NetPaid AND d.Amount < 0 THEN d.Amount
                    WHEN d.NotPaid <= 0 THEN 0
                    ELSE round(d.NotPaid - d.DiscountAppliedHere, 4) END AS N
          FROM QuoteDiscounted d
    ),
    StatusEntries AS (
        SELECT o.COMMISSION_ID, o.CURRENCY, o.IS_FREE,
               round(sum(o.Amount), 4) AS A, round(sum(o.N), 4) AS N
          FROM QuoteOpen o
         GROUP BY o.COMMISSION_ID, o.CURRENCY COLLATE NOCASE, o.IS_FREE
    ),
    -- A negative unpaid sum means a later discount met payments that had
    -- already covered the price: the commission is paid, and the surplus
    -- shows as the artist's credit.
    StatusTexts AS (
        SELECT x.COMMISSION_ID, x.CURRENCY, x.A,
               CASE WHEN x.A IS NULL THEN NULL
                    WHEN x.IS_FREE = 1 THEN 'Free ' || format_n2(x.A) || ' ' || x.CURRENCY
                    WHEN x.A < 0.01 THEN format_n2(x.A) || ' ' || x.CURRENCY
                    WHEN abs(x.N) >= 0.01 AND x.N >= x.A
                        THEN '!!!!!! NOT PAID ' || format_n2(x.A) || ' ' || x.CURRENCY
                    WHEN x.N < 0.01 THEN 'Paid ' || format_n2(x.A) || ' ' || x.CURRENCY
                    ELSE '!!!!!! PART. PAID ' || format_n2(round(x.A - x.N, 4)) || ' ' || x.CURRENCY
                         || ' of ' || format_n2(x.A) || ' ' || x.CURRENCY
                         || ' (Missing: ' || format_n2(x.N) || ' ' || x.CURRENCY || ')' END AS TXT,
               CASE WHEN x.IS_FREE = 1 THEN 4
                    WHEN x.N >= x.A THEN 1
                    WHEN x.N < 0.01 THEN 3
                    ELSE 2 END AS PAY_STATUS_ORDER
          FROM StatusEntries x
    ),
    -- group_concat as a window aggregate takes its rows in the window's
    -- order, which makes the joined text deterministic.
    Joined AS (
        SELECT t.COMMISSION_ID,
               group_concat(t.TXT, ' + ') OVER (PARTITION BY t.COMMISSION_ID
                   ORDER BY t.PAY_STATUS_ORDER, t.A DESC, t.CURRENCY COLLATE NOCASE
                   ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS PAY_STATUS
          FROM StatusTexts t
    )
    SELECT json_array(json_group_object(COMMISSION_ID, PAY_STATUS))
      FROM (SELECT COMMISSION_ID, PAY_STATUS FROM Joined GROUP BY COMMISSION_ID)
)) s
CROSS JOIN COMMISSION c
WHERE c.ARTIST_ID IS NULL;
