-- The recalculation's procedure alone (what `stelmar-admin recalc` runs before it refreshes the
-- index statistics).
EXECUTE PROCEDURE PRZELICZ_STANY_PARTII;
COMMIT;
