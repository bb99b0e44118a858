/*
 * Defines the recognition logging category, whose debug and info messages are off by default.
 */
#include "recognition/logging.h"

Q_LOGGING_CATEGORY(lcRecognition, "corvella.recognition", QtWarningMsg)
