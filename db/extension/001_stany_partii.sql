/*
  Stelmar's own schema extension, version 1: stock per tool record and purchase lot.

  The data model's schema version (WERSJA, 96) does not move: these objects are ours and carry
  their own version in WERSJA_ROZSZERZENIA. The extension is applied after the schema is built or
  upgraded (create-db, the upgrade at start-up, stelmar-admin upgrade).

  NARZ_PARTIE_STAN holds changes of the balance of a (tool record, purchase lot): every change of a
  line inserts rows (the old quantity taken away, the new one added); nothing ever updates a row.
  Two workstations holding uncommitted documents on the same lot therefore never wait for each
  other, and each sees the committed balance plus its own changes. The balance of a lot is the
  sum of its rows (a handful: the recalculation folds them into one row per lot). WYDP_PK_ZAKUP
  NULL is the tool record's stock without a lot.
*/

SET AUTODDL ON;

CREATE TABLE NARZ_PARTIE_STAN (
  NARZ_PK INTEGER NOT NULL,
  WYDP_PK_ZAKUP INTEGER,
  ILOSC NUMERIC(15,3) NOT NULL
);

CREATE INDEX NARZ_PARTIE_STAN_IDX1 ON NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP);

SET TERM ^ ;

/* A line added, changed or deleted adds the change of its lot's balance (ZERUJ_DANE, which
   empties everything, takes the balances of the deleted lines' cards away instead). A bulk load
   that sets the context variable STELMAR_PARTIE_HURTEM in its transaction writes lines without
   balances and must run PRZELICZ_STANY_PARTII in the same transaction before it commits (the crib
   generator does). */
CREATE OR ALTER TRIGGER WYDP_PARTIE_AI FOR WYDP ACTIVE AFTER INSERT POSITION 10
AS
  DECLARE VARIABLE V_ILOSC NUMERIC(15,3);
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'STELMAR_PARTIE_HURTEM') IS NOT NULL) THEN
    EXIT;
  V_ILOSC = COALESCE(NEW.PRZYCHOD, 0) - COALESCE(NEW.ROZCHOD, 0);
  IF (V_ILOSC <> 0) THEN
    INSERT INTO NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP, ILOSC)
      VALUES (NEW.NARZ_PK, NEW.WYDP_PK_ZAKUP, :V_ILOSC);
END^

CREATE OR ALTER TRIGGER WYDP_PARTIE_AU FOR WYDP ACTIVE AFTER UPDATE POSITION 10
AS
  DECLARE VARIABLE V_STARA NUMERIC(15,3);
  DECLARE VARIABLE V_NOWA NUMERIC(15,3);
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'STELMAR_PARTIE_HURTEM') IS NOT NULL) THEN
    EXIT;
  V_STARA = COALESCE(OLD.PRZYCHOD, 0) - COALESCE(OLD.ROZCHOD, 0);
  V_NOWA = COALESCE(NEW.PRZYCHOD, 0) - COALESCE(NEW.ROZCHOD, 0);
  IF (NEW.NARZ_PK IS DISTINCT FROM OLD.NARZ_PK
      OR NEW.WYDP_PK_ZAKUP IS DISTINCT FROM OLD.WYDP_PK_ZAKUP) THEN
  BEGIN
    IF (V_STARA <> 0) THEN
      INSERT INTO NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP, ILOSC)
        VALUES (OLD.NARZ_PK, OLD.WYDP_PK_ZAKUP, -:V_STARA);
    IF (V_NOWA <> 0) THEN
      INSERT INTO NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP, ILOSC)
        VALUES (NEW.NARZ_PK, NEW.WYDP_PK_ZAKUP, :V_NOWA);
  END
  ELSE IF (V_NOWA <> V_STARA) THEN
    INSERT INTO NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP, ILOSC)
      VALUES (NEW.NARZ_PK, NEW.WYDP_PK_ZAKUP, :V_NOWA - :V_STARA);
END^

CREATE OR ALTER TRIGGER WYDP_PARTIE_AD FOR WYDP ACTIVE AFTER DELETE POSITION 10
AS
  DECLARE VARIABLE V_ILOSC NUMERIC(15,3);
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'STELMAR_PARTIE_HURTEM') IS NOT NULL) THEN
    EXIT;
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'STELMAR_ZERUJ_DANE') IS NOT NULL) THEN
    DELETE FROM NARZ_PARTIE_STAN WHERE NARZ_PK = OLD.NARZ_PK;
  ELSE
  BEGIN
    V_ILOSC = COALESCE(OLD.PRZYCHOD, 0) - COALESCE(OLD.ROZCHOD, 0);
    IF (V_ILOSC <> 0) THEN
      INSERT INTO NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP, ILOSC)
        VALUES (OLD.NARZ_PK, OLD.WYDP_PK_ZAKUP, -:V_ILOSC);
  END
