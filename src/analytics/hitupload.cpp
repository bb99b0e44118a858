/*
 * Sends one request body and turns the reply into an accepted flag, an HTTP status and an error
 * text. start() clears those results, posts the body and connects onFinished(), which stores the
 * new results before it emits finished(), so a slot can read them at once. Both methods share
 * _reply, which start() sets and onFinished() clears.
 */
#include "analytics/hitupload.h"

#include "platform/networkaccess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

HitUpload::HitUpload(const QUrl &endpoint, const QByteArray &body, QObject *parent)
    : QObject(parent), _endpoint(endpoint), _body(body)
{}

HitUpload::~HitUpload()
{
    NetworkAccess::abandon(_reply, this);
}

void HitUpload::start()
{
    NetworkAccess::abandon(_reply, this);
    _accepted = false;
    _httpStatus = 0;
    _errorString.clear();

    QNetworkRequest request(_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(TIMEOUT_MS);
    // The reply finishes through the event loop, so finished() never comes from here.
    _reply = NetworkAccess::manager()->post(request, _body);
    connect(_reply, &QNetworkReply::finished, this, &HitUpload::onFinished);
}

void HitUpload::onFinished()
{
    QNetworkReply *reply = _reply;
    // Cleared before the signal goes out, so a slot that calls start() again does not abandon the
    // reply handled here.
    _reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    // Without an HTTP answer the attribute is invalid and toInt() gives 0.
    _httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    _accepted = reply->error() == QNetworkReply::NoError && _httpStatus >= 200 && _httpStatus < 300;
    if (!_accepted) {
        _errorString = reply->error() != QNetworkReply::NoError
                           ? reply->errorString()
                           : QStringLiteral("collector answered %1").arg(_httpStatus);
    }
    emit finished();
}
