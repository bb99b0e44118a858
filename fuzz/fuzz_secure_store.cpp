// The encrypted store reader, on store files as a damaged or tampered disk leaves them.
//
// Bytes that were not encrypted with the store's key never get past authentication,
// so an input whose first byte is odd is instead taken as the decrypted contents: it
// is encrypted with the store's key, as a save would, and the map inside is read.
// Whatever was read survives a save and a new read unchanged.

#include "fuzzsupport.h"
#include "platform/securestore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

using FuzzSupport::require;

namespace {

const QByteArray kAppId = QByteArrayLiteral("com.example.fuzz");

struct Folder
{
    QTemporaryDir dir;
    QString store;
    QByteArray key;
};

// The store's folder, removed at exit, and the key its key file holds.
Folder &folder()
{
    static Folder f;
    static const bool ready = [] {
        require(f.dir.isValid() && sodium_init() >= 0);
        f.store = f.dir.filePath(QStringLiteral("store.bin"));
        f.key = QByteArray(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, '\x5a');
        return true;
    }();
    Q_UNUSED(ready);
    return f;
}

QByteArray encrypted(const QByteArray &plain, const QByteArray &key)
{
    constexpr int nonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    QByteArray blob = QByteArrayLiteral("CVSS\x01");
    const QByteArray nonce(nonceSize, '\x11');
    blob += nonce;
    QByteArray cipher(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, Qt::Uninitialized);
    unsigned long long cipherLen = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(cipher.data()), &cipherLen,
        reinterpret_cast<const unsigned char *>(plain.constData()), plain.size(),
        reinterpret_cast<const unsigned char *>(kAppId.constData()), kAppId.size(), nullptr,
        reinterpret_cast<const unsigned char *>(nonce.constData()),
        reinterpret_cast<const unsigned char *>(key.constData()));
    cipher.truncate(qsizetype(cipherLen));
    return blob + cipher;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(bytes) == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::silenceQtMessages();
    Folder &f = folder();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const bool asContents = !input.isEmpty() && (quint8(input.at(0)) & 1);
    QFile::remove(f.store + QStringLiteral(".bak"));
    write(f.store + QStringLiteral(".key"), f.key);
    write(f.store, asContents ? encrypted(input.mid(1), f.key) : input);

    QMap<QString, QByteArray> items;
    {
        SecureStore store(f.store, kAppId);
        const QStringList keys = store.keys();
        for (const QString &key : keys) {
            const std::optional<QByteArray> value = store.item(key);
            require(value.has_value());
            items.insert(key, *value);
            (void)SecureStore::decodeBoolean(*value);
            (void)SecureStore::decodeText(*value);
            if (const auto text = SecureStore::decodePrefixedText(*value))
                require(text->size() <= value->size());
        }
        if (keys.isEmpty())
            return 0;
        // A save of what was read.
        store.setItem(keys.first(), items.value(keys.first()));
    }
    SecureStore reread(f.store, kAppId);
    require(reread.keys().size() == items.size());
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        require(reread.item(it.key()) == it.value());
    return 0;
}
