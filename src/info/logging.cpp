/*
 * Defines the lcInfo category, with warnings and above enabled by default.
 */
#include "info/logging.h"

Q_LOGGING_CATEGORY(lcInfo, "corvella.info", QtWarningMsg)
