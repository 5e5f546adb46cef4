// Built into the STEP module only: the symbol the program looks up once it has loaded it.
#include "step_export/step_module.h"

extern "C" __attribute__((visibility("default"))) tobrisk::StepExportEntry tobrisk_step_export_entry() {
    return &tobrisk::export_step_solid_from_project;
}
