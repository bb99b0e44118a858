/*
 * Builds the update dialog's texts from the numbers handed in and keeps no state between calls.
 * Sentences are translated at each call under the context "UpdatePopupText", so they follow the
 * language installed at that moment. megabytes() supplies the size in contentText(), and
 * dateText() the day in failureText(), where an empty date selects the sentence without one. Lines
 * of a text are joined by line feeds.
 */
#include "update/updatepopuptext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <array>

namespace UpdatePopupText {

namespace {
constexpr qint64 MEGABYTE = 1048576;

// QT_TRANSLATE_NOOP only marks the names for translation, as this table is filled before a
// translator can be installed; dateText() translates the one it picks. The order is the
// calendar's, since the index is the month less one.
const std::array<const char *, 12> MONTHS = {QT_TRANSLATE_NOOP("UpdatePopupText", "January"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "February"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "March"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "April"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "May"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "June"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "July"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "August"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "September"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "October"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "November"),
                                             QT_TRANSLATE_NOOP("UpdatePopupText", "December")};
} // namespace

QString megabytes(qint64 bytes)
{
    // Zero and negative sizes end here, so the divisions below deal with positive numbers only.
    if (bytes <= 0)
        return QStringLiteral("0");
    // Whole megabytes and the rest apart, so that the thousandfold never overflows.
    const qint64 whole = bytes / MEGABYTE;
    const qint64 rest = bytes % MEGABYTE;
    // Adding half a megabyte before dividing rounds halves up. 1572864 gives whole 1 and rest
    // 524288, hence 1000 + 500 = 1500. A rest that rounds up to 1000 carries over: 2097151 gives
    // 1000 + 1000 = 2000, shown as "2".
    const qint64 thousandths = whole * 1000 + (rest * 1000 + MEGABYTE / 2) / MEGABYTE;
    const qint64 units = thousandths / 1000;
    const qint64 fraction = thousandths % 1000;
    if (fraction == 0)
        return QString::number(units);
    // The padding keeps the place of the digits: 1050 thousandths leave a fraction of 50, written
    // "050" and cut to "05", for "1.05" rather than "1.5". The loop stops because a fraction of
    // zero has already returned.
    QString decimals = QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return QString::number(units) + QLatin1Char('.') + decimals;
}

QString contentText(qint64 bytes)
{
    return QStringList{
        QCoreApplication::translate("UpdatePopupText", "Corvella has found updated content."),
        //: %1 is the size in megabytes, with up to three decimals
        QCoreApplication::translate("UpdatePopupText", "Total Update Size - %1 MB")
            .arg(megabytes(bytes)),
        QCoreApplication::translate("UpdatePopupText",
                                    "Click Continue if you would like to download.")}
        .join(QLatin1Char('\n'));
}

QString singleFileText()
{
    // The source text is also the key for its translation, so changing even the leading space of
    // the third line loses the translation until that is updated too.
    return QStringList{
        QCoreApplication::translate("UpdatePopupText",
                                    "Corvella requires this content to be downloaded."),
        QCoreApplication::translate("UpdatePopupText",
                                    "(Once downloaded it will be available permanently.)"),
        QCoreApplication::translate("UpdatePopupText",
                                    " Click Continue if you would like to download.")}
        .join(QLatin1Char('\n'));
}

QString dateText(std::optional<qint64> ms)
{
    if (!ms || *ms <= 0)
        return {};
    // The day is taken in local time, so a moment near midnight can fall on different days in
    // different time zones. A valid date has a month from 1 to 12, which keeps the index into
    // MONTHS in range.
    const QDate date = QDateTime::fromMSecsSinceEpoch(*ms).date();
    if (!date.isValid() || date.year() <= 1970)
        return {};
    //: A day: %1 the month's name, %2 the day of the month, %3 the year ("March 11, 2016")
    return QCoreApplication::translate("UpdatePopupText", "%1 %2, %3")
        .arg(QCoreApplication::translate("UpdatePopupText", MONTHS.at(size_t(date.month() - 1))))
        .arg(date.day())
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString failureText(std::optional<qint64> lastUpdateMs)
{
    // Empty both when there is no time and when dateText() rejects it, so one test covers the two
    // cases.
    const QString date = dateText(lastUpdateMs);
    // Before the first update there is no day to name.
    const QString first =
        date.isEmpty()
            ? QCoreApplication::translate("UpdatePopupText", "Corvella has been unable to update.")
            //: %1 is the day of the last update ("March 11, 2016")
            : QCoreApplication::translate("UpdatePopupText",
                                          "Corvella has been unable to update since %1.")
                  .arg(date);
    return first + QLatin1Char('\n') +
           QCoreApplication::translate(
               "UpdatePopupText",
               "You can check for updates manually via the Info page once you are online.");
}

QString percentText(int percent)
{
    // Values outside the range are clamped: 104 gives "100%" and -3 gives "0%".
    return QString::number(qBound(0, percent, 100)) + QLatin1Char('%');
}

QString failedFilesText(int count)
{
    // One file has a text of its own in English; other counts take the plural forms of
    // the language shown.
    if (count == 1)
        return QCoreApplication::translate(
            "UpdatePopupText",
            "1 file could not be downloaded; it will be tried again at the next check.");
    // count replaces %n and selects the plural form in the translation. With no translation loaded
    // only the number is filled in, which would read "1 files" without the branch above.
    return QCoreApplication::translate(
        "UpdatePopupText",
        "%n files could not be downloaded; they will be tried again at the next check.", nullptr,
        count);
}

} // namespace UpdatePopupText
