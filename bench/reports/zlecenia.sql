/* Work orders for the benchmark of the order reports, run on a copy of a generated crib: 500
   orders ("Z/1" ... "Z/500", every third finished, ordered by persons 1 to 500), every
   liquidation (L) and consumption issue (V) of the crib charged to one of them in turn, and three
   plan rows per order. */
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 500) DO
  BEGIN
    INSERT INTO ZLECENIE (ZLECENIE_PK, ZLECENIE, NAZWA, STATUS, FIRMY_ID, ZAMAWIAL_PK, DATA_ROZP)
    VALUES (NEXT VALUE FOR GEN_ZLECENIE_PK, 'Z/' || :I, 'ZLECENIE ' || :I, IIF(MOD(:I, 3) = 0, 'Z', 'A'), 1,
            :I, DATE '2024-01-01');
    I = I + 1;
  END
END^
SET TERM ; ^
UPDATE WYD SET ZLECENIE_PK = (SELECT MIN(ZLECENIE_PK) FROM ZLECENIE) + MOD(WYD_PK, 500)
WHERE RODZAJ IN ('L', 'V');
INSERT INTO ZLECENIE_PLAN (ZLECENIE_PLAN, ZLECENIE_PK, NARZ_PK, ILOSC)
SELECT NEXT VALUE FOR GEN_ZLECENIE_PLAN_PK, Z.ZLECENIE_PK, N.NARZ_PK, 2
FROM ZLECENIE Z JOIN NARZ N ON N.NARZ_PK IN (Z.ZLECENIE_PK * 7, Z.ZLECENIE_PK * 7 + 1, Z.ZLECENIE_PK * 7 + 2);
COMMIT;
