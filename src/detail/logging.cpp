/*
 * Defines the detail views' logging category; by default it passes warnings and above, so
 * qCDebug() lines stay silent until it is enabled.
 */
#include "detail/logging.h"

Q_LOGGING_CATEGORY(lcDetail, "corvella.detail", QtWarningMsg)
