/*
 * Keeps a map of byte strings in memory and mirrors it to one encrypted file. The constructor
 * fills the map through load(); from then on reads are answered from memory, while a change
 * rewrites the whole file through save(). Both directions get the encryption key from key(), which
 * reads or creates the key file once and caches it. The typed accessors only convert between bytes
 * and values on top of item() and setItem().
 */
#include "platform/securestore.h"

#include "platform/logging.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>

namespace {
constexpr char kMagic[4] = {'C', 'V', 'S', 'S'};
constexpr quint8 kVersion = 1;
// Bytes before the ciphertext: 4 of magic, 1 of version and 24 of nonce, 29 in all. load() and
// save() both use the resulting offsets, 5 for the nonce and 29 for the ciphertext.
constexpr int kHeader = 4 + 1 + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
SecureStore *g_instance = nullptr;

bool ensureSodium()
{
    // sodium_init() returns 0 the first time, 1 when the library was already initialised and -1 on
    // failure, so both non-negative results count as success.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

SecureStore::SecureStore(const QString &path, const QByteArray &applicationId)
    : _path(path), _appId(applicationId)
{
    // Needs _path and _appId already set: a file written under another application id does not
    // authenticate and is set aside.
    load();
}

SecureStore *SecureStore::instance()
{
    return g_instance;
}

void SecureStore::setInstance(SecureStore *store)
{
    g_instance = store;
}

std::optional<QByteArray> SecureStore::item(const QString &key) const
{
    const auto it = _items.constFind(key);
    if (it == _items.cend())
        return std::nullopt;
    return *it;
}

void SecureStore::setItem(const QString &key, const QByteArray &bytes)
{
    _items.insert(key, bytes);
    save();
}

void SecureStore::removeItem(const QString &key)
{
    // remove() returns how many entries went, so an absent key causes no write.
    if (_items.remove(key))
        save();
}

void SecureStore::reset()
{
    _items.clear();
    // Writes an encrypted empty map; the file and its key stay in place.
    save();
}

bool SecureStore::removeKeptAside()
{
    const QString aside = _path + QStringLiteral(".bak");
    return !QFile::exists(aside) || QFile::remove(aside);
}

std::optional<bool> SecureStore::boolean(const QString &key) const
{
    const auto bytes = item(key);
    if (!bytes)
        return std::nullopt;
    return decodeBoolean(*bytes);
}

void SecureStore::setBoolean(const QString &key, bool value)
{
    setItem(key, encodeBoolean(value));
}

std::optional<QString> SecureStore::text(const QString &key) const
{
    const auto bytes = item(key);
    if (!bytes)
        return std::nullopt;
    return decodeText(*bytes);
}

void SecureStore::setText(const QString &key, const QString &value)
{
    setItem(key, encodeText(value));
}

std::optional<QString> SecureStore::prefixedText(const QString &key) const
{
    const auto bytes = item(key);
    if (!bytes)
        return std::nullopt;
    return decodePrefixedText(*bytes);
}

void SecureStore::setPrefixedText(const QString &key, const QString &value)
{
    setItem(key, encodePrefixedText(value));
}

QByteArray SecureStore::encodeBoolean(bool value)
{
    return QByteArray(1, value ? '\x01' : '\x00');
}

bool SecureStore::decodeBoolean(const QByteArray &bytes)
{
    // Empty bytes read as false, and a first byte other than zero reads as true; further bytes are
    // ignored.
    return !bytes.isEmpty() && bytes.at(0) != 0;
}

QByteArray SecureStore::encodeText(const QString &value)
{
    return value.toUtf8();
}

QString SecureStore::decodeText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray SecureStore::encodePrefixedText(const QString &value)
{
    QByteArray utf8 = value.toUtf8();
    // The length has to fit its two bytes, so longer text is cut to 65535 bytes, counted in UTF-8
    // and not in characters.
    if (utf8.size() > 0xFFFF)
        utf8.truncate(0xFFFF);
    QByteArray out;
    // High byte first: 300 bytes of text give 0x01 0x2C, then the text.
    out.append(char((utf8.size() >> 8) & 0xFF));
    out.append(char(utf8.size() & 0xFF));
    out.append(utf8);
    return out;
}

std::optional<QString> SecureStore::decodePrefixedText(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    // The quint8 casts keep bytes from 0x80 up from turning negative where char is signed. 0x01
    // 0x2C gives 256 + 44 = 300, so at least 302 bytes must be present; bytes beyond those are
    // ignored.
    const int length = (quint8(bytes.at(0)) << 8) | quint8(bytes.at(1));
    if (bytes.size() < 2 + length)
        return std::nullopt;
    return QString::fromUtf8(bytes.constData() + 2, length);
}

QByteArray SecureStore::key() const
{
    // Filled on the first call and reused, so one object encrypts and decrypts with the same key
    // throughout.
    if (!_key.isEmpty())
        return _key;
    const QString keyPath = _path + QStringLiteral(".key");
    QFile file(keyPath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (bytes.size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES) {
            _key = bytes;
            return _key;
        }
        qCWarning(lcPlatform) << "secure store key file has the wrong size; making a new key";
    }
    QByteArray fresh(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, Qt::Uninitialized);
    crypto_aead_xchacha20poly1305_ietf_keygen(reinterpret_cast<unsigned char *>(fresh.data()));
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    QSaveFile out(keyPath);
    if (out.open(QIODevice::WriteOnly)) {
        // Set before the key is written, so its bytes are not put into a file with wider
        // permissions.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(fresh);
        if (!out.commit())
            qCWarning(lcPlatform) << "could not write the secure store key file";
    }
    _key = fresh;
    return _key;
}

void SecureStore::load()
{
    _items.clear();
    if (!ensureSodium()) {
        qCCritical(lcPlatform) << "libsodium failed to initialise; secure store is empty";
        return;
    }
    QFile file(_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "secure store unreadable; reading it as empty:" << _path;
        return;
    }
    const QByteArray blob = file.readAll();
    file.close();

    // rename() does not overwrite an existing file, so an earlier .bak is deleted first; only the
    // latest unreadable store is kept.
    auto setAside = [this](const char *why) {
        qCWarning(lcPlatform) << "secure store" << why << "; kept aside as .bak and read as empty";
        QFile::remove(_path + QStringLiteral(".bak"));
        QFile::rename(_path, _path + QStringLiteral(".bak"));
    };

    // The size test comes first because the others read the first five bytes. The shortest
    // accepted file has 29 header bytes and a 16-byte authentication tag, 45 together.
    if (blob.size() < kHeader + int(crypto_aead_xchacha20poly1305_ietf_ABYTES) ||
        memcmp(blob.constData(), kMagic, 4) != 0 || quint8(blob.at(4)) != kVersion) {
        setAside("has an unknown format");
        return;
    }
    // Checked before key() is called, as that would create a new key, which could not decrypt this
    // file.
    if (!QFile::exists(_path + QStringLiteral(".key"))) {
        setAside("has no key");
        return;
    }
    const QByteArray k = key();
    const auto *nonce = reinterpret_cast<const unsigned char *>(blob.constData() + 5);
    const auto *cipher = reinterpret_cast<const unsigned char *>(blob.constData() + kHeader);
    const qsizetype cipherLen = blob.size() - kHeader;
    QByteArray plain(cipherLen, Qt::Uninitialized);
    unsigned long long plainLen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char *>(plain.data()), &plainLen, nullptr, cipher, cipherLen,
            reinterpret_cast<const unsigned char *>(_appId.constData()), _appId.size(), nonce,
            reinterpret_cast<const unsigned char *>(k.constData())) != 0) {
        setAside("failed to authenticate");
        return;
    }
    // The buffer was sized for the ciphertext; the plaintext is shorter by the 16-byte tag, and
    // the surplus must not reach the stream.
    plain.truncate(qsizetype(plainLen));
    QDataStream in(plain);
    // Has to equal the version set in save(), or the map's bytes may be read differently.
    in.setVersion(QDataStream::Qt_6_4);
    // Read into a local map first, so that a broken stream leaves _items empty rather than half
    // filled.
    QMap<QString, QByteArray> items;
    in >> items;
    if (in.status() != QDataStream::Ok) {
        setAside("holds an unreadable map");
        return;
    }
    _items = items;
}

