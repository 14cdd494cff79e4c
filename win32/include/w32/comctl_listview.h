// The list view ("SysListView32"), report mode: rows of items and sub-items under a header.
#pragma once
#include "types.h"
#include "user.h"
#include "comctl_imagelist.h"
#include "comctl_header.h"

#define WC_LISTVIEWA "SysListView32"
#define WC_LISTVIEW  WC_LISTVIEWA
