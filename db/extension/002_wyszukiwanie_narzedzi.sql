/*
  Stelmar's own schema extension, version 2: the tool pickers answer from indexes, and the next
  number and the latest date of a series come from descending indexes.

  The tool picker of the document screen lists a warehouse's tool records in name order with the
  balance of every lot. PARTIE_MAGAZYNU walks the whole warehouse from its first name; a scanned
  code or a typed name not among the rows already read made the screen read every row of it
  (120 000 lots, seconds). Here:
  - PARTIE_MAGAZYNU_OD hands the same rows out from a place in the order (name, tool record) on,
    or the rows before that place in descending order, walking an index of (warehouse, name, tool
    record): a window of the list opens at once wherever it is.
  - PARTIE_NARZ_KODU gives the rows of the tool records of a warehouse with a barcode, or whose
    index begins with a text, through the barcode and index indexes: which row a scanned code is,
    without reading the list.
  - STANY_NARZ is the balance rows of one tool record both use, as PARTIE_MAGAZYNU lists them.
  Every row carries KLUCZ, NARZ_PK * 2^32 + the lot (0 without a lot): one value naming the row.

  Also: the balances indexed by lot (the stock of a lot), descending indexes for the next number
  of a series and the latest date of a kind, and the recalculation merging the cards as well.
*/

SET AUTODDL ON;

CREATE ASCENDING INDEX NARZ_IDX_MAG_NAZWA ON NARZ (MAG_PK, NAZWA, NARZ_PK);
CREATE DESCENDING INDEX NARZ_IDX_MAG_NAZWA_DESC ON NARZ (MAG_PK, NAZWA, NARZ_PK);

/* The balance of a lot whatever its tool record (the stock of a lot in a warehouse). */
CREATE INDEX NARZ_PARTIE_STAN_IDX2 ON NARZ_PARTIE_STAN (WYDP_PK_ZAKUP);

/* The assembled tools of a warehouse, in name order, without walking its other cards. */
CREATE ASCENDING INDEX NARZ_IDX_MAG_SKLADANE ON NARZ (MAG_PK, SKLADANE, NAZWA);

/* MAX(DOKUMENT) of a series and MAX(DATA) of a kind read one index entry (Firebird uses only a
   descending index for MAX). */
CREATE DESCENDING INDEX WYD_IDX_NR_DESC ON WYD (MAG_PK, RODZAJ, ROK, DOKUMENT);
CREATE DESCENDING INDEX WYD_IDX_DATA_DESC ON WYD (MAG_PK, RODZAJ, DATA);

SET TERM ^ ;

/* The balance rows of one tool record: every lot (WARTOSCIOWA 'T') or the record as a whole ('N'),
   above 0 unless ZEROWE is 'T' (then every balance other than 0, and one row with 0 when there is
   none); CENA is the price of the lot's receipt line, else the record's. */
CREATE OR ALTER PROCEDURE STANY_NARZ (NARZ_PK INTEGER, WARTOSCIOWA CHAR(1), ZEROWE CHAR(1),
                                     CENA_NARZ NUMERIC(18,4))
RETURNS (
  WYDP_PK_ZAKUP INTEGER,
  STAN NUMERIC(18,3),
  CENA NUMERIC(18,4))
AS
  DECLARE VARIABLE V_WIERSZE INTEGER;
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
          CENA = CENA_NARZ;
        V_WIERSZE = V_WIERSZE + 1;
        SUSPEND;
      END
  END
  ELSE
  BEGIN
    SELECT COALESCE(SUM(S.ILOSC), 0) FROM NARZ_PARTIE_STAN S WHERE S.NARZ_PK = :NARZ_PK INTO :STAN;
    WYDP_PK_ZAKUP = NULL;
    CENA = CENA_NARZ;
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
    CENA = CENA_NARZ;
    SUSPEND;
  END
END^

/* The tool picker of a warehouse in the order (name, tool record): with OD_NAZWY NULL from the
   start; else from the record OD_NARZ_PK of that name on (OD_NARZ_PK NULL: from the first record
   of a name at or after OD_NAZWY). WSTECZ 'T': the rows before that place, the nearest first. */
