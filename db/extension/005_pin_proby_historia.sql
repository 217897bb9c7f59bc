/*
  Stelmar's own schema extension, step "pin_proby_historia": PIN guessing is limited, the history of
  employees keeps no PIN, and the free-space threshold of backups is a number of megabytes.

  - KONT_PIN_PROBY: the wrong PINs entered for a person since the last right one (or since the
    administrator cleared them) and the moment before which no further PIN of that person is
    checked. Kept in the database, so that restarting the program does not reset the count. No
    foreign key: a try is counted in a transaction of its own, which must not wait for the
    transaction that holds a person just typed.
  - KONT_AU0 copied the previous KARTA_MAGN into KONT_HIST whatever it held: a PIN that an older
    database kept in plain text went into the history in the clear. The history now gets a PIN
    digest as it is, a plain value only where the identification is by badge (AUTORYZACJA 'T'),
    and an empty value otherwise. The plain PINs already in KONT_HIST are replaced by their digests
    by the program when this step is applied (a digest cannot be computed here).
  - NARZ_INDEKS_ZAPIS: the lock rows of the unique index of tool cards (below).
  - Badge codes with leading blanks (below).
  - KONFIG.ARCHIWUM_DYSK: the older program compared it with the free space in bytes, this one in
    megabytes (as the field was always labelled). The program converts the byte figures to
    megabytes in the transaction that stores this step's version, so exactly once.

  Every statement can run again: a step interrupted half-way is taken up from its beginning.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KONT_PIN_PROBY')) THEN
    EXECUTE STATEMENT 'CREATE TABLE KONT_PIN_PROBY (
      KONT_PK INTEGER NOT NULL,
      NIEUDANE INTEGER DEFAULT 0 NOT NULL,
      ZABLOKOWANY_DO TIMESTAMP,
      OSTATNIA_PROBA TIMESTAMP,
      CONSTRAINT PK_KONT_PIN_PROBY PRIMARY KEY (KONT_PK))';
END^

/* NARZ_INDEKS_ZAPIS: one row per index a card was saved with under UNIKALNY_INDEKS. The save takes
   the row of its index (UPDATE OR INSERT) before it looks for another card with that index, so two
   workstations saving the same new index wait for each other instead of both finding it free. */
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NARZ_INDEKS_ZAPIS')) THEN
    EXECUTE STATEMENT 'CREATE TABLE NARZ_INDEKS_ZAPIS (
      INDEKS VARCHAR(20) CHARACTER SET WIN1250 NOT NULL,
      CONSTRAINT PK_NARZ_INDEKS_ZAPIS PRIMARY KEY (INDEKS))';
END^

CREATE OR ALTER TRIGGER KONT_AU0 FOR KONT ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE VARIABLE KARTA TYPE OF COLUMN KONT.KARTA_MAGN;
BEGIN
  IF (NEW.CHGDATE IS DISTINCT FROM OLD.CHGDATE) THEN
  BEGIN
    KARTA = OLD.KARTA_MAGN;
    IF (KARTA IS NOT NULL AND KARTA NOT STARTING WITH '$argon2' AND
        COALESCE((SELECT AUTORYZACJA FROM FIRMY WHERE FIRMY_PK = 1), 'N') <> 'T') THEN
      KARTA = NULL;
    INSERT INTO KONT_HIST (KONT_PK, NAZWA, MIASTO, KOD_POCZT, ULICA, NIP, KARTA_MAGN, CHGDATE)
      VALUES (OLD.KONT_PK, OLD.NAZWA, OLD.MIASTO, OLD.KOD_POCZT, OLD.ULICA, OLD.NIP, :KARTA, OLD.CHGDATE);
  END
END^

SET TERM ; ^

COMMIT WORK;

/* Badge codes are stored and looked up as the reader gives them, without blanks at either end
   (an older program kept leading blanks, then looked the code up without them and never found it).
   Operators' codes are always badges; employees' only where the identification is by badge (a
   plain PIN may begin with a blank). CHGDATE stays, so no history row is written. */
UPDATE OPER SET KARTA_MAGN = TRIM(KARTA_MAGN) WHERE KARTA_MAGN STARTING WITH ' ';
UPDATE KONT SET KARTA_MAGN = TRIM(KARTA_MAGN)
  WHERE KARTA_MAGN STARTING WITH ' ' AND (SELECT AUTORYZACJA FROM FIRMY WHERE FIRMY_PK = 1) = 'T';

COMMIT WORK;