bool SecureStore::save() const
{
    if (!ensureSodium())
        return false;
    QByteArray plain;
    {
        QDataStream out(&plain, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << _items;
    }
    const QByteArray k = key();
    // Room for header, ciphertext and tag: a serialised map of 100 bytes needs 29 + 100 + 16 =
    // 145.
    QByteArray blob(kHeader + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES,
                    Qt::Uninitialized);
    memcpy(blob.data(), kMagic, 4);
    blob[4] = char(kVersion);
    auto *nonce = reinterpret_cast<unsigned char *>(blob.data() + 5);
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long cipherLen = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(blob.data() + kHeader), &cipherLen,
        reinterpret_cast<const unsigned char *>(plain.constData()), plain.size(),
        reinterpret_cast<const unsigned char *>(_appId.constData()), _appId.size(), nullptr, nonce,
        reinterpret_cast<const unsigned char *>(k.constData()));
    blob.truncate(kHeader + qsizetype(cipherLen));
    // Wipes the unencrypted copy of the items before its memory is released.
    sodium_memzero(plain.data(), plain.size());

    QDir().mkpath(QFileInfo(_path).absolutePath());
    // Writes to a temporary file that replaces the store only in commit(), so a failed write
    // leaves the previous store as it was.
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcPlatform) << "secure store cannot be written:" << _path;
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(blob);
    if (!file.commit()) {
        qCWarning(lcPlatform) << "secure store save failed:" << _path;
        return false;
    }
    return true;
}
