#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writes test files, making their folders first. A file that cannot be written is
// recorded as a failure of the running test.
class TestFiles
{
public:
    static void writeFile(const QString &file, const QByteArray &bytes);
    // Saves the image in the format (and quality, -1 for the default).
    static void writeImage(const QString &file, const QImage &image, const char *format,
                           int quality = -1);
};
