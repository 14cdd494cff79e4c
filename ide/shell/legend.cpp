// The icons legend: what each image of the modules tree means.
#include "ide.h"

HWND ideShowIconsLegend(HWND) { return NULL; }
