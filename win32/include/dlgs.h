// The identifiers of the common dialogs' standard controls, under the name Windows code includes
// them by.  The explorer-style file dialog: stc4 "Look in:" and cmb2 its folders, ctl1 the button
// up a level, lst2 the file view (a "SHELLDLL_DefView" holding a "SysListView32"), stc3 and edt1
// (cmb13 names the same edit) the file name, stc2 and cmb1 the filters, chx1 read-only.
#pragma once

#define chx1     0x0410
#define pshHelp  0x040e
#define stc1     0x0440
#define stc2     0x0441
#define stc3     0x0442
#define stc4     0x0443
#define stc32    0x045f
#define lst1     0x0460
#define lst2     0x0461
#define cmb1     0x0470
#define cmb2     0x0471
#define cmb13    0x047c
#define edt1     0x0480
#define ctl1     0x04a0
