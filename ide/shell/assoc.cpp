// File associations: the IDE as the program that opens source, project and query files.
//
// Windows 6 and later keep per-user classes under HKCU\Software\Classes; older systems write
// to the classes root.  Registering writes the application entry, each extension's default
// value (our program identifier "Zoquel.<type>") and the identifier's verb, command and icon.
// Removing deletes only what is ours: our program identifier always, the extension key only
// while its default value is still our identifier (another program may have taken the
// extension since); otherwise just our entry in its OpenWithList.
#include "ide.h"

#include <shlobj.h>

#include <cstdlib>
#include <cstring>

namespace {

const char kAppName[] = "Zoquel IDE";

HKEY rootOf(int newSystem) { return newSystem ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT; }
const char* prefixOf(int newSystem) { return newSystem ? "Software\\Classes\\" : ""; }

// The running program's full path.
void programPath(char (&path)[MAX_PATH]) {
  DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) path[0] = 0;
}

void commandLine(char (&out)[MAX_PATH + 16]) {
  char path[MAX_PATH];
  programPath(path);
  wsprintfA(out, "\"%s\" \"%%1\"", path);
}

// Creates (or opens) root\sub; 1 with the key.
int createKey(HKEY root, LPCSTR sub, HKEY* key) {
  return RegCreateKeyExA(root, sub, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE, NULL, key, NULL) == ERROR_SUCCESS;
}

// Sets a string value (NUL included) of an open key; 1 when set.
int setString(HKEY key, LPCSTR name, LPCSTR text) {
  return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)lstrlenA(text) + 1) == ERROR_SUCCESS;
}

// Creates root\sub and sets one of its string values; 1 when both were done.
int writeString(HKEY root, LPCSTR sub, LPCSTR name, LPCSTR text) {
  HKEY key;
  if (!createKey(root, sub, &key)) return 0;
  int done = setString(key, name, text);
  RegCloseKey(key);
  return done;
}

// Deletes root\sub with all its subkeys; a key that is not there counts as deleted.
int deleteTree(HKEY root, LPCSTR sub) {
  LONG r = RegDeleteTreeA(root, sub);
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

// 1 when the default value of root\sub is the text (without regard to case).
int defaultValueIs(HKEY root, LPCSTR sub, LPCSTR text) {
  HKEY key;
  if (RegOpenKeyExA(root, sub, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  char value[MAX_PATH];
  DWORD type = 0, size = sizeof value - 1;
  LONG r = RegQueryValueExA(key, NULL, NULL, &type, (LPBYTE)value, &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return 0;
  value[size] = 0;
  return lstrcmpiA(value, text) == 0;
}

// Sends WM_WININICHANGE for the window metrics to every top-level window, skipping hung ones.
void broadcastMetricsChange(void) {
  DWORD_PTR result;
  SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, (LPARAM) "WindowMetrics", SMTO_ABORTIFHUNG, 10000,
                      &result);
}

}  // namespace

int assocRegisterApplication(int newSystem, int registerIt) {
  HKEY root = rootOf(newSystem);
  char sub[MAX_PATH];
  if (!registerIt) {
    wsprintfA(sub, "%sApplications\\Zoquel.exe", prefixOf(newSystem));
    return deleteTree(root, sub);
  }
  wsprintfA(sub, "%sApplications\\Zoquel.exe\\shell\\open", prefixOf(newSystem));
  HKEY open;
  if (!createKey(root, sub, &open)) return 0;
  setString(open, "FriendlyAppName", kAppName);
  HKEY command;
  int made = createKey(open, "command", &command);
  if (made) {
    char line[MAX_PATH + 16];
    commandLine(line);
    setString(command, NULL, line);
    RegCloseKey(command);
  }
  RegCloseKey(open);
  return made;
}

int assocRegisterType(LPCSTR typeName, int newSystem, int iconId, int registerIt) {
  HKEY root = rootOf(newSystem);
  const char* prefix = prefixOf(newSystem);
  char progId[64], extension[MAX_PATH], sub[MAX_PATH];
  wsprintfA(progId, "Zoquel.%s", typeName);
  wsprintfA(extension, "%s.%s", prefix, typeName);
  if (!registerIt) {
    wsprintfA(sub, "%s%s", prefix, progId);
    int done = deleteTree(root, sub);
    if (defaultValueIs(root, extension, progId)) {
      done &= deleteTree(root, extension);
    } else {
      wsprintfA(sub, "%s\\OpenWithList\\Zoquel.exe", extension);
      done &= deleteTree(root, sub);
    }
    return done;
  }
  HKEY key;
  wsprintfA(sub, "%s\\OpenWithList\\Zoquel.exe", extension);
  if (createKey(root, sub, &key)) RegCloseKey(key);
  writeString(root, extension, NULL, progId);
  wsprintfA(sub, "%s%s\\shell\\open", prefix, progId);
  writeString(root, sub, "FriendlyAppName", kAppName);
  char line[MAX_PATH + 16];
  commandLine(line);
  wsprintfA(sub, "%s%s\\shell\\open\\command", prefix, progId);
  writeString(root, sub, NULL, line);
  char path[MAX_PATH], icon[MAX_PATH + 16];
  programPath(path);
  wsprintfA(icon, "%s,-%d", path, iconId);
  wsprintfA(sub, "%s%s\\DefaultIcon", prefix, progId);
  writeString(root, sub, NULL, icon);
  return 1;
}

void assocRefreshShell(int newSystem) {
  if (newSystem) {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
    return;
  }
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop\\WindowMetrics", 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    &key) != ERROR_SUCCESS)
    return;
  char size[32];
  DWORD type = 0, bytes = sizeof size - 1;
  if (RegQueryValueExA(key, "Shell Icon Size", NULL, &type, (LPBYTE)size, &bytes) == ERROR_SUCCESS &&
      type == REG_SZ) {
    size[bytes] = 0;
    char bigger[32];
    wsprintfA(bigger, "%d", std::atoi(size) + 1);
    if (setString(key, "Shell Icon Size", bigger)) {
      broadcastMetricsChange();
      setString(key, "Shell Icon Size", size);
      broadcastMetricsChange();
    }
  }
  RegCloseKey(key);
}

void assocRegister(int zq, int zqp, int zqq) {
  HCURSOR old = SetCursor(LoadCursorA(NULL, IDC_WAIT));
  OSVERSIONINFOA version;
  std::memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  int newSystem = GetVersionExA(&version) && version.dwMajorVersion > 5;
  assocRegisterApplication(newSystem, zq || zqp || zqq);
  assocRegisterType("Zq", newSystem, 170, zq);
  assocRegisterType("ZqP", newSystem, 171, zqp);
  assocRegisterType("ZqQ", newSystem, 172, zqq);
  assocRefreshShell(newSystem);
  SetCursor(old ? old : LoadCursorA(NULL, IDC_ARROW));
}
