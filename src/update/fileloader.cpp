#include "update/fileloader.h"

#include "update/logging.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadStorage>

namespace {
int g_defaultTimeoutMs = 30000;
}

FileLoader::FileLoader(QObject *parent) : QObject(parent) {}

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

QNetworkAccessManager *FileLoader::network()
{
    // One manager per thread: a manager may only be used from the thread it lives in.
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) {
        auto *manager = new QNetworkAccessManager;
        // A manager left behind by a finished thread is deleted with that thread.
        QObject::connect(QThread::currentThread(), &QThread::finished, manager,
                         &QObject::deleteLater);
        managers.setLocalData(manager);
    }
    return managers.localData();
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
    _reply = network()->get(sent);
    connect(_reply, &QNetworkReply::finished, this, &FileLoader::onFinished);
}

void FileLoader::abort()
{
    if (!_reply)
        return;
    QNetworkReply *reply = _reply;
    _reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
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
