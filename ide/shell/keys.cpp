// The key table, its schemes and its [Keys] section, the accelerator table built from it, and
// the Customize dialog's Keys page.
#include "ide.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

// The rows in the order of the page and of the [Keys] section: key, flags, last taken key and
// flags, command, action.
IdeKeyBinding gIdeKeys[IDE_KEY_ROWS] = {
    {0, 0, 0, 0, 40001, "File: Open File"},
    {0, 0, 0, 0, 40003, "File: Save File"},
    {0, 0, 0, 0, 40004, "File: Save All Files"},
    {0, 0, 0, 0, 40005, "File: Close File"},
    {0, 0, 0, 0, 40000, "File: New File"},
    {0, 0, 0, 0, 40007, "File: Open an Existing Project"},
    {0, 0, 0, 0, 40010, "File: Create a New Project"},
    {0, 0, 0, 0, 40009, "File: Close Project"},
    {0, 0, 0, 0, 40008, "File: Save Project"},
    {0, 0, 0, 0, 40100, "IDE: View Next File"},
    {0, 0, 0, 0, 40030, "IDE: List Windows"},
    {0, 0, 0, 0, 40108, "Editor: Cut"},
    {0, 0, 0, 0, 40109, "Editor: Copy"},
    {0, 0, 0, 0, 40110, "Editor: Paste"},
    {0, 0, 0, 0, 40101, "Editor: Undo"},
    {0, 0, 0, 0, 40102, "Editor: Find"},
    {0, 0, 0, 0, 40113, "Editor: Find Next"},
    {0, 0, 0, 0, 40115, "Editor: Find in Files"},
    {0, 0, 0, 0, 40114, "Editor: Find Previous"},
    {0, 0, 0, 0, 40107, "Editor: Replace"},
    {0, 0, 0, 0, 40111, "Editor: Select All"},
    {0, 0, 0, 0, 40117, "Editor: Selection to Upper Case"},
    {0, 0, 0, 0, 40118, "Editor: Selection to Lower Case"},
    {0, 0, 0, 0, 40116, "Editor: Selection Replace Tabs with Spaces"},
    {0, 0, 0, 0, 40106, "Editor: Select Character"},
    {0, 0, 0, 0, 40105, "Editor: Select Line"},
    {0, 0, 0, 0, 40103, "Editor: Delete Rest of the Line"},
    {0, 0, 0, 0, 40120, "Editor: Toggle Bookmark"},
    {0, 0, 0, 0, 40121, "Editor: Next Bookmark"},
    {0, 0, 0, 0, 40122, "Editor: Previous Bookmark"},
    {0, 0, 0, 0, 40123, "Editor: Clear All Bookmarks"},
    {0, 0, 0, 0, 40104, "Editor: Delete Block or Current Line"},
    {0, 0, 0, 0, 40126, "Editor: Scroll Down One Line"},
    {0, 0, 0, 0, 40125, "Editor: Scroll Up One Line"},
    {0, 0, 0, 0, 40127, "Editor: Move to the Top of the Current Window"},
    {0, 0, 0, 0, 40128, "Editor: Move to the Bottom of the Current Window"},
    {0, 0, 0, 0, 40129, "Editor: Move to the Top of the Current Document"},
    {0, 0, 0, 0, 40130, "Editor: Move to the Bottom of the Current Document"},
    {0, 0, 0, 0, 40131, "Editor: Select Current Word"},
    {0, 0, 0, 0, 40112, "Editor: Go to Line"},
    {0, 0, 0, 0, 40206, "Debug: Start Debugging"},
    {0, 0, 0, 0, 40207, "Debug: Stop Debugging"},
    {0, 0, 0, 0, 40208, "Debug: Break Execution"},
    {0, 0, 0, 0, 40201, "Debug: Stepin"},
    {0, 0, 0, 0, 40202, "Debug: Stepover"},
    {0, 0, 0, 0, 40203, "Debug: Stepout"},
    {0, 0, 0, 0, 40204, "Debug: Run to Cursor"},
    {0, 0, 0, 0, 40205, "Debug: Go"},
    {0, 0, 0, 0, 40227, "Debug: Set/Clear Breakpoint"},
    {0, 0, 0, 0, 40213, "Debug: View Breakpoints"},
    {0, 0, 0, 0, 40209, "Debug: View CPU Registers"},
    {0, 0, 0, 0, 40211, "Debug: View Call Stack"},
    {0, 0, 0, 0, 40210, "Debug: View Memory"},
    {0, 0, 0, 0, 40212, "Debug: View Variables"},
    {0, 0, 0, 0, 40447, "Debug: View Disassembly"},
    {0, 0, 0, 0, 40056, "Build: Compile the Current File"},
    {0, 0, 0, 0, 40060, "Build: Compile the Current File and Run"},
    {0, 0, 0, 0, 40063, "Build: Compile the Active File"},
    {0, 0, 0, 0, 40061, "Build: Compile the Active File and Run"},
    {0, 0, 0, 0, 40067, "Build: Build the Active Project"},
    {0, 0, 0, 0, 40064, "Build: Build All"},
    {0, 0, 0, 0, 40065, "Build: Rebuild All"},
    {0, 0, 0, 0, 40062, "Build: Abort"},
};
// Goes up by one after each rebuild, once both handles are in place. Code that kept a copy of a
// handle can compare serials to learn that the handle has since been destroyed.
LONG gIdeAccelSerial;
// Holds just the bindings for which ideIsDebugCommand is true. They are duplicated here, not
// moved, so gIdeAccel has them as well. NULL when no such command has a key.
HACCEL gIdeDebugAccel;

