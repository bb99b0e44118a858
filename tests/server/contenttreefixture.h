#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Writes a small content tree "ROOT/app/2014/FOLDER/FILE" for a test, with chosen
// modification times.
class ContentTreeFixture
{
public:
    explicit ContentTreeFixture(const QString &root) : _root(root) {}

    QString root() const { return _root; }
    QString pathOf(const QString &relative) const
    {
        return _root + QStringLiteral("/app/2014/") + relative;
    }

    // Writes FOLDER/FILE below app/2014/; a valid modified time is set on the file.
    bool write(const QString &relative, const QByteArray &data,
               const QDateTime &modified = QDateTime()) const
    {
        const QString path = pathOf(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
        file.close();
        return !modified.isValid() || setModified(relative, modified);
    }

    bool setModified(const QString &relative, const QDateTime &modified) const
    {
        QFile file(pathOf(relative));
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(modified, QFileDevice::FileModificationTime);
    }

    // Bytes that differ from file to file and are not all text.
    static QByteArray bytes(int size, int seed)
    {
        QByteArray data(size, Qt::Uninitialized);
        quint32 x = quint32(seed) * 2654435761u + 1;
        for (int i = 0; i < size; ++i) {
            x = x * 1664525u + 1013904223u;
            data[i] = char(x >> 24);
        }
        return data;
    }

private:
    QString _root;
};
