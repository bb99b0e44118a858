#pragma once

#include <QStringList>

class QTextStream;

// `corvella-content recognize --refs DIR FRAME...`: the recognition check for content
// authors, whole; the content tool passes the arguments after "recognize".
//
// Learns every reference in DIR, in file-name order: reference files (recognised by
// their content, whatever their name) and .jpg/.jpeg/.png pictures, which are turned
// into references the way the content tool makes reference files. Other files are
// passed over; a file that cannot be learnt is named on err. As in the app, at most 150
// references are learnt, with the scan screen's settings.
//
// Then, for each FRAME (a picture file, any size: cropped to 4:3 about its centre and
// scaled to 320 x 240, as the camera picture is), one line on out:
//   FRAME: NAME[, NAME...] TIME ms     the detected reference files, most certain first
//   FRAME: none TIME ms                nothing detected
// where TIME is the time detect() took. Each frame is detected on its own (nothing is
// followed from the frame before).
//
// Returns 0 when every frame was read, 1 when some frame could not be, 2 on a usage
// error or when DIR holds no reference that can be learnt.
int runRecognizeCommand(const QStringList &args, QTextStream &out, QTextStream &err);
