#pragma once

#include <QString>

namespace stelmar {

// Operator passwords are stored as salted Argon2id digests (libsodium's crypto_pwhash_str format,
// "$argon2id$v=19$m=...$salt$hash"), never as the password.
QString passwordDigest(const QString& password);

// True when `stored` is a digest this module writes (as opposed to a plain password that an
// older database still holds).
bool isPasswordDigest(const QString& stored);

// Compares a typed password with what the database holds: a digest is verified; a plain stored
// password (older databases) is compared exactly, case-sensitively, and the caller should then
// replace it by its digest.
bool passwordMatches(const QString& stored, const QString& typed);

// Verifies `typed` against a fixed digest of a password nobody knows, taking as long as a real
// check: a login that does not exist must cost the same time as a wrong password.
void verifyAgainstDummyDigest(const QString& typed);

// How many digest verifications this process has made (passwordMatches on a digest and
// verifyAgainstDummyDigest): lets a test see that every login path pays for one.
quint64 digestVerificationCount();

} // namespace stelmar
