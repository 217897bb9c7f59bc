/*
  Stelmar's own schema extension, step "raporty": what the reports need.

  - WYD_IDX_DATA_MALEJACO: the latest document date of the crib in one index probe. The stock
    report reads the kept lot balances instead of summing every line when its day is not before
    that date (every line then counts).
  - WYPOZYCZENIA_DO_ZWROTU: the loans still out with their return deadline, in one sorted pass over
    the issue, return and rental lines (the return deadline and overdue reports).

  Every statement can run again: a step interrupted half-way is taken up from its beginning.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'WYD_IDX_DATA_MALEJACO')) THEN
    EXECUTE STATEMENT 'CREATE DESCENDING INDEX WYD_IDX_DATA_MALEJACO ON WYD (DATA)';
END^

/* Loans still out and their deadlines. Returns settle a party's oldest loans first, so what is
   still out belongs to the latest issue and rental lines: a group's lines come sorted with the
   returns first, then the issues and rentals oldest first, and an issue line is (partly) still out
   when the issues up to and including it exceed all that was returned. The deadline is the
   earliest WYD.TERMIN among the lines still out that differs from its document's date (a deadline
   equal to the date means none); a group without one is not given.
   PO_NARZEDZIU 'N': per party (KONT_PK) and tool (NARZPRZ_PK, every warehouse), over documents
   with a party and a place of use (the return deadlines). 'T': per tool record (KONT_PK NULL),
   unique tools only (the overdue unique tools). STAN is the quantity out, DATA the latest document
   date of the group, MIEJSCE_PK and DATA_WYDANIA the place and the date of the line that gives the
   deadline. */
CREATE OR ALTER PROCEDURE WYPOZYCZENIA_DO_ZWROTU (PO_NARZEDZIU CHAR(1))
RETURNS (
  KONT_PK INTEGER,
  NARZ_PK INTEGER,
  STAN NUMERIC(18,3),
  TERMIN DATE,
  DATA DATE,
  MIEJSCE_PK INTEGER,
  DATA_WYDANIA DATE)
AS
  DECLARE K INTEGER;
  DECLARE N INTEGER;
  DECLARE WYDANIE SMALLINT;
  DECLARE D DATE;
  DECLARE PK INTEGER;
  DECLARE ROZCHOD NUMERIC(18,3);
  DECLARE PRZYCHOD NUMERIC(18,3);
  DECLARE T DATE;
  DECLARE M INTEGER;
  DECLARE GRUPA_K INTEGER;
  DECLARE GRUPA_N INTEGER;
  DECLARE ZWROCONO NUMERIC(18,3);
  DECLARE WYDANO NUMERIC(18,3);
  DECLARE POCZATEK SMALLINT = 1;
  DECLARE C_OSOBY CURSOR FOR (
    SELECT W.KONT_PK, N.NARZPRZ_PK AS NARZ, IIF(P.ROZCHOD > 0, 1, 0) AS WYDANIE, W.DATA, P.WYDP_PK, P.ROZCHOD, P.PRZYCHOD, W.TERMIN,
           W.MIEJSCE_PK
    FROM WYD W
    JOIN KONT KO ON KO.KONT_PK = W.KONT_PK
    JOIN MIEJSCE MI ON MI.MIEJSCE_PK = W.MIEJSCE_PK
    JOIN WYDP P ON P.WYD_PK = W.WYD_PK
    JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK
    WHERE W.RODZAJ IN ('W', 'Z', 'Y')
    ORDER BY 1, 2, 3, 4, 5);
  DECLARE C_NARZEDZIA CURSOR FOR (
    SELECT CAST(NULL AS INTEGER) AS KONT_PK, P.NARZ_PK AS NARZ, IIF(P.ROZCHOD > 0, 1, 0) AS WYDANIE, W.DATA, P.WYDP_PK, P.ROZCHOD, P.PRZYCHOD,
           W.TERMIN, W.MIEJSCE_PK
    FROM WYD W
    JOIN WYDP P ON P.WYD_PK = W.WYD_PK
    JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK
    WHERE W.RODZAJ IN ('W', 'Z', 'Y') AND N.UNIKATOWE = 'T'
    ORDER BY 2, 3, 4, 5);
BEGIN
  IF (PO_NARZEDZIU = 'T') THEN OPEN C_NARZEDZIA; ELSE OPEN C_OSOBY;
  WHILE (1 = 1) DO
  BEGIN
    IF (PO_NARZEDZIU = 'T') THEN
      FETCH C_NARZEDZIA INTO :K, :N, :WYDANIE, :D, :PK, :ROZCHOD, :PRZYCHOD, :T, :M;
    ELSE
      FETCH C_OSOBY INTO :K, :N, :WYDANIE, :D, :PK, :ROZCHOD, :PRZYCHOD, :T, :M;
    IF (ROW_COUNT = 0) THEN LEAVE;
    IF (POCZATEK = 1 OR K IS DISTINCT FROM GRUPA_K OR N IS DISTINCT FROM GRUPA_N) THEN
    BEGIN
      IF (POCZATEK = 0 AND WYDANO - ZWROCONO > 0 AND TERMIN IS NOT NULL) THEN
      BEGIN
        KONT_PK = GRUPA_K;
        NARZ_PK = GRUPA_N;
        STAN = WYDANO - ZWROCONO;
        SUSPEND;
      END
      POCZATEK = 0;
      GRUPA_K = K;
      GRUPA_N = N;
      ZWROCONO = 0;
      WYDANO = 0;
      TERMIN = NULL;
      DATA = NULL;
      MIEJSCE_PK = NULL;
      DATA_WYDANIA = NULL;
    END
    ZWROCONO = ZWROCONO + COALESCE(PRZYCHOD, 0);
    IF (ROZCHOD > 0) THEN
    BEGIN
      WYDANO = WYDANO + ROZCHOD;
      IF (WYDANO > ZWROCONO AND T IS NOT NULL AND T <> D AND (TERMIN IS NULL OR T < TERMIN)) THEN
      BEGIN
        TERMIN = T;
        MIEJSCE_PK = M;
        DATA_WYDANIA = D;
      END
    END
    IF (DATA IS NULL OR D > DATA) THEN DATA = D;
  END
  IF (POCZATEK = 0 AND WYDANO - ZWROCONO > 0 AND TERMIN IS NOT NULL) THEN
  BEGIN
    KONT_PK = GRUPA_K;
    NARZ_PK = GRUPA_N;
    STAN = WYDANO - ZWROCONO;
    SUSPEND;
  END
  IF (PO_NARZEDZIU = 'T') THEN CLOSE C_NARZEDZIA; ELSE CLOSE C_OSOBY;
END^

SET TERM ; ^

COMMIT WORK;
