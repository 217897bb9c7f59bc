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

} // namespace stelmar
