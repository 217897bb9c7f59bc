/* The plain grouped pass over the loans (per party and tool: the balance, the latest deadline
   and the latest document date, kept when they differ), the yardstick of the return deadline
   rule's procedure WYPOZYCZENIA_DO_ZWROTU. Fetches every row into /dev/null. */
SET PLAN ON;
OUTPUT /dev/null;
SELECT W.KONT_PK, N.NARZPRZ_PK, SUM(P.ROZCHOD - P.PRZYCHOD), MAX(W.TERMIN), MAX(W.DATA)
FROM WYD W JOIN KONT K ON K.KONT_PK = W.KONT_PK JOIN MIEJSCE M ON M.MIEJSCE_PK = W.MIEJSCE_PK
JOIN WYDP P ON P.WYD_PK = W.WYD_PK JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK
WHERE W.RODZAJ IN ('W', 'Z', 'Y')
GROUP BY W.KONT_PK, N.NARZPRZ_PK
HAVING SUM(P.ROZCHOD - P.PRZYCHOD) <> 0 AND MAX(W.DATA) <> MAX(W.TERMIN);
OUTPUT;