namespace {

// ---- key names ----------------------------------------------------------------------------------
struct KeyName {
  int vk;
  const char* name;
};
// Serves two lookups: virtualKeyName turns a code into text, and the key dialog offers these
// entries after the letters and digits. A key left out here cannot be picked in the dialog and
// shows up as "(virt)" plus a character.
const KeyName kNamedKeys[] = {
    {112, "F1"},
    {113, "F2"},
    {114, "F3"},
    {115, "F4"},
    {116, "F5"},
    {117, "F6"},
    {118, "F7"},
    {119, "F8"},
    {120, "F9"},
    {121, "F10"},
    {122, "F11"},
    {123, "F12"},
    {27, "Esc"},
    {32, "Space"},
    {33, "PgUp"},
    {34, "PgDn"},
    {35, "End"},
    {36, "Home"},
    {37, "Left Arrow"},
    {38, "Up Arrow"},
    {39, "Right Arrow"},
    {40, "Down Arrow"},
    {45, "Ins"},
    {46, "Del"},
    {96, "Numeric keypad 0"},
    {97, "Numeric keypad 1"},
    {98, "Numeric keypad 2"},
    {99, "Numeric keypad 3"},
    {100, "Numeric keypad 4"},
    {101, "Numeric keypad 5"},
    {102, "Numeric keypad 6"},
    {103, "Numeric keypad 7"},
    {104, "Numeric keypad 8"},
    {105, "Numeric keypad 9"},
    {106, "Multiply key"},
    {107, "Add key"},
    {108, "Separator key"},
    {109, "Subtract key"},
    {110, "Decimal key"},
    {111, "Divide key"},
    {144, "Num Lock"},
    {145, "Scroll Lock"},
    {19, "Pause/Break"},
};
static_assert(sizeof kNamedKeys / sizeof kNamedKeys[0] == 43, "43 named keys");

// The name of a virtual key ("" when it has none); letters and digits name themselves.
void virtualKeyName(DWORD vk, char out[24]) {
  out[0] = 0;
  // Virtual key codes of letters and digits equal their ASCII capitals and digits, so 83 is simply
  // "S". Keypad digits have codes of their own, 96 to 105, and come from the table.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    out[0] = (char)vk;
    out[1] = 0;
    return;
  }
  for (const KeyName& k : kNamedKeys)
    if ((DWORD)k.vk == vk) {
      // Copies at most 23 characters and the terminator, so a longer name added to the table would
      // be cut, not overrun the buffer.
      lstrcpynA(out, k.name, 24);
      return;
    }
}

