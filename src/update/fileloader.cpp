#include "update/fileloader.h"

#include "update/logging.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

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
    // The UI thread's lives as long as the application; another thread's goes with it.
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            manager = new QNetworkAccessManager(app);
        } else {
            manager = new QNetworkAccessManager;
            QObject::connect(QThread::currentThread(), &QThread::finished, manager,
                             &QObject::deleteLater, Qt::DirectConnection);
        }
    }
    return manager;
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
