#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

// Reads the recognition reference files that the image_recognition rows name, as raw
// bytes. A row's data_file must be a plain file name in the content folder
// "/app/2014/_image_recognition/" (no folder separators, no hidden or ".." names):
// anything else is refused without being resolved, read or fetched. A plain name is
// resolved to its best copy (LocalImageResolver); a local copy is read on a worker
// thread, a server copy fetched over HTTP.
//
// read() is a job with one completion: done runs exactly once on the calling thread,
// never from inside read(), with the bytes or an error text (bytes empty) - unless
// context is destroyed first, when it does not run.
namespace ScanReferenceReader {

using Done = std::function<void(const QByteArray &bytes, const QString &error)>;

// The largest file taken: a reference file of 2,048 points is about 180 KB; plain
// pictures may be larger.
inline constexpr qint64 MAX_BYTES = 16 * 1024 * 1024;
// Stall time-out of a server fetch.
inline constexpr int NETWORK_TIMEOUT_MS = 30000;

// The content path of a row's data_file, or empty when the name is not a plain file name
// of the recognition folder. Line breaks and tabs are dropped first, as resolution does.
QString contentPathOf(const QString &dataFile);

void read(const QString &dataFile, QObject *context, Done done);

} // namespace ScanReferenceReader
