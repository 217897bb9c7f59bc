#pragma once

namespace stelmar::ui {

class TfrmKarKont1;

// Connects the site's identification to an employee register about to be shown: with badge
// confirmation ("T") the register's own reader (a child of the register, so closing it stops the
// reader) hands every code to badgeRead(), which locates the person while browsing; "wprowadź kod"
// waits for a badge in "Autoryzacja" (cancelled: the serial reader keeps the stored code, the
// touch-memory reader empties it) or, with PINs ("P"), asks for the PIN twice and stores its digest.
void attachRegistryReaders(TfrmKarKont1& registry);

class BadgeInput;
// The same with a reader another screen already holds (the document screen's, opening the
// register from "Kartoteka"): while the register is open the reader's codes go to the register,
// and the handler set before is in force again when it closes.
void attachRegistryToReader(TfrmKarKont1& registry, BadgeInput* reader);

} // namespace stelmar::ui
