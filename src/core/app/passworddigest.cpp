#include "core/app/passworddigest.h"

#include <atomic>
#include <sodium.h>
#include <stdexcept>

namespace stelmar {

namespace {

std::atomic<quint64> g_verifications{0};

// The digest of 32 random bytes that were thrown away, made with the same limits as
// passwordDigest(), so that verifying against it costs what a real verification costs.
constexpr const char* kDummyDigest =
    "$argon2id$v=19$m=65536,t=2,p=1$MAatUOhhdZ8ofmZuw9tMow$qdVH2dasm7Yp6i2LWNEOdtNRHXAfMB+105pcXe3HCSU";

bool verifyDigest(const QByteArray& digest, const QString& typed)
{
    const QByteArray utf8 = typed.toUtf8();
    ++g_verifications;
    return crypto_pwhash_str_verify(digest.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

void initSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString passwordDigest(const QString& password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a login at the counter must answer in well under a second.
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while computing a password digest");
    return QString::fromLatin1(out);
}

bool isPasswordDigest(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool passwordMatches(const QString& stored, const QString& typed)
{
    if (!isPasswordDigest(stored))
        return !stored.isNull() && stored == typed;
    initSodium();
    return verifyDigest(stored.toLatin1(), typed);
}

void verifyAgainstDummyDigest(const QString& typed)
{
    initSodium();
    verifyDigest(QByteArray(kDummyDigest), typed);
}

quint64 digestVerificationCount()
{
    return g_verifications.load();
}

} // namespace stelmar
