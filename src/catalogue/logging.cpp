/*
 * Defines the catalogue's logging category, which by default passes warnings and above.
 */
#include "catalogue/logging.h"

Q_LOGGING_CATEGORY(lcCatalogue, "corvella.catalogue", QtWarningMsg)
