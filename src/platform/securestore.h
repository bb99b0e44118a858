#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// The encrypted per-application key/value store: byte strings under text keys that
// survive restarts and updates.
//
// One file holds everything: magic "CVSS", a version byte, a random 24-byte nonce and
// the XChaCha20-Poly1305 ciphertext of the serialised map, with the application id as
// associated data. Every save re-encrypts with a fresh nonce and replaces the file
// atomically. On desktop the 32-byte key lives in a key file of mode 0600 beside the
// store (the mobile builds take it from the platform keystore). A file that fails to
// authenticate or parse is moved aside as ".bak", logged, and the store reads empty.
//
// Three byte encodings are used by the application's keys: a one-byte boolean, raw
// UTF-8 and UTF-8 behind a 16-bit big-endian length.
class SecureStore
{
public:
    explicit SecureStore(const QString &path, const QByteArray &applicationId = defaultAppId());

    static QByteArray defaultAppId() { return QByteArrayLiteral("com.brantwells.corvella"); }

    // The process-wide store the application uses; tests install their own.
    static SecureStore *instance();
    static void setInstance(SecureStore *store);

    QString path() const { return _path; }

    bool contains(const QString &key) const { return _items.contains(key); }
    std::optional<QByteArray> item(const QString &key) const;
    void setItem(const QString &key, const QByteArray &bytes);
    void removeItem(const QString &key);
    void reset(); // removes every item
    // Deletes the unreadable store kept aside as ".bak", if there is one; false when it
    // is there and cannot be deleted.
    bool removeKeptAside();
    QStringList keys() const { return _items.keys(); }

    std::optional<bool> boolean(const QString &key) const;
    void setBoolean(const QString &key, bool value);
    std::optional<QString> text(const QString &key) const; // raw UTF-8
    void setText(const QString &key, const QString &value);
    std::optional<QString> prefixedText(const QString &key) const; // length-prefixed UTF-8
    void setPrefixedText(const QString &key, const QString &value);

    static QByteArray encodeBoolean(bool value);
    static bool decodeBoolean(const QByteArray &bytes);
    static QByteArray encodeText(const QString &value);
    static QString decodeText(const QByteArray &bytes);
    static QByteArray encodePrefixedText(const QString &value);
    static std::optional<QString> decodePrefixedText(const QByteArray &bytes);

private:
    void load();
    bool save() const;
    QByteArray key() const;

    QString _path;
    QByteArray _appId;
    QMap<QString, QByteArray> _items;
    mutable QByteArray _key;
};
