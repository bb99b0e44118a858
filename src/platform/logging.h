#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

// Soft precondition: logs the failed condition to the given category and returns from
// the calling function. With CORVELLA_STRICT_ABORT set in the environment, a failed
// expectation aborts instead, so a broken contract cannot hide in a debugging run.
#define CORVELLA_EXPECT(cond, category, ...)                                                       \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::corvellaExpectFailed(category(), #cond, __FILE__, __LINE__);                         \
            return __VA_ARGS__;                                                                    \
        }                                                                                          \
    } while (false)

void corvellaExpectFailed(const QLoggingCategory &category, const char *condition, const char *file,
                          int line);
