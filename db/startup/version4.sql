/* Brings a version-3 database to version 4: the flag that allows issuing below stock.
   Every step may meet its work already done by a start that was interrupted: the column is
   added only when missing, and the version moves last. */
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FIRMY' AND RDB$FIELD_NAME = 'WYDAJ_PONIZEJ_STANOW')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FIRMY ADD WYDAJ_PONIZEJ_STANOW CHAR(1) CHARACTER SET WIN1250 '
                   || 'DEFAULT ''N'' COLLATE PXW_PLK';
END^
SET TERM ; ^
COMMIT WORK;
UPDATE FIRMY SET WYDAJ_PONIZEJ_STANOW = 'N';
UPDATE WERSJA SET NR_WERSJI = 4;
COMMIT WORK;
