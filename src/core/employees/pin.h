#pragma once

#include <QString>

namespace stelmar {

// An employee's PIN: 1 to 20 characters, letters in upper case (they are turned to upper case as
// typed, so "abc" and "ABC" are the same PIN).
inline constexpr int kPinMaxLength = 20;

// The PIN as it is kept and compared: letters in upper case.
QString normalizedPin(const QString& pin);

// The stored form of a PIN: a salted Argon2id digest (the same function and limits as the
// operators' passwords) of the normalized PIN. Never the PIN itself.
QString pinDigest(const QString& pin);

// True when the stored identification value is a PIN digest written by pinDigest(). A plain PIN
// is never taken for one: digests begin with the lower-case "$argon2id$", and a PIN holds no
// lower-case letters.
bool isPinDigest(const QString& stored);

// Whether an entered PIN belongs to the stored value: an empty entry, one longer than
// kPinMaxLength, or an empty stored value never matches. A digest is verified; a plain PIN that an
// older database still holds is compared as text, whole and exactly (after the entry is
// normalized); the caller should then replace it by its digest.
bool pinMatches(const QString& stored, const QString& entered);

} // namespace stelmar
