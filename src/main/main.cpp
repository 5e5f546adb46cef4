// Tobrisk: one executable, one frameless window on the embedded web application.
#include "main/host/host.h"

int main() { return tobrisk::run_application(); }
