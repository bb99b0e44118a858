/*
 * Defines the shell's logging category, which by default drops messages below warning level.
 */
#include "shell/logging.h"

Q_LOGGING_CATEGORY(lcShell, "corvella.shell", QtWarningMsg)
