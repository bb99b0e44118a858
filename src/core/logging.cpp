/*
 * Defines the core log category; by default only warnings and worse appear.
 */
#include "core/logging.h"

Q_LOGGING_CATEGORY(lcCore, "corvella.core", QtWarningMsg)
