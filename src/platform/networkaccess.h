#pragma once

class QNetworkAccessManager;

// The network manager of the calling thread, shared by every download and picture load
// made on it. A manager may only be used from the thread it lives in: the UI thread's
// lives as long as the application, another thread's goes when that thread finishes.
class NetworkAccess
{
public:
    static QNetworkAccessManager *manager();
};