END^

/*
  The full recalculation: NARZ.STAN_AKT of every card (as PRZELICZ_STANY) and the lot balances,
  from one sorted pass over the lines. The balances are rebuilt folded (one row per lot with stock
  other than 0). Run it in a snapshot transaction: it then removes only the rows its snapshot sees,
  and the changes of documents saved meanwhile stay on top of the rebuilt balances.
*/
CREATE OR ALTER PROCEDURE PRZELICZ_STANY_PARTII
AS
  DECLARE VARIABLE V_NARZ_PK INTEGER;
  DECLARE VARIABLE V_PARTIA INTEGER;
  DECLARE VARIABLE V_ILOSC NUMERIC(18,3);
  DECLARE VARIABLE V_BIEZACY INTEGER;
  DECLARE VARIABLE V_STAN NUMERIC(18,3);
BEGIN
  DELETE FROM NARZ_PARTIE_STAN;
  V_BIEZACY = NULL;
  V_STAN = 0;
  FOR SELECT P.NARZ_PK, P.WYDP_PK_ZAKUP, SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0))
      FROM WYDP P
      GROUP BY P.NARZ_PK, P.WYDP_PK_ZAKUP
      PLAN SORT (P NATURAL)
      INTO :V_NARZ_PK, :V_PARTIA, :V_ILOSC
  DO
  BEGIN
    IF (V_BIEZACY IS DISTINCT FROM V_NARZ_PK) THEN
    BEGIN
      IF (V_BIEZACY IS NOT NULL) THEN
        UPDATE NARZ SET STAN_AKT = :V_STAN
          WHERE NARZ_PK = :V_BIEZACY AND STAN_AKT IS DISTINCT FROM :V_STAN;
      V_BIEZACY = V_NARZ_PK;
      V_STAN = 0;
    END
    V_STAN = V_STAN + V_ILOSC;
    IF (V_ILOSC <> 0) THEN
      INSERT INTO NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP, ILOSC)
        VALUES (:V_NARZ_PK, :V_PARTIA, :V_ILOSC);
  END
  IF (V_BIEZACY IS NOT NULL) THEN
    UPDATE NARZ SET STAN_AKT = :V_STAN
      WHERE NARZ_PK = :V_BIEZACY AND STAN_AKT IS DISTINCT FROM :V_STAN;

  UPDATE NARZ N SET N.STAN_AKT = 0
    WHERE (N.STAN_AKT <> 0 OR N.STAN_AKT IS NULL)
      AND NOT EXISTS (SELECT 1 FROM WYDP P WHERE P.NARZ_PK = N.NARZ_PK);
END^

/*
  The tool picker of a warehouse: its tool records in name order (from OD_NAZWY on when given),
  each with the balance of every lot (WARTOSCIOWA 'T') or of the record as a whole ('N'). Only
  balances above 0, unless ZEROWE is 'T' (issuing below stock allowed: negative balances too, and
  a record with no stock at all as one row with 0). The order comes from the name index and the balances
  from a few index probes per record, so the first rows come at once whatever the number of lines;
  the caller reads as many rows as it shows.
*/
CREATE OR ALTER PROCEDURE PARTIE_MAGAZYNU (MAG_PK INTEGER, WARTOSCIOWA CHAR(1), ZEROWE CHAR(1),
                                            OD_NAZWY VARCHAR(50) CHARACTER SET WIN1250 COLLATE PXW_PLK)
RETURNS (
  NARZ_PK INTEGER,
  WYDP_PK_ZAKUP INTEGER,
  STAN NUMERIC(18,3),
  CENA NUMERIC(18,4),
  NAZWA VARCHAR(50),
  INDEKS VARCHAR(20),
  BARCODE VARCHAR(20),
  OPIS VARCHAR(100),
  JM VARCHAR(10),
  UNIKATOWE CHAR(1),
  SKLADANE CHAR(1))
AS
  DECLARE VARIABLE V_CENA_NARZ NUMERIC(18,4);
  DECLARE VARIABLE V_WIERSZE INTEGER;
