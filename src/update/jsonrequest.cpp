/*
 * Runs one GET or form POST at a time and turns the reply into a JSON object or an error text.
 * Both senders drop the previous request before started() clears the old result and connects the
 * new reply; onFinished() then stores the outcome and emits finished().
 */
#include "update/jsonrequest.h"

#include "platform/networkaccess.h"
#include "update/logging.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

JsonRequest::JsonRequest(QObject *parent) : QObject(parent)
{}

JsonRequest::~JsonRequest()
{
    abort();
}

void JsonRequest::get(const QUrl &url, int timeoutMs)
{
    abort();
    _url = url;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    started(NetworkAccess::manager()->get(request));
}

void JsonRequest::postForm(const QUrl &url, const QString &name, const QString &value,
                           int timeoutMs)
{
    abort();
    _url = url;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Every byte outside the unreserved set is percent-encoded, so "&", "=" and "+" in
    // the value cannot change the form.
    const QByteArray body = QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    started(NetworkAccess::manager()->post(request, body));
}

void JsonRequest::started(QNetworkReply *reply)
{
    _running = true;
    _errorString.clear();
    _httpStatus = 0;
    _tooLarge = false;
    _object = QJsonObject();
    _reply = reply;
    connect(reply, &QNetworkReply::finished, this, &JsonRequest::onFinished);
    // Stops an oversized body while it is still arriving. The flag is set before abort(), because
    // abort() can emit finished() at once and onFinished() reads the flag to choose the error
    // text.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > MAX_BODY && reply == _reply) {
            _tooLarge = true;
            reply->abort();
        }
    });
}

void JsonRequest::abort()
{
    _running = false;
    NetworkAccess::abandon(_reply, this);
}

// A signal from any reply but the current one is ignored, so a replaced request cannot overwrite
// the state of its successor.
void JsonRequest::onFinished()
{
    QNetworkReply *reply = _reply;
    if (!reply || sender() != reply)
        return;
    _reply = nullptr;
    reply->deleteLater();
    _running = false;
    // Stays 0 when no HTTP response arrived. An HTTP error such as 404 keeps its status here but
    // takes the error branch, so its body is not parsed.
    _httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        _errorString = _tooLarge ? QStringLiteral("the reply is too large")
                                 : NetworkAccess::failureText(reply);
    } else {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(reply->read(MAX_BODY), &error);
        if (error.error != QJsonParseError::NoError)
            _errorString = QStringLiteral("the reply is not JSON: ") + error.errorString();
        else if (!document.isObject())
            _errorString = QStringLiteral("the reply is not a JSON object");
        else
            _object = document.object();
    }
    if (!_errorString.isEmpty())
        qCDebug(lcUpdate) << "request failed:" << _url.toString() << _errorString;
    // Emitted last, with _reply and _running already cleared, so a slot may start the next request
    // from here.
    emit finished();
}