// ---- schemes ------------------------------------------------------------------------------------
const BYTE V = 0x01, S = 0x04 | 0x01, C = 0x08 | 0x01, A = 0x10 | 0x01;
// One binding of a scheme. Lookup goes by command, so the order of the entries does not matter
// while each command has one key; a command without an entry becomes unbound when the scheme is
// applied.
struct SchemeKey {
  WORD key;
  // Built from V, S, C and A, which each include the FVIRTKEY bit. C | S is therefore 0x0D:
  // virtual key 0x01, shift 0x04 and control 0x08.
  BYTE flags;
  int command;
};
struct Scheme {
  const char* name;
  // Decides whether keysApplyScheme sets or clears IdeFlagBriefKeys.
  bool brief;
  const SchemeKey* keys;
  int count;
};

// Letters are given as capitals because the entries are virtual key codes. Adding or removing a
// binding means changing the count asserted below the table too.
const SchemeKey kVs6[] = {
    {'X', C, 40108},          {'C', C, 40109},          {'V', C, 40110},          {'G', C | S, 40001},
    {'Z', C, 40101},          {'S', C, 40003},          {'S', C | S, 40004},      {'F', C, 40102},
    {VK_F3, V, 40113},        {VK_F3, S, 40114},        {'H', C, 40107},          {'G', C, 40112},
    {'K', C, 40120},          {'N', C, 40121},          {'P', C, 40122},          {'L', C, 40123},
    {'A', C, 40111},          {'M', C | S, 40104},      {'U', C | S, 40117},      {'U', C, 40118},
    {'Q', C | S, 40116},      {VK_DOWN, C, 40126},      {VK_UP, C, 40125},        {VK_PRIOR, C, 40127},
    {VK_NEXT, C, 40128},      {VK_HOME, C, 40129},      {VK_END, C, 40130},       {'W', C, 40131},
    {VK_F6, C, 40100},        {VK_DOWN, C | A, 40030},  {'L', A | S, 40103},      {VK_PAUSE, C, 40208},
    {VK_F11, V, 40201},       {VK_F10, V, 40202},       {VK_F11, S, 40203},       {VK_F9, V, 40227},
    {VK_F10, C, 40204},       {VK_F5, V, 40205},        {VK_F5, S, 40207},        {VK_F5, A, 40206},
    {'B', C | S, 40064},      {VK_F7, C, 40056},        {VK_F5, C, 40060},
};
static_assert(sizeof kVs6 / sizeof kVs6[0] == 43, "Visual Studio 6: 43 bindings");

// Ctrl+Home and Ctrl+End go to the edges of the window here and Ctrl+PgUp and Ctrl+PgDn to those
// of the document, the reverse of the other two schemes. Cut, copy and paste sit on the bare
// keypad minus, keypad plus and Ins.
const SchemeKey kBrief[] = {
    {'B', A, 40030},          {'C', A, 40106},          {'D', A, 40104},          {'E', A, 40001},
    {'D', C, 40126},          {'E', C, 40125},          {'G', A, 40112},          {'K', A, 40103},
    {'L', A, 40105},          {'N', A, 40100},          {'U', A, 40101},          {'W', A, 40003},
    {VK_F10, A, 40056},       {VK_F10, A, 40056},       {VK_HOME, C, 40127},      {VK_END, C, 40128},
    {VK_PRIOR, C, 40129},     {VK_NEXT, C, 40130},      {VK_SUBTRACT, C, 40005},  {VK_ADD, V, 40109},
    {VK_SUBTRACT, V, 40108},  {VK_INSERT, V, 40110},    {VK_F5, V, 40102},        {'T', A, 40107},
    {VK_F5, S, 40114},        {VK_F8, S, 40067},        {VK_F5, C, 40060},        {VK_F8, A, 40065},
    {VK_F10, V, 40202},       {VK_PAUSE, C, 40208},
};
static_assert(sizeof kBrief / sizeof kBrief[0] == 30, "Brief: 30 bindings");

