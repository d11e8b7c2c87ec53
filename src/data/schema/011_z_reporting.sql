-- A Z report the register has been asked for. The row is committed before
-- the register's Z, and deleted in the transaction that closes the shift
-- record and inserts the boundary, so a crash between the two leaves a
-- trace: the next login asks the register whether a document after
-- DOC_BEFORE exists, or whether the shift open before the Z (SHIFT_OPEN) is
-- closed now, and records the Z, or lets the row go. One Z at a time per
-- register.
CREATE TABLE TBL_Z_REPORTING (
    NUM_KKM                 VARCHAR(30) NOT NULL,
    DOC_BEFORE              INTEGER,
    SHIFT_OPEN              SMALLINT DEFAULT 0,
    USER_ID                 INTEGER,
    EXTENDED                SMALLINT DEFAULT 0,
    CONNECTION_ID           BIGINT,
    DT_STARTED              TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT PK_TBL_Z_REPORTING PRIMARY KEY (NUM_KKM)
);
