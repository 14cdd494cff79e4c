// The rebar control ("ReBarWindow32").
#include <commctrl.h>
