/*
 * Creates the folder a file belongs in, then writes raw bytes or an encoded image there; a file
 * that cannot be opened or an image that cannot be saved fails the test.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

void TestFiles::writeFile(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

void TestFiles::writeImage(const QString &file, const QImage &image, const char *format,
                           int quality)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QVERIFY2(image.save(file, format, quality), qPrintable(file));
}