BEGIN
  FOR SELECT N.NARZ_PK, N.NAZWA, N.INDEKS, N.BARCODE, N.OPIS, N.JM, N.UNIKATOWE, N.SKLADANE, N.CENA
      FROM NARZ N
      WHERE N.MAG_PK = :MAG_PK AND (:OD_NAZWY IS NULL OR N.NAZWA >= :OD_NAZWY)
      ORDER BY N.NAZWA
      INTO :NARZ_PK, :NAZWA, :INDEKS, :BARCODE, :OPIS, :JM, :UNIKATOWE, :SKLADANE, :V_CENA_NARZ
  DO
  BEGIN
    V_WIERSZE = 0;
    IF (WARTOSCIOWA = 'T') THEN
    BEGIN
      FOR SELECT S.WYDP_PK_ZAKUP, SUM(S.ILOSC)
          FROM NARZ_PARTIE_STAN S
          WHERE S.NARZ_PK = :NARZ_PK
          GROUP BY S.WYDP_PK_ZAKUP
          INTO :WYDP_PK_ZAKUP, :STAN
      DO
        IF (STAN > 0 OR (ZEROWE = 'T' AND STAN <> 0)) THEN
        BEGIN
          CENA = NULL;
          IF (WYDP_PK_ZAKUP IS NOT NULL) THEN
            SELECT L.CENA_ZAKUPU FROM WYDP L WHERE L.WYDP_PK = :WYDP_PK_ZAKUP INTO :CENA;
          IF (CENA IS NULL) THEN
            CENA = V_CENA_NARZ;
          V_WIERSZE = V_WIERSZE + 1;
          SUSPEND;
        END
    END
    ELSE
    BEGIN
      SELECT COALESCE(SUM(S.ILOSC), 0) FROM NARZ_PARTIE_STAN S WHERE S.NARZ_PK = :NARZ_PK INTO :STAN;
      WYDP_PK_ZAKUP = NULL;
      CENA = V_CENA_NARZ;
      IF (STAN > 0 OR (ZEROWE = 'T' AND STAN <> 0)) THEN
      BEGIN
        V_WIERSZE = 1;
        SUSPEND;
      END
    END
    IF (V_WIERSZE = 0 AND ZEROWE = 'T') THEN
    BEGIN
      WYDP_PK_ZAKUP = NULL;
      STAN = 0;
      CENA = V_CENA_NARZ;
      SUSPEND;
    END
  END
END^

/* The lots of one tool record with their balances (above 0; ZEROWE 'T': every balance other than
   0), the price of the lot's receipt line and the date of the lot's latest document (issues take
   the oldest lots first). */
CREATE OR ALTER PROCEDURE PARTIE_NARZ (NARZ_PK INTEGER, ZEROWE CHAR(1))
RETURNS (
  WYDP_PK_ZAKUP INTEGER,
  STAN NUMERIC(18,3),
  CENA NUMERIC(18,4),
  DATA_OSTATNIA DATE)
AS
BEGIN
  FOR SELECT S.WYDP_PK_ZAKUP, SUM(S.ILOSC)
      FROM NARZ_PARTIE_STAN S
      WHERE S.NARZ_PK = :NARZ_PK
      GROUP BY S.WYDP_PK_ZAKUP
      INTO :WYDP_PK_ZAKUP, :STAN
  DO
    IF (STAN > 0 OR (ZEROWE = 'T' AND STAN <> 0)) THEN
    BEGIN
      CENA = NULL;
      DATA_OSTATNIA = NULL;
      IF (WYDP_PK_ZAKUP IS NOT NULL) THEN
      BEGIN
        SELECT L.CENA_ZAKUPU FROM WYDP L WHERE L.WYDP_PK = :WYDP_PK_ZAKUP INTO :CENA;
        SELECT MAX(D.DATA) FROM WYDP P JOIN WYD D ON D.WYD_PK = P.WYD_PK
          WHERE P.WYDP_PK_ZAKUP = :WYDP_PK_ZAKUP AND P.NARZ_PK = :NARZ_PK
          INTO :DATA_OSTATNIA;
      END
      ELSE
        SELECT MAX(D.DATA) FROM WYDP P JOIN WYD D ON D.WYD_PK = P.WYD_PK
          WHERE P.NARZ_PK = :NARZ_PK AND P.WYDP_PK_ZAKUP IS NULL
          INTO :DATA_OSTATNIA;
      IF (CENA IS NULL) THEN
        SELECT N.CENA FROM NARZ N WHERE N.NARZ_PK = :NARZ_PK INTO :CENA;
      SUSPEND;
    END
END^

SET TERM ; ^

/* The balances of the lines already there (a database created empty has none). */
INSERT INTO NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP, ILOSC)
  SELECT P.NARZ_PK, P.WYDP_PK_ZAKUP, SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0))
    FROM WYDP P
    GROUP BY P.NARZ_PK, P.WYDP_PK_ZAKUP
    HAVING SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)) <> 0;

