// A second process for the association tests: prints a registry key and everything below it,
// as this process reads the registry, one line a key and one a value, in the registry's order:
//   <path>                        a key (from the key named on the command line; "" for it)
//   <path> @<name>=<text> (<n>)   a string value: its text up to its first NUL, n its bytes
//   <path> @<name>=#<hex> (<n>)   a value of any other type: its bytes in hex
// The default value is named "@" alone.  Usage: regdump HKCU|HKCR|HKLM key; exit 1 when the key
// cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void dump(HKEY key, const std::string& path) {
  std::printf("%s\n", path.c_str());
  for (DWORD i = 0;; i++) {
    char name[16384];
    BYTE data[4096];
    DWORD nameChars = sizeof name, size = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &nameChars, NULL, &type, data, &size) != ERROR_SUCCESS) break;
    std::printf("%s @%s=", path.c_str(), name);
    if (type == REG_SZ || type == REG_EXPAND_SZ)
      std::printf("%.*s", (int)strnlen((const char*)data, size), (const char*)data);
    else
      for (DWORD b = 0; b < size; b++) std::printf(b ? "%02x" : "#%02x", data[b]);
    std::printf(" (%lu)\n", (unsigned long)size);
  }
  for (DWORD i = 0;; i++) {
    char name[256];
    DWORD chars = sizeof name;
    if (RegEnumKeyExA(key, i, name, &chars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
    HKEY sub;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    dump(sub, path.empty() ? name : path + "\\" + name);
    RegCloseKey(sub);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  HKEY root = !std::strcmp(argv[1], "HKCU") ? HKEY_CURRENT_USER
              : !std::strcmp(argv[1], "HKCR") ? HKEY_CLASSES_ROOT
                                              : HKEY_LOCAL_MACHINE;
  HKEY key;
  if (RegOpenKeyExA(root, argv[2], 0, KEY_READ, &key) != ERROR_SUCCESS) return 1;
  dump(key, "");
  RegCloseKey(key);
  return 0;
}