CREATE OR ALTER PROCEDURE PARTIE_MAGAZYNU_OD (MAG_PK INTEGER, WARTOSCIOWA CHAR(1), ZEROWE CHAR(1),
                                              OD_NAZWY VARCHAR(200) CHARACTER SET WIN1250 COLLATE PXW_PLK,
                                              OD_NARZ_PK INTEGER, WSTECZ CHAR(1))
RETURNS (
  KLUCZ BIGINT,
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
  DECLARE VARIABLE V_OD_PK INTEGER;
BEGIN
  V_OD_PK = COALESCE(OD_NARZ_PK, -2147483647);
  IF (OD_NAZWY IS NULL) THEN
    FOR SELECT N.NARZ_PK, N.NAZWA, N.INDEKS, N.BARCODE, N.OPIS, N.JM, N.UNIKATOWE, N.SKLADANE, N.CENA
        FROM NARZ N
        WHERE N.MAG_PK = :MAG_PK
        PLAN (N ORDER NARZ_IDX_MAG_NAZWA)
        ORDER BY N.MAG_PK, N.NAZWA, N.NARZ_PK
        INTO :NARZ_PK, :NAZWA, :INDEKS, :BARCODE, :OPIS, :JM, :UNIKATOWE, :SKLADANE, :V_CENA_NARZ
    DO
      FOR SELECT S.WYDP_PK_ZAKUP, S.STAN, S.CENA FROM STANY_NARZ(:NARZ_PK, :WARTOSCIOWA, :ZEROWE, :V_CENA_NARZ) S
          INTO :WYDP_PK_ZAKUP, :STAN, :CENA
      DO
      BEGIN
        KLUCZ = CAST(NARZ_PK AS BIGINT) * 4294967296 + COALESCE(WYDP_PK_ZAKUP, 0);
        SUSPEND;
      END
  ELSE IF (WSTECZ = 'T') THEN
    FOR SELECT N.NARZ_PK, N.NAZWA, N.INDEKS, N.BARCODE, N.OPIS, N.JM, N.UNIKATOWE, N.SKLADANE, N.CENA
        FROM NARZ N
        WHERE N.MAG_PK = :MAG_PK AND N.NAZWA <= :OD_NAZWY
          AND (N.NAZWA < :OD_NAZWY OR N.NARZ_PK < :V_OD_PK)
        PLAN (N ORDER NARZ_IDX_MAG_NAZWA_DESC)
        ORDER BY N.MAG_PK DESC, N.NAZWA DESC, N.NARZ_PK DESC
        INTO :NARZ_PK, :NAZWA, :INDEKS, :BARCODE, :OPIS, :JM, :UNIKATOWE, :SKLADANE, :V_CENA_NARZ
    DO
      FOR SELECT S.WYDP_PK_ZAKUP, S.STAN, S.CENA FROM STANY_NARZ(:NARZ_PK, :WARTOSCIOWA, :ZEROWE, :V_CENA_NARZ) S
          INTO :WYDP_PK_ZAKUP, :STAN, :CENA
      DO
      BEGIN
        KLUCZ = CAST(NARZ_PK AS BIGINT) * 4294967296 + COALESCE(WYDP_PK_ZAKUP, 0);
        SUSPEND;
      END
  ELSE
    FOR SELECT N.NARZ_PK, N.NAZWA, N.INDEKS, N.BARCODE, N.OPIS, N.JM, N.UNIKATOWE, N.SKLADANE, N.CENA
        FROM NARZ N
        WHERE N.MAG_PK = :MAG_PK AND N.NAZWA >= :OD_NAZWY
          AND (N.NAZWA > :OD_NAZWY OR N.NARZ_PK >= :V_OD_PK)
        PLAN (N ORDER NARZ_IDX_MAG_NAZWA)
        ORDER BY N.MAG_PK, N.NAZWA, N.NARZ_PK
        INTO :NARZ_PK, :NAZWA, :INDEKS, :BARCODE, :OPIS, :JM, :UNIKATOWE, :SKLADANE, :V_CENA_NARZ
    DO
      FOR SELECT S.WYDP_PK_ZAKUP, S.STAN, S.CENA FROM STANY_NARZ(:NARZ_PK, :WARTOSCIOWA, :ZEROWE, :V_CENA_NARZ) S
          INTO :WYDP_PK_ZAKUP, :STAN, :CENA
      DO
      BEGIN
        KLUCZ = CAST(NARZ_PK AS BIGINT) * 4294967296 + COALESCE(WYDP_PK_ZAKUP, 0);
        SUSPEND;
      END
END^

/* The picker rows of the warehouse's tool records with the barcode KOD (index NARZ_IDX_BARCODE),
   or, with KOD NULL, of those whose index begins with INDEKS (index NARZ_IDX_INDEKS, in index
   order: the first row comes at once however many records match); the record of the barcode in
   the order (name, tool record). */
CREATE OR ALTER PROCEDURE PARTIE_NARZ_KODU (MAG_PK INTEGER, WARTOSCIOWA CHAR(1), ZEROWE CHAR(1),
                                            KOD VARCHAR(200), INDEKS_OD VARCHAR(200))
RETURNS (
  KLUCZ BIGINT,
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
BEGIN
  IF (KOD IS NOT NULL) THEN
    FOR SELECT N.NARZ_PK, N.NAZWA, N.INDEKS, N.BARCODE, N.OPIS, N.JM, N.UNIKATOWE, N.SKLADANE, N.CENA
        FROM NARZ N
        WHERE N.BARCODE = :KOD AND N.MAG_PK + 0 = :MAG_PK
        PLAN SORT (N INDEX (NARZ_IDX_BARCODE))
        ORDER BY N.NAZWA, N.NARZ_PK
        INTO :NARZ_PK, :NAZWA, :INDEKS, :BARCODE, :OPIS, :JM, :UNIKATOWE, :SKLADANE, :V_CENA_NARZ
    DO
      FOR SELECT S.WYDP_PK_ZAKUP, S.STAN, S.CENA FROM STANY_NARZ(:NARZ_PK, :WARTOSCIOWA, :ZEROWE, :V_CENA_NARZ) S
          INTO :WYDP_PK_ZAKUP, :STAN, :CENA
      DO
      BEGIN
        KLUCZ = CAST(NARZ_PK AS BIGINT) * 4294967296 + COALESCE(WYDP_PK_ZAKUP, 0);
        SUSPEND;
      END
  ELSE IF (INDEKS_OD IS NOT NULL) THEN
    FOR SELECT N.NARZ_PK, N.NAZWA, N.INDEKS, N.BARCODE, N.OPIS, N.JM, N.UNIKATOWE, N.SKLADANE, N.CENA
        FROM NARZ N
        WHERE N.INDEKS STARTING WITH :INDEKS_OD AND N.MAG_PK + 0 = :MAG_PK
        PLAN (N ORDER NARZ_IDX_INDEKS)
        ORDER BY N.INDEKS
        INTO :NARZ_PK, :NAZWA, :INDEKS, :BARCODE, :OPIS, :JM, :UNIKATOWE, :SKLADANE, :V_CENA_NARZ
    DO
      FOR SELECT S.WYDP_PK_ZAKUP, S.STAN, S.CENA FROM STANY_NARZ(:NARZ_PK, :WARTOSCIOWA, :ZEROWE, :V_CENA_NARZ) S
          INTO :WYDP_PK_ZAKUP, :STAN, :CENA
      DO
      BEGIN
        KLUCZ = CAST(NARZ_PK AS BIGINT) * 4294967296 + COALESCE(WYDP_PK_ZAKUP, 0);
        SUSPEND;
      END
END^

/*
  The full recalculation, as in step 1, with the cards merged too: a third cursor reads the cards
  in key order beside the grouped lines, so a card is written only when its stock differs, and a
  card without lines is set to 0 in the same pass. Step 1 looked every card up by key to compare
  (100 000 look-ups) and then scanned the cards again for those without lines, probing the lines'
  index for each.
*/
CREATE OR ALTER PROCEDURE PRZELICZ_STANY_PARTII
AS
  DECLARE VARIABLE V_NARZ_PK INTEGER;
  DECLARE VARIABLE V_PARTIA INTEGER;
  DECLARE VARIABLE V_ILOSC NUMERIC(18,3);
  DECLARE VARIABLE V_JEST_LINIA SMALLINT;
  DECLARE VARIABLE S_NARZ_PK INTEGER;
  DECLARE VARIABLE S_PARTIA INTEGER;
  DECLARE VARIABLE S_ILOSC NUMERIC(18,3);
  DECLARE VARIABLE S_WIERSZE INTEGER;
  DECLARE VARIABLE V_JEST_STAN SMALLINT;
  DECLARE VARIABLE V_BIEZACY INTEGER;
  DECLARE VARIABLE V_STAN NUMERIC(18,3);
  DECLARE VARIABLE V_ROZNICA INTEGER;
  DECLARE VARIABLE K_NARZ_PK INTEGER;
  DECLARE VARIABLE K_STAN NUMERIC(18,3);
  DECLARE VARIABLE V_JEST_KARTA SMALLINT;
  DECLARE C_LINIE CURSOR FOR (
    SELECT P.NARZ_PK, COALESCE(P.WYDP_PK_ZAKUP, -1) AS PARTIA,
           SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)) AS ILOSC
      FROM WYDP P
      GROUP BY P.NARZ_PK, COALESCE(P.WYDP_PK_ZAKUP, -1)
      PLAN SORT (P NATURAL));
  DECLARE C_STANY CURSOR FOR (
    SELECT S.NARZ_PK, COALESCE(S.WYDP_PK_ZAKUP, -1) AS PARTIA, SUM(S.ILOSC) AS ILOSC, COUNT(*) AS WIERSZE
      FROM NARZ_PARTIE_STAN S
      GROUP BY S.NARZ_PK, COALESCE(S.WYDP_PK_ZAKUP, -1)
      PLAN SORT (S NATURAL));
  DECLARE C_KARTY CURSOR FOR (
    SELECT N.NARZ_PK, N.STAN_AKT FROM NARZ N
      PLAN SORT (N NATURAL)
      ORDER BY N.NARZ_PK);
