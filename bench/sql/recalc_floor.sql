-- The floor of the stock recalculation with the lot balances (PRZELICZ_STANY_PARTII): the lines
-- grouped per (tool record, lot) in one sorted natural scan, the balances grouped the same way,
-- and the cards read in key order; nothing written.
SELECT COUNT(*), SUM(S) FROM (SELECT P.NARZ_PK, P.WYDP_PK_ZAKUP, SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)) S
  FROM WYDP P GROUP BY 1, 2 PLAN SORT (P NATURAL));
SELECT COUNT(*), SUM(S) FROM (SELECT B.NARZ_PK, B.WYDP_PK_ZAKUP, SUM(B.ILOSC) S
  FROM NARZ_PARTIE_STAN B GROUP BY 1, 2 PLAN SORT (B NATURAL));
SELECT COUNT(*), SUM(N.STAN_AKT) FROM NARZ N;
COMMIT;
