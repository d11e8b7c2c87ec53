-- A card refund made by the bank terminal for the return of a sold check.
-- The row is committed as soon as the terminal has refunded, before the
-- register is asked for the return receipt: when the register then refuses,
-- the check stays sold and the next attempt prints only the return receipt
-- instead of refunding the card a second time.
CREATE TABLE TBL_CHECK_REFUND (
    CHECK_ID                INTEGER NOT NULL,
    SUM_REFUND              TPRICE,
    DT_REFUND               TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT PK_TBL_CHECK_REFUND PRIMARY KEY (CHECK_ID),
    CONSTRAINT FK_CHECK_REFUND_CHECK FOREIGN KEY (CHECK_ID)
        REFERENCES TBL_CHECK (ID) ON DELETE CASCADE
);
