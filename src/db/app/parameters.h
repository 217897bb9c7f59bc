#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace stelmar::db {

class Dataset;
class Session;
class Transaction;

// Program parameters: most in the company row (the first row of FIRMY by FIRMY_ID), ARCHIWIZACJA
// in the one row of KONFIG. In memory they are kept under their upper-case column names:
// - flags ("T"/"N"; a missing or empty value is "N"): flagParameters();
// - AUTORYZACJA: "N" no confirmation, "T" badge, "P" PIN ("N" when empty);
// - COM12, CZYTNIK_RODZAJ, KOLEKTOR_DANYCH: text as stored ("" when empty);
// - FA_NUMERACJA_TYP: 1 only when it holds 1, else 0.
QStringList flagParameters();

// Reads the parameters in `tr`. Columns an older database lacks count as empty.
QVariantMap readParameters(Transaction& tr);

// The company data printed on documents, from the company row: NAZWA, NAZWA2, MIASTO, ULICA
// (at most 51 characters each), NIP (13), KOD_POCZT (6), and FIRMY_PK, FIRMY_ID.
QVariantMap readCompany(Transaction& tr);

// Start-up (main window creation): the company data and every parameter into the session, read on
// trMain. Throws DbError.
void loadCompanyAndParameters(Session& s);

// The parameters the parameter screen's OK puts into effect at once; STYL_XP, CZYTNIK_RODZAJ and
// COM12 are stored but take effect only at the next start or operator change.
QStringList immediateParameters();
// Copies the immediate parameters of `fresh` (readParameters after the commit) into the session.
void applyImmediateParameters(Session& s, const QVariantMap& fresh);

// The parameter screen's data sets on `tr` (trMain), not opened: qrFirma (the parameter columns of
// the company row, key FIRMY_PK), qrKonfig (the KONFIG row, which has no key: its update writes the
// one row) and qrDok (the document kinds, RODZAJ read-only; kinds are neither added nor deleted).
struct ParameterDatasets
{
    Dataset* qrFirma = nullptr;
    Dataset* qrKonfig = nullptr;
    Dataset* qrDok = nullptr;
};
ParameterDatasets createParameterDatasets(Transaction& tr, QObject* parent);

} // namespace stelmar::db
