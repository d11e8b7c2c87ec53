-- A check whose fiscal printing has started. The row is committed before the
-- register is asked to print, so a crash between the print and the record of
-- the sale leaves a trace: the next start asks the register whether a
-- document after DOC_BEFORE exists and records the sale or lets the mark go.
-- RECORDED = 1: the sale is recorded but the register did not tell its
-- fiscal fields; they are filled in at the next reconciliation.
CREATE TABLE TBL_CHECK_PRINTING (
    CHECK_ID                INTEGER NOT NULL,
    NUM_KKM                 VARCHAR(30),
    DOC_BEFORE              INTEGER,
    SUM_KKM                 TPRICE,
    PAY_TYPE                INTEGER,
    DT_STARTED              TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    RECORDED                INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT PK_TBL_CHECK_PRINTING PRIMARY KEY (CHECK_ID),
    CONSTRAINT FK_CHECK_PRINTING_CHECK FOREIGN KEY (CHECK_ID)
        REFERENCES TBL_CHECK (ID) ON DELETE CASCADE
);

-- the tables of the earlier scripts are there for the rows below
COMMIT;

-- The standard pay types of a new pharmacy: the settings' defaults name them.
-- A database that has its own rows with these ids keeps them.
INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM)
    SELECT 1, 'Наличными', 1, 0 FROM RDB$DATABASE
    WHERE NOT EXISTS (SELECT 1 FROM TBL_TYPES_PAY WHERE ID = 1);
INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM)
    SELECT 2, 'Кредитной картой', 1, 1 FROM RDB$DATABASE
    WHERE NOT EXISTS (SELECT 1 FROM TBL_TYPES_PAY WHERE ID = 2);

SET TERM ^ ;
EXECUTE BLOCK AS
    DECLARE C BIGINT;
BEGIN
    C = GEN_ID(GEN_TBL_TYPES_PAY_ID, 0);
    IF (C < 2) THEN
        C = GEN_ID(GEN_TBL_TYPES_PAY_ID, 2 - C);
END^
SET TERM ; ^
