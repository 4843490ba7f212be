-- Frozen copy of the first, all-SQL form of vw_CONFIG, kept as a temporary
-- view: the reference the program's views are compared with (ReferenceViews.h).
DROP VIEW IF EXISTS temp.ref_CONFIG;
CREATE TEMP VIEW ref_CONFIG AS
SELECT NAME,
       VALUE,
       HIDDEN,
       READ_ONLY,
       CASE WHEN NAME = 'BACKUP_PATH'
                THEN 'Path on the server machine to stored SQL Server Backups, or empty for the default path (for LocalDB: The user profile folder)'
            WHEN NAME = 'LOCAL_CURRENCY'
                THEN '3-Letter currency code (e.g. USD) which will be used for currency convertions'
            WHEN NAME = 'CURRENCY_LAYER_API_KEY'
                THEN 'API key of the CurrencyLayer rate service, which the currency conversion uses to look up exchange rates'
            WHEN NAME = 'NEW_PASSWORD'
                THEN 'Enter a password to set or renew database protection. Press Ctrl+Del to remove a previously set password. This field will be empty after restart for confidentiality.'
            WHEN NAME = 'PICKLIST_COMMUNICATION'
                THEN 'Semicolon-separated picklist for the artist=>communication database grid'
            WHEN NAME = 'PICKLIST_PAYPROVIDER'
                THEN 'Semicolon-separated picklist for the artist=>payment database grid'
            WHEN NAME = 'PICKLIST_ARTPAGES'
                THEN 'Semicolon-separated picklist for the artpage upload event in a commission'
            END AS HELP_TEXT
FROM CONFIG
WHERE HIDDEN = 0;
