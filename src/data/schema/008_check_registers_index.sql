-- The register numbers of the checks closed in a period: with the closing
-- time next to the number, each register is asked only whether it has a
-- check in the period, instead of reading every check of the period.
CREATE INDEX IDX_TBL_CHECK_NUM_KKM_CLOSED ON TBL_CHECK (NUM_KKM, DT_CLOSED);
