/*
  Stelmar database, schema version 96: domains.

  The database is created beforehand with DEFAULT CHARACTER SET WIN1250 COLLATION PXW_PLK,
  so every text column below is WIN1250; the collation is still written out on the text
  domains so that a domain copied into another database keeps the Polish sort order.
*/

SET AUTODDL ON;

/* Plain texts of fixed widths used all over the schema. */
CREATE DOMAIN VCHAR20 AS VARCHAR(20) CHARACTER SET WIN1250 COLLATE PXW_PLK;
CREATE DOMAIN VCHAR30 AS VARCHAR(30) CHARACTER SET WIN1250 COLLATE PXW_PLK;
CREATE DOMAIN VCHAR50 AS VARCHAR(50) CHARACTER SET WIN1250 COLLATE PXW_PLK;
CREATE DOMAIN VCHAR100 AS VARCHAR(100) CHARACTER SET WIN1250 DEFAULT ' ' COLLATE PXW_PLK;
CREATE DOMAIN VARCHAR2048 AS VARCHAR(2048) CHARACTER SET WIN1250 COLLATE PXW_PLK;

/* Account-style analytic symbol (invoice numbers, order numbers): fixed width, blank by default. */
CREATE DOMAIN ANALITYKA AS CHAR(20) CHARACTER SET WIN1250 DEFAULT '                    ' COLLATE PXW_PLK;

/* Yes/no flags. Only "T" and "N" are meaningful; NULL is tolerated and read as "no" by the program. */
CREATE DOMAIN NIETAK AS CHAR(1) CHARACTER SET WIN1250 DEFAULT 'N'
  CHECK (VALUE IS NULL OR VALUE IN ('T', 'N')) COLLATE PXW_PLK;
CREATE DOMAIN TAKNIE AS CHAR(1) CHARACTER SET WIN1250 DEFAULT 'T'
  CHECK (VALUE IS NULL OR VALUE IN ('T', 'N')) COLLATE PXW_PLK;

/* Money and prices: four decimals as the procedures read them; 18 digits is the widest exact
   NUMERIC Firebird 3 keeps in a 64-bit integer. */
CREATE DOMAIN KWOTA AS NUMERIC(18,4) DEFAULT 0;

/* Stock quantities: three decimals (pieces, metres, kilograms); 15 digits leaves room for sums
   over millions of lines without leaving exact arithmetic. */
CREATE DOMAIN ILOSC AS NUMERIC(15,3) DEFAULT 0;

/* Calendar year of a document or invoice. */
CREATE DOMAIN ROK AS INTEGER;

/* Points in time (creation and change stamps). */
CREATE DOMAIN TS AS TIMESTAMP;
CREATE DOMAIN TS_1899 AS TIMESTAMP DEFAULT '1899-12-30 00:00:00';

/* Kind of the last modification of an audited row: I inserted, U updated. */
CREATE DOMAIN TYPE_MODIFY AS CHAR(1) CHARACTER SET WIN1250 DEFAULT 'I' COLLATE PXW_PLK;

/* Names of dictionary entries, contractors' long names: 100 characters fit every name printed. */
CREATE DOMAIN NAZWA AS VARCHAR(100) CHARACTER SET WIN1250 COLLATE PXW_PLK;

/* Accounting account numbers of the chart of accounts ("501-01-0023-..."): 30 characters. */
CREATE DOMAIN KONTO AS VARCHAR(30) CHARACTER SET WIN1250 COLLATE PXW_PLK;

/* Free comments of registry rows; the long comments use VARCHAR2048. */
CREATE DOMAIN KOMENTARZ AS VARCHAR(500) CHARACTER SET WIN1250 COLLATE PXW_PLK;

/* Operator passwords are stored as Argon2id strings (crypto_pwhash_STRBYTES = 128). */
CREATE DOMAIN HASLO AS VARCHAR(128) CHARACTER SET WIN1250 COLLATE PXW_PLK;

/* Identification code of a person: a badge code, or the digest of a PIN in the same
   Argon2id string form as passwords, hence as wide as HASLO. */
CREATE DOMAIN KARTA_MAGN AS VARCHAR(128) CHARACTER SET WIN1250 COLLATE PXW_PLK;

COMMIT WORK;