BEGIN
  V_BIEZACY = NULL;
  V_STAN = 0;
  OPEN C_LINIE;
  OPEN C_STANY;
  OPEN C_KARTY;
  FETCH C_LINIE INTO :V_NARZ_PK, :V_PARTIA, :V_ILOSC;
  V_JEST_LINIA = ROW_COUNT;
  FETCH C_STANY INTO :S_NARZ_PK, :S_PARTIA, :S_ILOSC, :S_WIERSZE;
  V_JEST_STAN = ROW_COUNT;
  FETCH C_KARTY INTO :K_NARZ_PK, :K_STAN;
  V_JEST_KARTA = ROW_COUNT;
  WHILE (V_JEST_LINIA = 1 OR V_JEST_STAN = 1) DO
  BEGIN
    /* -1: a lot with lines only, 1: balances without lines, 0: both */
    IF (V_JEST_STAN = 0) THEN
      V_ROZNICA = -1;
    ELSE IF (V_JEST_LINIA = 0) THEN
      V_ROZNICA = 1;
    ELSE IF (V_NARZ_PK < S_NARZ_PK OR (V_NARZ_PK = S_NARZ_PK AND V_PARTIA < S_PARTIA)) THEN
      V_ROZNICA = -1;
    ELSE IF (V_NARZ_PK > S_NARZ_PK OR (V_NARZ_PK = S_NARZ_PK AND V_PARTIA > S_PARTIA)) THEN
      V_ROZNICA = 1;
    ELSE
      V_ROZNICA = 0;

    IF (V_ROZNICA >= 0 AND NOT (V_ROZNICA = 0 AND S_WIERSZE = 1 AND S_ILOSC = V_ILOSC)) THEN
    BEGIN
      IF (S_PARTIA = -1) THEN
        DELETE FROM NARZ_PARTIE_STAN WHERE NARZ_PK = :S_NARZ_PK AND WYDP_PK_ZAKUP IS NULL;
      ELSE
        DELETE FROM NARZ_PARTIE_STAN WHERE NARZ_PK = :S_NARZ_PK AND WYDP_PK_ZAKUP = :S_PARTIA;
    END
    IF (V_ROZNICA <= 0 AND V_ILOSC <> 0
        AND NOT (V_ROZNICA = 0 AND S_WIERSZE = 1 AND S_ILOSC = V_ILOSC)) THEN
      INSERT INTO NARZ_PARTIE_STAN (NARZ_PK, WYDP_PK_ZAKUP, ILOSC)
        VALUES (:V_NARZ_PK, NULLIF(:V_PARTIA, -1), :V_ILOSC);

    IF (V_ROZNICA <= 0) THEN
    BEGIN
      /* the card's stock, settled when its last lot has passed */
      IF (V_BIEZACY IS DISTINCT FROM V_NARZ_PK) THEN
      BEGIN
        IF (V_BIEZACY IS NOT NULL) THEN
        BEGIN
          /* the cards before it have no lines: 0 */
          WHILE (V_JEST_KARTA = 1 AND K_NARZ_PK < V_BIEZACY) DO
          BEGIN
            IF (K_STAN IS DISTINCT FROM 0) THEN
              UPDATE NARZ SET STAN_AKT = 0 WHERE NARZ_PK = :K_NARZ_PK;
            FETCH C_KARTY INTO :K_NARZ_PK, :K_STAN;
            V_JEST_KARTA = ROW_COUNT;
          END
          IF (V_JEST_KARTA = 1 AND K_NARZ_PK = V_BIEZACY) THEN
          BEGIN
            IF (K_STAN IS DISTINCT FROM V_STAN) THEN
              UPDATE NARZ SET STAN_AKT = :V_STAN WHERE NARZ_PK = :V_BIEZACY;
            FETCH C_KARTY INTO :K_NARZ_PK, :K_STAN;
            V_JEST_KARTA = ROW_COUNT;
          END
        END
        V_BIEZACY = V_NARZ_PK;
        V_STAN = 0;
      END
      V_STAN = V_STAN + V_ILOSC;
      FETCH C_LINIE INTO :V_NARZ_PK, :V_PARTIA, :V_ILOSC;
      V_JEST_LINIA = ROW_COUNT;
    END
    IF (V_ROZNICA >= 0) THEN
    BEGIN
      FETCH C_STANY INTO :S_NARZ_PK, :S_PARTIA, :S_ILOSC, :S_WIERSZE;
      V_JEST_STAN = ROW_COUNT;
    END
  END
  /* the last card with lines, then the cards after it (no lines: 0) */
  IF (V_BIEZACY IS NOT NULL) THEN
  BEGIN
    /* the cards before it have no lines: 0 */
          WHILE (V_JEST_KARTA = 1 AND K_NARZ_PK < V_BIEZACY) DO
          BEGIN
            IF (K_STAN IS DISTINCT FROM 0) THEN
              UPDATE NARZ SET STAN_AKT = 0 WHERE NARZ_PK = :K_NARZ_PK;
            FETCH C_KARTY INTO :K_NARZ_PK, :K_STAN;
            V_JEST_KARTA = ROW_COUNT;
          END
          IF (V_JEST_KARTA = 1 AND K_NARZ_PK = V_BIEZACY) THEN
          BEGIN
            IF (K_STAN IS DISTINCT FROM V_STAN) THEN
              UPDATE NARZ SET STAN_AKT = :V_STAN WHERE NARZ_PK = :V_BIEZACY;
            FETCH C_KARTY INTO :K_NARZ_PK, :K_STAN;
            V_JEST_KARTA = ROW_COUNT;
          END
  END
  WHILE (V_JEST_KARTA = 1) DO
  BEGIN
    IF (K_STAN IS DISTINCT FROM 0) THEN
      UPDATE NARZ SET STAN_AKT = 0 WHERE NARZ_PK = :K_NARZ_PK;
    FETCH C_KARTY INTO :K_NARZ_PK, :K_STAN;
    V_JEST_KARTA = ROW_COUNT;
  END
  CLOSE C_LINIE;
  CLOSE C_STANY;
  CLOSE C_KARTY;
END^

SET TERM ; ^
