-- A return receipt the register has been asked for. The row is committed
-- before the register prints, so a crash between the return receipt and the
-- check's state 4 leaves a trace: the next start asks the register whether a
-- document after DOC_BEFORE exists and marks the check returned or lets the
-- row go. CONNECTION_ID is the returning terminal's, not the sale's.
CREATE TABLE TBL_CHECK_RETURNING (
    CHECK_ID                INTEGER NOT NULL,
    NUM_KKM                 VARCHAR(30),
    DOC_BEFORE              INTEGER,
    CONNECTION_ID           BIGINT,
    DT_STARTED              TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT PK_TBL_CHECK_RETURNING PRIMARY KEY (CHECK_ID),
    CONSTRAINT FK_CHECK_RETURNING_CHECK FOREIGN KEY (CHECK_ID)
        REFERENCES TBL_CHECK (ID) ON DELETE CASCADE
);
