/*
  Stelmar's own schema extension, step "stan_przy_zatwierdzeniu": the stored stock of a card whose line the program
  deletes is recounted when the transaction commits, not by the delete.

  WYDP_AD0 of the data model recounts NARZ.STAN_AKT at once, so the card's row stays locked by the
  deleting transaction until it ends: a line deleted on the document screen kept the card locked
  until OK or "Anuluj" (minutes at a counter), and every other workstation's save of that tool
  waited for it on the lock of its stock check, then gave up. A transaction that says so (the
  context variable STELMAR_STAN_PRZY_ZATWIERDZENIU = 'T', set by the program's document services
  before they delete lines) only notes the card of a deleted line (and of a line an incoming
  header's update zeroes, WYD_AU0) in its own list NARZ_DO_PRZELICZENIA; the commit (COMMIT
  RETAINING too) recounts the noted cards from their lot balances, so the card is written, and
  locked, for the commit only. A rollback forgets the list. Without the variable the data model's
  rule stands: the card is recounted at once. A card another transaction holds locked at the
  commit keeps its stored stock (a cache: the recalculation and the next save of the tool put it
  right); the commit never fails for it.
*/

SET TERM ^ ;

/* Every statement can run again: a step interrupted half-way is taken up from its beginning. */
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NARZ_DO_PRZELICZENIA')) THEN
    EXECUTE STATEMENT 'CREATE GLOBAL TEMPORARY TABLE NARZ_DO_PRZELICZENIA (
      NARZ_PK INTEGER NOT NULL,
      CONSTRAINT PK_NARZ_DO_PRZELICZENIA PRIMARY KEY (NARZ_PK)
    ) ON COMMIT DELETE ROWS';
END^

/* The stored stock of a card after one of its lines changed: noted for the commit when the
   transaction asked for it, recounted at once otherwise (the data model's rule). */
CREATE OR ALTER PROCEDURE NARZ_DO_PRZELICZENIA_DODAJ (NARZ_PK INTEGER)
AS
BEGIN
  IF (NARZ_PK IS NULL) THEN
    EXIT;
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'STELMAR_STAN_PRZY_ZATWIERDZENIU') = 'T') THEN
    UPDATE OR INSERT INTO NARZ_DO_PRZELICZENIA (NARZ_PK) VALUES (:NARZ_PK) MATCHING (NARZ_PK);
  ELSE
    EXECUTE PROCEDURE PRZELICZ_STAN_NARZ(:NARZ_PK);
END^

/* Deleting a line corrects the stored stock of its card, at the commit when the transaction asked
   for it (not while ZERUJ_DANE empties everything, the cards go too). */
CREATE OR ALTER TRIGGER WYDP_AD0 FOR WYDP ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'STELMAR_ZERUJ_DANE') IS NULL) THEN
    EXECUTE PROCEDURE NARZ_DO_PRZELICZENIA_DODAJ(OLD.NARZ_PK);
END^

/* An incoming document (receipt, return) keeps only lines that receive something: when its
   header is saved, lines without PRZYCHOD go and the others lose any ROZCHOD; the stock of the
   cards touched is kept in step (at the commit when the transaction asked for it). */
CREATE OR ALTER TRIGGER WYD_AU0 FOR WYD ACTIVE AFTER UPDATE POSITION 0
AS
  DECLARE VARIABLE V_WYDP_PK INTEGER;
  DECLARE VARIABLE V_NARZ_PK INTEGER;
BEGIN
  IF (OLD.ROZCHOD = 'N') THEN
  BEGIN
    DELETE FROM WYDP
      WHERE WYD_PK = OLD.WYD_PK AND (PRZYCHOD IS NULL OR PRZYCHOD = 0);
    FOR SELECT WYDP_PK, NARZ_PK FROM WYDP
        WHERE WYD_PK = OLD.WYD_PK AND (ROZCHOD IS NULL OR ROZCHOD <> 0)
        INTO :V_WYDP_PK, :V_NARZ_PK
    DO
    BEGIN
      UPDATE WYDP SET ROZCHOD = 0 WHERE WYDP_PK = :V_WYDP_PK;
      EXECUTE PROCEDURE NARZ_DO_PRZELICZENIA_DODAJ(:V_NARZ_PK);
    END
  END
END^

/* The commit recounts the noted cards from their lot balances (the same sums as their lines). */
CREATE OR ALTER TRIGGER STANY_PRZY_ZATWIERDZENIU ACTIVE ON TRANSACTION COMMIT POSITION 0
AS
  DECLARE VARIABLE V_NARZ_PK INTEGER;
  DECLARE VARIABLE V_STAN NUMERIC(18,3);
BEGIN
  FOR SELECT NARZ_PK FROM NARZ_DO_PRZELICZENIA INTO :V_NARZ_PK DO
  BEGIN
    SELECT COALESCE(SUM(S.ILOSC), 0) FROM NARZ_PARTIE_STAN S WHERE S.NARZ_PK = :V_NARZ_PK INTO :V_STAN;
    BEGIN
      UPDATE NARZ SET STAN_AKT = :V_STAN WHERE NARZ_PK = :V_NARZ_PK AND STAN_AKT IS DISTINCT FROM :V_STAN;
      WHEN GDSCODE deadlock, GDSCODE update_conflict, GDSCODE lock_conflict, GDSCODE lock_timeout DO
      BEGIN
      END
    END
  END
END^

SET TERM ; ^
