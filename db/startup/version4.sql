/* Brings a version-3 database to version 4: the flag that allows issuing below stock. */
ALTER TABLE FIRMY ADD WYDAJ_PONIZEJ_STANOW CHAR(1) CHARACTER SET WIN1250 DEFAULT 'N' COLLATE PXW_PLK;
COMMIT WORK;
UPDATE FIRMY SET WYDAJ_PONIZEJ_STANOW = 'N';
/* The version moves last, so an interrupted step is taken up again at the next start. */
UPDATE WERSJA SET NR_WERSJI = 4;
COMMIT WORK;
