-- How far the login snapshot TBL_ASSORTIMENT has been brought: the storage
-- it holds, the history ids at its last two builds (the next build takes the
-- batches changed after the earlier one, so a change still uncommitted during
-- a build is taken by the next) and a checksum of the names it copied.
CREATE TABLE TBL_ASSORTIMENT_STATE (
    ID                      INTEGER NOT NULL,
    STORAGE_ID              INTEGER,
    HISTORY_ID              BIGINT,
    PREV_HISTORY_ID         BIGINT,
    CATALOG_HASH            BIGINT,
    CONSTRAINT PK_TBL_ASSORTIMENT_STATE PRIMARY KEY (ID)
);
