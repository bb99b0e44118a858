#include "catalogue/scanmodule.h"

// The scan part linked into the program: no module to open.
ScanModule *ScanModule::get(QString *)
{
    return corvella_scan_module();
}
