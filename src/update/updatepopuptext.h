#pragma once

#include <QString>
#include <optional>

// The texts the update dialog fills in, as plain functions of the updater's numbers.
namespace UpdatePopupText {

// bytes / 1048576 rounded to three decimals, halves up, in the shortest form: 0 → "0",
// 1048576 → "1", 1572864 → "1.5". Computed in integers, so that the boundary between
// two thousandths falls where the decimal rounding puts it.
QString megabytes(qint64 bytes);

// The content prompt: three lines, with the total size in MB.
QString contentText(qint64 bytes);
// The single-file prompt: three lines, the third beginning with one space.
QString singleFileText();
// The failure text: two lines, the first naming the day of the last update when there is
// one ("March 11, 2016", local time).
QString failureText(std::optional<qint64> lastUpdateMs);
// "March 11, 2016", or an empty text for a time that is no real last update (none, or
// not after 1970).
QString dateText(std::optional<qint64> ms);

// A whole percentage, kept within 0..100, followed by "%".
QString percentText(int percent);

// What the dialog says when files of an update could not be fetched.
QString failedFilesText(int count);

} // namespace UpdatePopupText
