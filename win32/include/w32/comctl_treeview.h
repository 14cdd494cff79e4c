// The tree view ("SysTreeView32"): a hierarchy of labelled items with images, states and item
// data, expanded and collapsed by the user.
#pragma once
#include "types.h"
#include "user.h"
#include "comctl_imagelist.h"

#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEW  WC_TREEVIEWA

struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;
