/*
 * Defines the log category of the content tools, showing warnings and worse by default.
 */
#include "toollogging.h"

Q_LOGGING_CATEGORY(lcContentTool, "corvella.tools.content", QtWarningMsg)
