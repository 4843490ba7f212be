CREATE TABLE MANDATOR (
    ID TEXT NOT NULL DEFAULT ('{' || substr(printf('%012X', CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)), 1, 8) || '-' || substr(printf('%012X', CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)), 9, 4) || '-' || hex(randomblob(2)) || '-' || hex(randomblob(2)) || '-' || hex(randomblob(6)) || '}') CHECK (ID GLOB '{[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]}'),
    NAME TEXT NULL COLLATE NOCASE CHECK (length(NAME) <= 50),
    CONSTRAINT PK_MANDATOR PRIMARY KEY (ID)
) STRICT;