// Compared with kVs6, Open File moves to Ctrl+O and 40104 to Ctrl+Shift+L. Seven commands gain a
// key, and 40100, 40030 and 40103 lose theirs: 43 + 7 - 3 = 47.
const SchemeKey kVs2005[] = {
    {'X', C, 40108},          {'C', C, 40109},          {'V', C, 40110},          {'O', C, 40001},
    {'Z', C, 40101},          {'S', C, 40003},          {'S', C | S, 40004},      {'F', C, 40102},
    {VK_F3, V, 40113},        {VK_F3, S, 40114},        {'H', C, 40107},          {'G', C, 40112},
    {'K', C, 40120},          {'N', C, 40121},          {'P', C, 40122},          {'L', C, 40123},
    {'A', C, 40111},          {'L', C | S, 40104},      {'U', C | S, 40117},      {'U', C, 40118},
    {'Q', C | S, 40116},      {VK_DOWN, C, 40126},      {VK_UP, C, 40125},        {VK_PRIOR, C, 40127},
    {VK_NEXT, C, 40128},      {VK_HOME, C, 40129},      {VK_END, C, 40130},       {'W', C, 40131},
    {VK_PAUSE, C, 40208},     {VK_F11, V, 40201},       {VK_F10, V, 40202},       {VK_F11, S, 40203},
    {VK_F9, V, 40227},        {VK_F10, C, 40204},       {VK_F5, V, 40205},        {VK_F5, S, 40207},
    {VK_F5, A, 40206},        {'B', C | S, 40064},      {VK_F7, C, 40056},        {VK_F5, C, 40060},
    {'F', C | S, 40115},      {'N', C | S, 40010},      {'B', C | A, 40213},      {'G', C | A, 40209},
    {'C', C | A, 40211},      {'M', C | A, 40210},      {'L', C | A, 40212},
};
static_assert(sizeof kVs2005 / sizeof kVs2005[0] == 47, "VS2005: 47 bindings");

// The position in this array is the scheme number that keysApplyScheme and keysMatchesScheme take.
// The page also adds the names to its box in this order and uses the selected index as that
// number, so reordering changes what callers get.
const Scheme kSchemes[] = {
    {"Visual Studio 6", false, kVs6, (int)(sizeof kVs6 / sizeof kVs6[0])},
    {"Brief", true, kBrief, (int)(sizeof kBrief / sizeof kBrief[0])},
    {"VS2005", false, kVs2005, (int)(sizeof kVs2005 / sizeof kVs2005[0])},
};
// Also the index in the scheme box where the custom entry goes, right after the built-in names.
const int kSchemeCount = (int)(sizeof kSchemes / sizeof kSchemes[0]);

// Gives the first entry for the command, or null when the scheme leaves it unbound. The scheme
// number is not checked here; both callers reject a bad one first.
const SchemeKey* schemeBinding(int scheme, int command) {
  const Scheme& s = kSchemes[scheme];
  for (int i = 0; i < s.count; i++)
    if (s.keys[i].command == command) return &s.keys[i];
  return nullptr;
}

void writeKeys(std::string& out) { keysWrite(out); }

}  // namespace

// ---- the table and the accelerators -------------------------------------------------------------
int keysCopyAccelerators(HACCEL table, ACCEL* out) {
  // With no destination buffer the call only reports how many entries the table has. A NULL table
  // counts as empty.
  int count = table ? CopyAcceleratorTableA(table, NULL, 0) : 0;
  if (count <= 0) return 0;
  if (count > IDE_KEY_ROWS)
    MsgPrintf("The accelerator table holds %d entries: only the first %d are used.\n", count, IDE_KEY_ROWS);
  // The caller's array must have room for IDE_KEY_ROWS entries. The result is the number really
  // copied, which is less than the table's count when the table is larger than that.
  return CopyAcceleratorTableA(table, out, IDE_KEY_ROWS);
}

// Turns a binding into display text: key 'S' with flags 0x0D gives "CTRL+SHIFT+S". An unbound row
// gives an empty string, and text too long for the caller's buffer is cut but still terminated.
void keysBindingText(DWORD key, DWORD flags, LPSTR out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!key) return;
  // Large enough for the worst case: "CTRL+ALT+SHIFT+" takes 15 characters and a name at most 23,
  // so the unchecked appends stay within 64 bytes.
  char text[64] = "";
  if (flags & FCONTROL) lstrcatA(text, "CTRL+");
  if (flags & FALT) lstrcatA(text, "ALT+");
  if (flags & FSHIFT) lstrcatA(text, "SHIFT+");
  char name[24];
  if (flags & FVIRTKEY) {
    virtualKeyName(key, name);
    // A virtual key without a name still gets visible text: code 91 becomes "(virt)[".
    if (!name[0]) std::snprintf(name, sizeof name, "(virt)%c", (char)key);
  } else {
    // Without FVIRTKEY the key is a character code, so it is shown as it stands.
    name[0] = (char)key;
    name[1] = 0;
  }
  lstrcatA(text, name);
  lstrcpynA(out, text, size);
}

