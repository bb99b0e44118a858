/*
 * Defines the updater's log category, silent below warnings unless enabled.
 */
#include "update/logging.h"

Q_LOGGING_CATEGORY(lcUpdate, "corvella.update", QtWarningMsg)
