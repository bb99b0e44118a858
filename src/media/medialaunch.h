#pragma once

#include <QString>

// How a video or document of the catalogue is opened, decided from its content path
// (free functions, no state).
//
// The path is resolved (storage, package, else the content server). A result that begins
// with "http://" or "https://" means the file is not on the device: its download is
// offered (UpdateManager::downloadFile) and nothing opens. On Android the local file is
// copied into the documents folder's "video-temp" or "pdf-temp" and handed to the system;
// elsewhere it is shown in the application's own viewer (MediaViewer).
namespace MediaLaunch {

enum class Kind { Video, Document };

enum class Outcome {
    Shown,           // in the application's viewer
    HandedOver,      // given to the system's viewer (Android copy, or a type the app cannot show)
    DownloadOffered, // not on the device: the update dialog offers it
    Failed,          // refused or could not be copied or opened; logged
};

// "video-temp" or "pdf-temp".
QString tempFolder(Kind kind);

bool isRemote(const QString &address);

// What the application's viewer shows for a local file: "video", "pdf", "image", or
// empty for a type it cannot show (handed to the system instead).
QString viewerKind(const QString &nativePath, Kind kind);

// Copies a local file into documentsDir/tempFolder(kind) under its own file name,
// replacing an earlier copy of that name, and returns the copy's native path; empty (and
// error set) when the name is unusable, the source is missing or a directory, or the
// copy fails. The copy is written beside the target first and renamed into place.
QString copyForHandOver(const QString &nativePath, Kind kind, const QString &documentsDir,
                        QString *error = nullptr);

} // namespace MediaLaunch