// Loads the rows, falls back to the Visual Studio 6 scheme if none was stored, and builds the
// accelerators. The result is nonzero when the main table exists.
int keysRead(LPCSTR settingsText) {
  // Becomes true as soon as one row is present in the settings, even with the value 0. A user who
  // unbound every action thus keeps an empty table and does not get the default scheme back.
  bool any = false;
  for (IdeKeyBinding& row : gIdeKeys) {
    int value = iniReadInt("Keys", row.action, -1, settingsText);
    // A missing key reads as either default; a stored -1 as -1 under both.
    if (value != -1 || iniReadInt("Keys", row.action, -2, settingsText) == -1) any = true;
    if (value == -1) {
      row.key = row.flags = 0;
    } else {
      // The low 16 bits are the key and the next 16 the flags: 589907 splits into key 83 ('S') and
      // flags 9 (control and virtual key).
      row.key = (DWORD)value & 0xFFFF;
      row.flags = ((DWORD)value >> 16) & 0xFFFF;
    }
  }
  // Applying a scheme overwrites every row, so it must not run when only some are missing. In a
  // partly filled section the missing actions just stay unbound.
  if (!any) keysApplyScheme(IDE_SCHEME_VS6);
  settingsRegisterWriter("Keys", &writeKeys);
  return keysBuildAccelerators();
}

// Unbound rows are written as 0, not left out, which is how keysRead tells a deliberately empty
// table from one that was never saved.
void keysWrite(std::string& out) {
  iniWriteSection(out, "Keys");
  // Packs a row the way keysRead unpacks it: Ctrl+S is 9 * 65536 + 83 = 589907. The action text is
  // the setting's name, so rewording an action in gIdeKeys orphans its stored key.
  for (const IdeKeyBinding& row : gIdeKeys) iniWriteInt(out, row.action, (int)(row.flags * 65536 + row.key));
}

// Makes the current rows take effect. Edits to gIdeKeys alone change no accelerator until this
// runs.
int keysBuildAccelerators(void) {
  // The old tables are destroyed before the new ones exist, so a handle copied earlier is dead
  // from here on.
  if (gIdeAccel) DestroyAcceleratorTable(gIdeAccel);
  if (gIdeDebugAccel) DestroyAcceleratorTable(gIdeDebugAccel);
  gIdeAccel = gIdeDebugAccel = NULL;
  // A row yields at most one entry, so neither array can overflow.
  ACCEL table[IDE_KEY_ROWS], debug[IDE_KEY_ROWS];
  int n = 0, d = 0;
  for (IdeKeyBinding& row : gIdeKeys) {
    // Recorded for unbound rows too, hence before the skip below. The page compares against these
    // values to decide whether there is anything to apply.
    row.lastKey = row.key;
    row.lastFlags = row.flags;
    if (!row.key) continue;
    table[n].fVirt = (BYTE)row.flags;
    table[n].key = (WORD)row.key;
    table[n].cmd = (WORD)row.command;
    // Has to come before n moves on, since table[n] is the entry just filled in.
    if (ideIsDebugCommand((int)row.command)) debug[d++] = table[n];
    n++;
  }
  // Windows cannot create an accelerator table with no entries, so with nothing bound the handle
  // stays NULL.
  if (n > 0) gIdeAccel = CreateAcceleratorTableA(table, n);
  if (d > 0) gIdeDebugAccel = CreateAcceleratorTableA(debug, d);
  // Raised last, so whoever sees the new serial also finds the new handles.
  InterlockedIncrement(&gIdeAccelSerial);
  return gIdeAccel != NULL;
}

// Replaces every row and the Brief flag, but not the accelerators or the last taken keys;
// keysBuildAccelerators must follow for the keys to work. A number out of range changes nothing.
void keysApplyScheme(int scheme) {
  if (scheme < 0 || scheme >= kSchemeCount) return;
  for (IdeKeyBinding& row : gIdeKeys) {
    const SchemeKey* b = schemeBinding(scheme, row.command);
    row.key = b ? b->key : 0;
    row.flags = b ? b->flags : 0;
  }
  if (kSchemes[scheme].brief)
    gIDEFlags |= IdeFlagBriefKeys;
  else
    gIDEFlags &= ~IdeFlagBriefKeys;
}

