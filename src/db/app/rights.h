#pragma once

#include <QString>

namespace stelmar::db {

class Session;

// Right numbers (OPERDEFDOSTEP_PK). An operator has right N when OPERDOSTEP holds the row
// (his OPER_PK, N).
namespace Right {
enum : int {
    DopisywaniePracownikow = 1,
    PoprawianiePracownikow = 2,
    UsuwaniePracownikow = 3,
    DopisywanieNarzedzi = 4,
    PoprawianieNarzedzi = 5,
    UsuwanieNarzedzi = 6,
    DokumentPrzyjecia = 7,
    DokumentLikwidacji = 8,
    DokumentWypozyczenia = 9,
    DopisywanieDoSlownikow = 10,
    PoprawianieSlownikow = 11,
    UsuwanieZeSlownikow = 12,
    NadawaniePrawDostepu = 13,
    DokumentZwrotu = 14,
    DokumentDoZuzycia = 15,
    PoprawianieIUsuwanieDokumentow = 16,
    PrzegladyTechniczne = 17,
    TylkoStanyMinMax = 18,
    PoprawianieWydania = 19,
    PoprawianieZwrotu = 20,
    PoprawianieLikwidacji = 21,
    PoprawianieWydaniaDoZuzycia = 22,
    PoprawianiePrzyjecia = 23,
    PoprawianieMM = 24,
};
}

// A right that restricts its holder instead of permitting (18: the tool card read-only except the
// stock limits). Nothing grants it by itself: not the first administrator, not a "move all" button.
inline bool isRestrictingRight(int right)
{
    return right == Right::TylkoStanyMinMax;
}

// The text shown when a right is missing: "Operator nie ma prawa dostępu !" with eight blanks on
// each side; its caption is "Uwaga !!!".
QString noAccessText();
QString noAccessCaption();

// True when the session's operator has right `right`. Every call reads OPERDOSTEP on trMain, so a
// right granted or revoked (and committed, or written by trMain itself) counts at once. Without the
// right and with `showMessage`, the no-access box is shown. Before a login (operator key 0) no
// right is held. A database failure is shown and counts as no right.
bool jestDostep(Session& s, int right, bool showMessage = false);

} // namespace stelmar::db
