/*
 * Defines the analytics log category, silent below warning level by default.
 */
#include "analytics/logging.h"

Q_LOGGING_CATEGORY(lcAnalytics, "corvella.analytics", QtWarningMsg)
