/*
  Stelmar's own schema extension, step 7: invoices.

  - Every invoice line keeps the VAT rate it was stored with: percent, name, code and exempt flag
    (FA_PO.VAT_STAWKA, VAT_NAZWA, VAT_KOD, VAT_ZWOLNIONA). The totals and every reprint are
    computed from them, so changing a rate in the rates table (22 to 23) leaves issued invoices
    as they were. Lines stored before this step take the rate their STAWKI_VAT_PK (a rental line:
    its price list) names now, the best that is known of them.
  - A correction line names the line of the sales invoice it corrects (FA_PO.KOREKTA_PO_PK): the
    line as it stands is the last correction line of it, and a corrected line cannot be deleted.
  - The next number of a series is the first entry of a descending index; corrections of an
    invoice, the invoice of a document and the invoice line of a document line are found by index.
*/

SET AUTODDL ON;

ALTER TABLE FA_PO ADD VAT_STAWKA NUMERIC(18,4);
ALTER TABLE FA_PO ADD VAT_NAZWA VARCHAR(20) CHARACTER SET WIN1250 COLLATE PXW_PLK;
ALTER TABLE FA_PO ADD VAT_KOD CHAR(1) CHARACTER SET WIN1250;
ALTER TABLE FA_PO ADD VAT_ZWOLNIONA CHAR(1) CHARACTER SET WIN1250;
ALTER TABLE FA_PO ADD KOREKTA_PO_PK INTEGER;

ALTER TABLE FA_PO ADD CONSTRAINT FK_FA_PO_KOREKTA FOREIGN KEY (KOREKTA_PO_PK) REFERENCES FA_PO (PO_PK);

CREATE DESCENDING INDEX FA_FA_IDX_NR_DESC ON FA_FA (MAG_PK, FA_TYPDOK_PK, ROK, NR);
CREATE INDEX FA_FA_IDX_KOREKTA ON FA_FA (KOREKTA_PK);
CREATE INDEX FA_FA_IDX_WYD ON FA_FA (WYD_PK);
CREATE INDEX FA_PO_IDX_WYDP ON FA_PO (WYDP_PK);

COMMIT WORK;

UPDATE FA_PO P SET
  VAT_STAWKA = (SELECT S.STAWKA FROM STAWKI_VAT S WHERE S.STAWKI_VAT_PK = P.STAWKI_VAT_PK),
  VAT_NAZWA = (SELECT S.NAZWA FROM STAWKI_VAT S WHERE S.STAWKI_VAT_PK = P.STAWKI_VAT_PK),
  VAT_KOD = (SELECT S.KOD_STAWKI FROM STAWKI_VAT S WHERE S.STAWKI_VAT_PK = P.STAWKI_VAT_PK),
  VAT_ZWOLNIONA = (SELECT S.ZWOLNIONA FROM STAWKI_VAT S WHERE S.STAWKI_VAT_PK = P.STAWKI_VAT_PK)
WHERE P.NAJEM_CENY_PK IS NULL;

UPDATE FA_PO P SET
  VAT_STAWKA = (SELECT C.STAWKA_VAT FROM NAJEM_CENY C WHERE C.NAJEM_CENY_PK = P.NAJEM_CENY_PK),
  VAT_KOD = (SELECT C.KOD_STAWKI FROM NAJEM_CENY C WHERE C.NAJEM_CENY_PK = P.NAJEM_CENY_PK),
  VAT_NAZWA = (SELECT S.NAZWA FROM NAJEM_CENY C JOIN STAWKI_VAT S ON S.STAWKI_VAT_PK = C.STAWKA_VAT_PK
               WHERE C.NAJEM_CENY_PK = P.NAJEM_CENY_PK),
  VAT_ZWOLNIONA = (SELECT S.ZWOLNIONA FROM NAJEM_CENY C JOIN STAWKI_VAT S ON S.STAWKI_VAT_PK = C.STAWKA_VAT_PK
                   WHERE C.NAJEM_CENY_PK = P.NAJEM_CENY_PK)
WHERE P.NAJEM_CENY_PK IS NOT NULL;

COMMIT WORK;
