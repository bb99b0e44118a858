// ManualAnimationDriver is defined in its header, so that the tests of every folder can
// use it without compiling this folder's files. This unit remains for the build files
// that still list it as a source.
#include "manualanimationdriver.h"
