/*
 * Defines the toolkit's logging category, which by default lets through warnings and above.
 */
#include "toolkit/logging.h"

Q_LOGGING_CATEGORY(lcToolkit, "corvella.toolkit", QtWarningMsg)
