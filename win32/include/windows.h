// This layer's Windows API: the names, types and calling conventions of 32-bit Windows,
// implemented over the host system.  Code outside win32/ includes only this header.
#pragma once
#include "w32/types.h"
#include "w32/errors.h"
#include "w32/kernel.h"
#include "w32/files.h"
#include "w32/loader.h"
#include "w32/user.h"
#include "w32/gdi.h"
#include "w32/comdlg.h"
#include "w32/shell.h"
#include "w32/advapi.h"