// True only if every row agrees, so one changed key makes the table a custom one. The Brief flag
// plays no part in the comparison.
int keysMatchesScheme(int scheme) {
  if (scheme < 0 || scheme >= kSchemeCount) return 0;
  for (const IdeKeyBinding& row : gIdeKeys) {
    const SchemeKey* b = schemeBinding(scheme, row.command);
    // A row the scheme does not bind must have no key; its flags are ignored then, as they mean
    // nothing without one.
    if (b ? (row.key != b->key || row.flags != b->flags) : row.key != 0) return 0;
  }
  return 1;
}

// Resets the rows to what the given table holds, dropping edits not yet applied. A NULL table
// unbinds everything.
void keysTakeFromAccelerators(HACCEL table) {
  ACCEL entries[IDE_KEY_ROWS];
  int n = keysCopyAccelerators(table, entries);
  for (IdeKeyBinding& row : gIdeKeys) {
    // A command the table does not hold is unbound.
    row.key = row.flags = 0;
    // The loop runs on after a match, so if a command has several entries the last one wins; a row
    // can show only one key.
    for (int i = 0; i < n; i++)
      if (entries[i].cmd == row.command) {
        row.key = entries[i].key;
        row.flags = entries[i].fVirt;
      }
    // Makes the row count as unchanged, so applying right after this call rebuilds nothing.
    row.lastKey = row.key;
    row.lastFlags = row.flags;
  }
}

// ---- the Keys page (188) and the key dialog (189) -----------------------------------------------
namespace {

const int kList = 1136, kSchemeBox = 1405;
// kNoBinding is both the id of a button and the result with which the key dialog closes after it,
// next to IDOK and IDCANCEL.
const int kCtrl = 1450, kAlt = 1451, kShift = 1452, kKeyBox = 1453, kNoBinding = 1454;

struct PageState {
  // The masked flag bit itself, not a 0 or 1, so that cancelling can OR it straight back into
  // gIDEFlags.
  DWORD briefAtOpen;
  // Direction of the next column click, not of the last one; false means ascending.
  bool sortDown;
};
PageState gPage;

void addKeyChoice(HWND box, const char* name, int vk) {
  // The box reports where the string landed, which in a sorted box need not be the end. The key
  // code is attached at that index, so later code reads the item data and never relies on
  // position.
  int at = (int)SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)name);
  if (at >= 0) SendMessageA(box, CB_SETITEMDATA, at, vk);
}

