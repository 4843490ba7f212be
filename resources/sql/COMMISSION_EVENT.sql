CREATE TABLE COMMISSION_EVENT (
    ID TEXT NOT NULL DEFAULT ('{' || substr(printf('%012X', CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)), 1, 8) || '-' || substr(printf('%012X', CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)), 9, 4) || '-' || hex(randomblob(2)) || '-' || hex(randomblob(2)) || '-' || hex(randomblob(6)) || '}') CHECK (ID GLOB '{[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]}'),
    COMMISSION_ID TEXT NOT NULL CHECK (COMMISSION_ID GLOB '{[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]}'),
    DATE TEXT NOT NULL CHECK (length(DATE) = 19 AND DATE GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
    STATE TEXT NOT NULL COLLATE NOCASE CHECK (length(STATE) <= 20),
    ANNOTATION TEXT NULL COLLATE NOCASE CHECK (length(ANNOTATION) <= 200),
    CONSTRAINT PK_COMMISSION_EVENT PRIMARY KEY (ID),
    CONSTRAINT FK_COMMISSION_EVENTS_COMMISSION FOREIGN KEY (COMMISSION_ID) REFERENCES COMMISSION (ID) ON UPDATE CASCADE ON DELETE CASCADE
) STRICT;
-- Covers what the status views read of a commission's events, so they never
-- visit the table rows.
CREATE INDEX IX_COMMISSION_EVENT_COMMISSION_ID ON COMMISSION_EVENT (COMMISSION_ID, STATE, DATE, ID);
