/*
 * Defines the log category for content code; by default it shows warnings and worse.
 */
#include "content/logging.h"

Q_LOGGING_CATEGORY(lcContent, "corvella.content", QtWarningMsg)