// Edits one row of gIdeKeys, whose index arrives as lParam and is kept in DWLP_USER for the later
// messages. The row is written only on OK or No Binding, and the accelerators wait until the page
// is applied.
INT_PTR CALLBACK keyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      const IdeKeyBinding& row = gIdeKeys[lParam];
      SetWindowTextA(dialog, row.action);
      CheckDlgButton(dialog, kCtrl, (row.key && (row.flags & FCONTROL)) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kAlt, (row.key && (row.flags & FALT)) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kShift, (row.key && (row.flags & FSHIFT)) ? BST_CHECKED : BST_UNCHECKED);
      HWND box = GetDlgItem(dialog, kKeyBox);
      char name[2] = {0, 0};
      for (char c = 'A'; c <= 'Z'; c++) addKeyChoice(box, (name[0] = c, name), c);
      for (char c = '0'; c <= '9'; c++) addKeyChoice(box, (name[0] = c, name), c);
      for (const KeyName& k : kNamedKeys) addKeyChoice(box, k.name, k.vk);
      int count = (int)SendMessageA(box, CB_GETCOUNT, 0, 0);
      // Item data are virtual key codes, so a character binding must not be looked up here: the
      // character 'p' is 112, which would select F1.
      if (row.key && (row.flags & FVIRTKEY))
        for (int i = 0; i < count; i++)
          if ((DWORD)SendMessageA(box, CB_GETITEMDATA, i, 0) == row.key) SendMessageA(box, CB_SETCURSEL, i, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      int self = (int)GetWindowLongPtrA(dialog, DWLP_USER);
      switch (LOWORD(wParam)) {
        case IDOK: {
          int at = (int)SendDlgItemMessageA(dialog, kKeyBox, CB_GETCURSEL, 0, 0);
          // With no key chosen there is nothing to store, so the dialog beeps and stays open.
          if (at < 0) {
            MessageBeep(MB_OK);
            return TRUE;
          }
          DWORD key = (DWORD)SendDlgItemMessageA(dialog, kKeyBox, CB_GETITEMDATA, at, 0);
          DWORD flags = FVIRTKEY | FNOINVERT;
          if (IsDlgButtonChecked(dialog, kCtrl) == BST_CHECKED) flags |= FCONTROL;
          if (IsDlgButtonChecked(dialog, kShift) == BST_CHECKED) flags |= FSHIFT;
          if (IsDlgButtonChecked(dialog, kAlt) == BST_CHECKED) flags |= FALT;
          for (int i = 0; i < IDE_KEY_ROWS; i++)
            if (i != self && gIdeKeys[i].key == key && gIdeKeys[i].flags == flags) {
              ManAuxMsgBox(dialog, MB_OK | MB_ICONWARNING, "Conflict with: %s", gIdeKeys[i].action);
              return TRUE;
            }
          gIdeKeys[self].key = key;
          gIdeKeys[self].flags = flags;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case kNoBinding:
          gIdeKeys[self].key = gIdeKeys[self].flags = 0;
          EndDialog(dialog, kNoBinding);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

// The key column of every list row, from the row its item stands for.
void refillList(HWND page) {
  // Sorting moves items around, so list position i need not be row i of gIdeKeys. The row index
  // travels in each item's lParam, and an item that cannot be read or has an index out of range is
  // skipped.
  HWND list = GetDlgItem(page, kList);
  int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; i++) {
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_PARAM;
    item.iItem = i;
    if (!ListView_GetItem(list, &item) || item.lParam < 0 || item.lParam >= IDE_KEY_ROWS) continue;
    const IdeKeyBinding& row = gIdeKeys[item.lParam];
    char text[64];
    keysBindingText(row.key, row.flags, text, sizeof text);
    ListView_SetItemText(list, i, 1, text);
  }
}

// The scheme box: the scheme the table matches, else a custom entry of its own.
void evaluateSchemes(HWND page) {
  HWND box = GetDlgItem(page, kSchemeBox);
  while (SendMessageA(box, CB_GETCOUNT, 0, 0) > kSchemeCount) SendMessageA(box, CB_DELETESTRING, kSchemeCount, 0);
  int chosen = -1;
  // Stops at the first scheme that matches.
  for (int s = 0; s < kSchemeCount && chosen < 0; s++)
    if (keysMatchesScheme(s)) chosen = s;
  // Reached with just the built-in names in the box, so the new entry follows them. An edited
  // table keeps the Brief flag of the scheme last applied, which is what picks the label.
  if (chosen < 0)
    chosen = (int)SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)((gIDEFlags & IdeFlagBriefKeys) ? "Custom (Brief)" : "Custom"));
  // Setting the selection from code sends no CBN_SELCHANGE, so this does not lead back into the
  // page's handler.
  SendMessageA(box, CB_SETCURSEL, chosen, 0);
}

// The first two arguments are the items' lParams, that is, rows of gIdeKeys. The third packs the
// column in its low word and a descending flag in its high word.
int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM how) {
  const IdeKeyBinding& x = gIdeKeys[a];
  const IdeKeyBinding& y = gIdeKeys[b];
  int r = 0;
  if (LOWORD(how) == 1) {
    char tx[64], ty[64];
    keysBindingText(x.key, x.flags, tx, sizeof tx);
    keysBindingText(y.key, y.flags, ty, sizeof ty);
    r = lstrcmpiA(tx, ty);
  }
  // Breaks ties between equal key texts and is the whole comparison for the action column. Unbound
  // rows all have empty text, so they group together in order of action.
  if (r == 0) r = std::strcmp(x.action, y.action);
  return HIWORD(how) ? -r : r;
}

