#pragma once

#include <QString>
#include <QStringList>

// Run-time settings: the build settings (generated header) unless the command line
// overrides them, and the three file-system roots.
struct Settings
{
    QString version;
    QString buildDate;
    QString serverUrl;        // content server, "http://host[:port]" without a trailing "/"
    QString catalogueUrl;     // online catalogue viewer's publication page
    QString makerUrl;         // maker's web site
    QString certificationUrl; // certification body's web site
    QString analyticsId;
    QString analyticsPlatform;
    QString analyticsEndpoint;
    QString analyticsReporting; // "off" (also "0", "false", "no") sends and stores no hits
    QString maintenanceWord;
    QString manufacturer; // the device's manufacturer string
    QString appDir;       // packaged content (read-only)
    QString storageDir;   // private writable storage
    QString documentsDir; // the device's documents folder
    QString cameraFrames; // pictures or a video played as the camera (demos); empty: the camera

    static Settings &current();
    static Settings defaults();

    // Applies "name=value" (names as the fields above); false for an unknown name.
    bool assign(const QString &name, const QString &value);

    // Host part of serverUrl: the address without its scheme prefix.
    QString serverDomain() const;
    bool isAndroid() const { return manufacturer.contains(QStringLiteral("Android")); }
    bool isReportingOn() const;
};
