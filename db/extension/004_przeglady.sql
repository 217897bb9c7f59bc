/*
  Stelmar's own schema extension: technical inspections.

  - GEN_PRZE_NR_BADANIA gives the inspection numbers. Numbering by MAX(NR_BADANIA) + 1 let two
    workstations saving at the same time give one number; a sequence never gives a number twice
    and nobody waits for it. It starts at the largest number the database holds (1 on an empty
    table, so that the first inspection gets 2, as it always did). A number taken by an inspection
    that was then cancelled stays unused.
  - FIRMY.NIE_WYDAWAJ_PO_TERMINIE: "Nie wydawaj przyrządów po terminie kontroli" of the program
    parameters ('T' on; off by default).
  - Indexes: the inspections by number, newest first (the inspection screen opens on them), the
    inspections of a tool by date and number (its latest one), and the tool cards by control date
    (the recall list).
*/

SET AUTODDL ON;

CREATE SEQUENCE GEN_PRZE_NR_BADANIA;

ALTER TABLE FIRMY ADD NIE_WYDAWAJ_PO_TERMINIE NIETAK;

CREATE DESCENDING INDEX PRZE_BADANIA_IDX_NR_DESC ON PRZE_BADANIA (NR_BADANIA);
CREATE DESCENDING INDEX PRZE_BADANIA_IDX_NARZ_DATA ON PRZE_BADANIA (NARZ_PK, DATA, NR_BADANIA);
CREATE INDEX NARZ_IDX_TERMIN_KONTR ON NARZ (TERMIN_KONTR);

COMMIT WORK;

UPDATE FIRMY SET NIE_WYDAWAJ_PO_TERMINIE = 'N' WHERE NIE_WYDAWAJ_PO_TERMINIE IS NULL;

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE V_MAX INTEGER;
  DECLARE VARIABLE V_X BIGINT;
BEGIN
  SELECT COALESCE(MAX(NR_BADANIA), 1) FROM PRZE_BADANIA INTO :V_MAX;
  V_X = GEN_ID(GEN_PRZE_NR_BADANIA, :V_MAX - GEN_ID(GEN_PRZE_NR_BADANIA, 0));
END^

SET TERM ; ^

COMMIT WORK;
