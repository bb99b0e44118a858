#include "update/fileloader.h"

#include "platform/networkaccess.h"
#include "update/logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
int g_defaultTimeoutMs = 30000;
}

FileLoader::FileLoader(QObject *parent) : QObject(parent)
{}

FileLoader::FileLoader(const QNetworkRequest &request, QObject *parent) : QObject(parent)
{
    loadFile(request);
}

FileLoader::~FileLoader()
{
    abort();
}

void FileLoader::setDefaultTimeout(int ms)
{
    g_defaultTimeoutMs = ms;
}

int FileLoader::defaultTimeout()
{
    return g_defaultTimeoutMs;
}

void FileLoader::loadFile(const QNetworkRequest &request)
{
    abort();
    _request = request;
    _data.clear();
    _httpStatus = 0;
    _errorString.clear();
    QNetworkRequest sent = request;
    if (sent.transferTimeout() == 0)
        sent.setTransferTimeout(g_defaultTimeoutMs);
    _reply = NetworkAccess::manager()->get(sent);
    connect(_reply, &QNetworkReply::finished, this, &FileLoader::onFinished);
}

void FileLoader::abort()
{
    NetworkAccess::abandon(_reply, this);
}

void FileLoader::onFinished()
{
    QNetworkReply *reply = _reply;
    if (!reply || sender() != reply)
        return;
    _reply = nullptr;
    reply->deleteLater();
    _httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        _errorString = reply->error() == QNetworkReply::OperationCanceledError
                           ? QStringLiteral("timed out")
                           : reply->errorString();
        qCDebug(lcUpdate) << "download failed:" << _request.url().toString() << _errorString;
        emit failed(_errorString);
        return;
    }
    _data = reply->readAll();
    emit loaded(_data);
}
