/*
 * Hashes bytes piece by piece behind one interface with two implementations, chosen at build time
 * by CORVELLA_HAVE_LIBCRYPTO. In both, hexResult() ends with reset(), so one object can serve
 * several inputs in turn.
 */
#include "update/sha256stream.h"

#ifdef CORVELLA_HAVE_LIBCRYPTO
#include <openssl/evp.h>
#else
#include <QCryptographicHash>
#endif

#ifdef CORVELLA_HAVE_LIBCRYPTO
struct Sha256Stream::State
{
    // Owned by State and released with it.
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256Stream::Sha256Stream() : _state(std::make_unique<State>())
{
    // A new context has no algorithm yet; reset() selects SHA-256 before the first add().
    reset();
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::reset()
{
    EVP_DigestInit_ex(_state->context, EVP_sha256(), nullptr);
}

void Sha256Stream::add(const char *data, qint64 size)
{
    // A negative size would become a huge count in the cast to size_t.
    if (size > 0)
        EVP_DigestUpdate(_state->context, data, size_t(size));
}

QByteArray Sha256Stream::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(_state->context, digest, &length);
    // A finalised context must be initialised again before it takes more data.
    reset();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
#else
struct Sha256Stream::State
{
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256Stream::Sha256Stream() : _state(std::make_unique<State>())
{}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::reset()
{
    _state->hash.reset();
}

void Sha256Stream::add(const char *data, qint64 size)
{
    if (size > 0)
        _state->hash.addData(QByteArrayView(data, size));
}

QByteArray Sha256Stream::hexResult()
{
    const QByteArray hex = _state->hash.result().toHex();
    reset();
    return hex;
}
#endif
