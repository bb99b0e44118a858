/*
 * Media code's logging category; warnings and worse pass by default.
 */
#include "media/logging.h"

Q_LOGGING_CATEGORY(lcMedia, "corvella.media", QtWarningMsg)
