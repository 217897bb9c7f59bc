-- The query of the comma (Cipherlab) collector export of warehouse 1, for isql-fb beside
-- `stelmar-admin kolektor-eksport CRIB 1 FILE --model Cipherlab8000` (see bench/README.md).
SELECT N.NAZWA, N.OPIS, N.BARCODE, N.INDEKS, N.STAN_AKT, N.CENA FROM NARZ N
WHERE N.MAG_PK = 1 AND N.ZLIKWIDOWANE IS DISTINCT FROM 'T' AND N.BARCODE <> '' AND N.BARCODE <> '0'
ORDER BY N.MAG_PK, N.NAZWA, N.NARZ_PK;