void fillPage(HWND page) {
  HWND list = GetDlgItem(page, kList);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  ListView_SetBkColor(list, settingsColour("colorlistview"));
  LVCOLUMNA col;
  std::memset(&col, 0, sizeof col);
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 260;
  col.pszText = (LPSTR) "Action";
  ListView_InsertColumn(list, 0, &col);
  col.cx = 120;
  col.pszText = (LPSTR) "Key Assignemnt";
  ListView_InsertColumn(list, 1, &col);
  for (int i = 0; i < IDE_KEY_ROWS; i++) {
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = (LPSTR)gIdeKeys[i].action;
    // Ties the item to its row for good; refilling, sorting and editing all depend on it.
    item.lParam = i;
    ListView_InsertItem(list, &item);
  }
  // Needs the columns and items to exist already, as it only sets the text of the second column.
  refillList(page);
  HWND box = GetDlgItem(page, kSchemeBox);
  for (const Scheme& s : kSchemes) SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)s.name);
  evaluateSchemes(page);
}

void editRow(HWND page, int listItem) {
  HWND list = GetDlgItem(page, kList);
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = listItem;
  // A double click on empty space arrives as item -1 and is ignored.
  if (listItem < 0 || !ListView_GetItem(list, &item) || item.lParam < 0 || item.lParam >= IDE_KEY_ROWS) return;
  INT_PTR r = DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(189), page, &keyDialogProc, item.lParam);
  // Cancelling, or a dialog that failed to open, leaves the page alone. After a change the whole
  // list is refreshed and the scheme is worked out again, since one key can turn a scheme into a
  // custom table or back.
  if (r == IDOK || r == kNoBinding) {
    refillList(page);
    evaluateSchemes(page);
  }
}

}  // namespace

INT_PTR CALLBACK keysPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Saved before the user can pick a scheme, because picking one changes the flag at once.
      gPage.briefAtOpen = gIDEFlags & IdeFlagBriefKeys;
      gPage.sortDown = false;
      // Must precede fillPage, which shows whatever the rows hold. Starting from the live table
      // also makes every row count as unchanged.
      keysTakeFromAccelerators(gIdeAccel);
      fillPage(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kSchemeBox && HIWORD(wParam) == CBN_SELCHANGE) {
        // Indexes below kSchemeCount are built-in schemes. The custom entry after them stands for
        // the accelerators in force, so choosing it reloads those and discards pending edits.
        int at = (int)SendDlgItemMessageA(page, kSchemeBox, CB_GETCURSEL, 0, 0);
        if (at >= 0 && at < kSchemeCount)
          keysApplyScheme(at);
        else if (at >= kSchemeCount)
          keysTakeFromAccelerators(gIdeAccel);
        refillList(page);
        evaluateSchemes(page);
        return TRUE;
      }
      break;
    case WM_NOTIFY: {
      NMHDR* h = (NMHDR*)lParam;
      if (!h || h->idFrom != (UINT_PTR)kList) break;
      if (h->code == NM_DBLCLK) {
        editRow(page, ((NMITEMACTIVATE*)lParam)->iItem);
        return TRUE;
      }
      if (h->code == LVN_COLUMNCLICK) {
        NMLISTVIEW* v = (NMLISTVIEW*)lParam;
        // Sorts with the current direction before it is flipped, so the first click sorts
        // ascending and the next descending. The direction is shared by both columns.
        ListView_SortItems(h->hwndFrom, &compareRows, MAKELPARAM(v->iSubItem == 1 ? 1 : 0, gPage.sortDown ? 1 : 0));
        gPage.sortDown = !gPage.sortDown;
        return TRUE;
      }
      break;
    }
    case WM_IDE_PAGEAPPLY: {
      bool changed = false;
      for (const IdeKeyBinding& row : gIdeKeys)
        if (row.key != row.lastKey || row.flags != row.lastFlags) changed = true;
      // Rebuilding also updates the last taken keys, so a second apply without new edits does
      // nothing. Cancel is disabled because the old accelerators are gone by then.
      if (changed) {
        keysBuildAccelerators();
        EnableWindow(GetDlgItem(GetParent(page), IDCANCEL), FALSE);
      }
      return TRUE;
    }
    // The Brief flag is not part of an accelerator table, so it is put back from the value saved
    // at opening, separately from the rows.
    case WM_IDE_PAGECANCEL:
      // The rows go back to the table the page did not apply.
      gIDEFlags = (gIDEFlags & ~IdeFlagBriefKeys) | gPage.briefAtOpen;
      keysTakeFromAccelerators(gIdeAccel);
      return TRUE;
  }
  return FALSE;
}
