/*
 * Logs a failed expectation as a warning with its source position, then aborts when
 * CORVELLA_STRICT_ABORT is set, even to an empty value.
 */
#include "platform/logging.h"

#include <cstdlib>

Q_LOGGING_CATEGORY(lcPlatform, "corvella.platform", QtWarningMsg)

void corvellaExpectFailed(const QLoggingCategory &category, const char *condition, const char *file,
                          int line)
{
    qCWarning(category, "expectation failed: %s (%s:%d)", condition, file, line);
    if (qEnvironmentVariableIsSet("CORVELLA_STRICT_ABORT"))
        std::abort();
}
