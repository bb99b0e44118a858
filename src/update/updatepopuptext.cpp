#include "update/updatepopuptext.h"

#include <QDateTime>
#include <QStringList>
#include <array>

namespace UpdatePopupText {

namespace {
constexpr qint64 MEGABYTE = 1048576;

const std::array<const char *, 12> MONTHS = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
} // namespace

QString megabytes(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0");
    // Whole megabytes and the rest apart, so that the thousandfold never overflows.
    const qint64 whole = bytes / MEGABYTE;
    const qint64 rest = bytes % MEGABYTE;
    const qint64 thousandths = whole * 1000 + (rest * 1000 + MEGABYTE / 2) / MEGABYTE;
    const qint64 units = thousandths / 1000;
    const qint64 fraction = thousandths % 1000;
    if (fraction == 0)
        return QString::number(units);
    QString decimals = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return QString::number(units) + QLatin1Char('.') + decimals;
}

QString contentText(qint64 bytes)
{
    return QStringList{QStringLiteral("Corvella has found updated content."),
                       QStringLiteral("Total Update Size - ") + megabytes(bytes) +
                           QStringLiteral(" MB"),
                       QStringLiteral("Click Continue if you would like to download.")}
        .join(QLatin1Char('\n'));
}

QString singleFileText()
{
    return QStringList{QStringLiteral("Corvella requires this content to be downloaded."),
                       QStringLiteral("(Once downloaded it will be available permanently.)"),
                       QStringLiteral(" Click Continue if you would like to download.")}
        .join(QLatin1Char('\n'));
}

QString dateText(std::optional<qint64> ms)
{
    if (!ms || *ms <= 0)
        return {};
    const QDate date = QDateTime::fromMSecsSinceEpoch(*ms).date();
    if (!date.isValid() || date.year() <= 1970)
        return {};
    return QStringLiteral("%1 %2, %3")
        .arg(QLatin1String(MONTHS.at(size_t(date.month() - 1))))
        .arg(date.day())
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString failureText(std::optional<qint64> lastUpdateMs)
{
    const QString date = dateText(lastUpdateMs);
    // Before the first update there is no day to name.
    const QString first =
        date.isEmpty()
            ? QStringLiteral("Corvella has been unable to update.")
            : QStringLiteral("Corvella has been unable to update since ") + date + QLatin1Char('.');
    return first + QLatin1Char('\n') +
           QStringLiteral(
               "You can check for updates manually via the Info page once you are online.");
}

QString percentText(int percent)
{
    return QString::number(qBound(0, percent, 100)) + QLatin1Char('%');
}

QString failedFilesText(int count)
{
    if (count == 1)
        return QStringLiteral(
            "1 file could not be downloaded; it will be tried again at the next check.");
    return QStringLiteral(
               "%1 files could not be downloaded; they will be tried again at the next check.")
        .arg(count);
}

} // namespace UpdatePopupText
