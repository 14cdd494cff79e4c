// The module definition file and the C header of a compiled module, written next to its DLL so
// that programs in other languages can call it.  Both are made from the loaded module's export
// rows and its symbol list.  Symbol nodes and type descriptors live in the mapped module: every
// read of them is checked first (a damaged module gives what could be read and an error).
#include "services.h"

#include <orbin.h>
#include <rtl_types.h>

#include "modfile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int kMaxName = 4096;       // longest name text read from a symbol list or descriptor
const int kMaxFields = 4096;     // most fields of one field list
const int kMaxParams = 4096;     // most parameters of one routine
const int kMaxEnumNames = 256;   // an enumeration has at most 255 names
const size_t kMaxSymbols = 1u << 20;

// A text read from the module, or nullptr when it is not readable.
const char* readText(const char* s) { return s && ideMemStrLen(s, kMaxName) >= 0 ? s : nullptr; }

bool readWord(const void* p, DWORD* out) {
  if (!ideMemReadable(p, 4)) return false;
  std::memcpy(out, p, 4);
  return true;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  if (n < 0) return std::string();
  if ((size_t)n < sizeof buffer) return std::string(buffer, (size_t)n);
  std::string out((size_t)n + 1, '\0');
  va_start(args, fmt);
  std::vsnprintf(&out[0], out.size(), fmt, args);
  va_end(args);
  out.resize((size_t)n);
  return out;
}

// One symbol of the module's list, read once.
struct Symbol {
  const VeskSymbNode* node;
  std::string name;
  BYTE kind;
};

// One parameter of a routine.
struct Param {
  DWORD mode;
  const void* type;
};

// The module's symbols by name (the first of each name), and the names of its type symbols by
// descriptor.  `damaged` when the list could not be read to its end.
struct SymbolList {
  std::vector<Symbol> symbols;
  std::unordered_map<std::string, size_t> byName;
  std::unordered_map<const void*, std::string> typeNames;
  bool damaged = false;

  explicit SymbolList(const VeskSymbNode* head) {
    std::set<const VeskSymbNode*> seen;
    for (const VeskSymbNode* s = head; s; s = s->next) {
      if (!ideMemReadable(s, sizeof(VeskSymbNode)) || !seen.insert(s).second || seen.size() > kMaxSymbols) {
        damaged = true;
        break;
      }
      const char* name = readText(s->name);
      if (!name) {
        damaged = true;
        continue;
      }
      symbols.push_back({s, name, s->kind});
      byName.emplace(name, symbols.size() - 1);
      DWORD type;
      if (s->kind == VeskSymbType && readWord(payload(s), &type) && type)
        typeNames.emplace((const void*)(ULONG_PTR)type, name);
    }
  }
  static const BYTE* payload(const VeskSymbNode* s) { return (const BYTE*)s + sizeof(VeskSymbNode); }
  const Symbol* find(const std::string& name) const {
    auto at = byName.find(name);
    return at == byName.end() ? nullptr : &symbols[at->second];
  }
  // The type of a data object ('q'); false when its payload cannot be read.
  static bool dataType(const Symbol& s, const void** type) {
    DWORD word;
    if (!readWord(payload(s.node), &word)) return false;
    *type = (const void*)(ULONG_PTR)word;
    return true;
  }
  // A routine's convention and parameters; false when the payload cannot be read.
  static bool routine(const Symbol& s, DWORD* convention, std::vector<Param>* params) {
    const BYTE* p = payload(s.node);
    DWORD count;
    if (!readWord(p, convention) || !readWord(p + 4, &count) || count > (DWORD)kMaxParams ||
        (count && !ideMemReadable(p + 8, 8 * count)))
      return false;
    for (DWORD i = 0; i < count; i++) {
      VeskSymbParam v;
      std::memcpy(&v, p + 8 + 8 * i, sizeof v);
      params->push_back({v.mode, v.type});
    }
    return true;
  }
};

bool isPred(BYTE kind) { return (kind & 0x3F) == VeskSymbPred; }

// The module file's path without its extension: "<folder>\<base name>".
std::string stemOf(const char* path) {
  std::string p = path ? path : "";
  size_t slash = p.find_last_of("\\/");
  size_t dot = p.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  return p;
}

std::string baseNameOf(const std::string& stem) {
  size_t slash = stem.find_last_of("\\/");
  return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

// Creates the file and writes the text; 1, or 0 with the error printed.
int writeTextFile(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    MsgPrintf("\nERROR: Failed to create %s.\n", path.c_str());
    return 0;
  }
  DWORD written = 0;
  BOOL ok = WriteFile(h, text.data(), (DWORD)text.size(), &written, NULL) && written == text.size();
  ok = CloseHandle(h) && ok;
  if (!ok) {
    DeleteFileA(path.c_str());
    MsgPrintf("\nERROR: Failed to create %s.\n", path.c_str());
    return 0;
  }
  return 1;
}

// The rows written to both files: public, with an ordinal (row 0, _ModuleDataStart, has none).
bool considered(const VeskEntry& row) { return (row.flags & VeskEntryPublic) && row.ordinal != 0; }

const char* rowName(const VeskEntry& row) { return row.name ? row.name : row.exportName ? row.exportName : ""; }

// ---- the C header's types ------------------------------------------------------------------------
enum Placeholder { PhBigInt, PhFile, PhReal, PhUnion, PhString, PhUnknown, PhCount };

struct Field {
  std::string name;  // "" when unnamed
  const void* type;
};

// What the header needs of one descriptor.
struct TypeInfo {
  unsigned kind = 0;
  std::vector<std::string> names;  // an enumeration's names
  bool isEnum = false;
  const void* namesTable = nullptr;
  std::vector<Field> fields;       // lists and structures
  const void* elem = nullptr;      // arrays
  int length = 0;
};

class HeaderWriter {
 public:
  HeaderWriter(const SymbolList& symbols) : symbols_(symbols) {}

  bool damaged() const { return damaged_; }
  std::string text() const { return out_; }

  // Step 4: the types of the exported data objects and of the parameters of the routines.
  void collect(const ModuleTableEntry* e) {
    for (LONG i = 0; i < e->entryCount; i++) {
      const VeskEntry& row = e->entries[i];
      if (!considered(row)) continue;
      char plain[512];
      DWORD bytes;
      linkSplitDecoratedName(rowName(row), plain, sizeof plain, &bytes);
      const Symbol* s = symbols_.find(row.flags & VeskEntryData ? rowName(row) : plain);
      if (!s) continue;
      if ((row.flags & VeskEntryData) && s->kind == VeskSymbTypedConst) {
        const void* type = nullptr;
        if (!SymbolList::dataType(*s, &type)) {
          damaged_ = true;
          continue;
        }
        if (type) collectType(type);
        declarations_.push_back({s, true, type, 0, {}});
      } else if (!(row.flags & VeskEntryData) && VESK_SYMB_IS_ROUTINE(s->kind) && !isPred(s->kind)) {
        Declaration d{s, false, nullptr, 0, {}};
        if (!SymbolList::routine(*s, &d.convention, &d.params)) {
          damaged_ = true;
          continue;
        }
        for (const Param& p : d.params) collectType(p.type);
        declarations_.push_back(d);
      }
    }
  }

  // Steps 5 to 7.
  void write() {
    static const char* const kPlaceholders[PhCount] = {
        "#ifndef ZQBIGINTPT\n  #define ZQBIGINTPT void*\n#endif\n\n", "#ifndef ZQFILE\n  #define ZQFILE void*\n#endif\n\n",
        "#ifndef ZQREAL\n  #define ZQREAL double\n#endif\n\n",       "#ifndef ZQUNION\n  #define ZQUNION void*\n#endif\n\n",
        "#ifndef ZQSTRING\n  #define ZQSTRING char*\n#endif\n\n",     "#ifndef ZQUNKNOWN\n#define ZQUNKNOWN void*\n#endif\n\n"};
    for (int i = 0; i < PhCount; i++)
      if (placeholders_[i]) out_ += kPlaceholders[i];
    for (const void* t : collected_) declare(t);
    bool afterRoutine = false;
    for (const Declaration& d : declarations_) {
      if (d.data) {
        if (!d.type) continue;
        if (afterRoutine) out_ += "\n";
        afterRoutine = false;
        out_ += "__declspec(dllimport) const " + cType(d.type) + " " + d.symbol->name + ";\n";
        continue;
      }
      if (!afterRoutine) out_ += "\n";
      afterRoutine = true;
      // A routine declared _cdecl is called that way (its export name is not decorated).
      out_ += std::string("extern int ") + ((d.convention & VeskConvCdecl) ? "__cdecl " : "__stdcall ") +
              d.symbol->name + "(";
      for (size_t k = 0; k < d.params.size(); k++) {
        const Param& p = d.params[k];
        if (k) out_ += ", ";
        if (p.mode == VeskModeIn) out_ += "const ";
        out_ += cType(p.type);
        if (p.mode == VeskModeOut || p.mode == VeskModeFile) out_ += "*";
      }
      out_ += d.params.empty() ? "void);\n" : ");\n";
    }
  }

 private:
  struct Declaration {
    const Symbol* symbol;
    bool data;
    const void* type;
    DWORD convention;
    std::vector<Param> params;
  };
  enum State { Unseen, Declaring, Declared };

  const SymbolList& symbols_;
  std::string out_;
  bool damaged_ = false;
  bool placeholders_[PhCount] = {};
  std::vector<const void*> collected_;
  std::set<const void*> collectedSet_, reached_;
  std::vector<Declaration> declarations_;
  std::map<const void*, TypeInfo> infos_;
  std::map<const void*, State> states_;
  // Enumerations that share a names table (an enumeration and its ranges): the longest list of
  // names read, and the C name of the one declared first.  C allows each name once.
  std::map<const void*, std::vector<std::string>> enumNames_;
  std::map<const void*, std::string> enumDeclared_;

  // The descriptor read once; a descriptor that cannot be read counts as kind 255 (unknown).
  const TypeInfo& info(const void* t) {
    auto at = infos_.find(t);
    if (at != infos_.end()) return at->second;
    TypeInfo& i = infos_[t];
    if (!read(t, &i)) {
      damaged_ = true;
      i = TypeInfo();
      i.kind = 255;
    }
    return i;
  }
  static bool typeRef(const void* ref, bool indirect, const void** out) {
    if (!indirect) {
      *out = ref;
      return true;
    }
    DWORD word;
    if (!readWord(ref, &word)) return false;
    *out = (const void*)(ULONG_PTR)word;
    return true;
  }
  static bool read(const void* t, TypeInfo* i) {
    if (!ideMemReadable(t, 4)) return false;
    const BYTE* p = (const BYTE*)t;
    i->kind = p[0];
    if (i->kind == RtlKindI) {
      RtlTypeDescI d;
      if (!ideMemReadable(t, sizeof d)) return false;
      std::memcpy(&d, t, sizeof d);
      if (!d.names) return true;
      // Entry v names the value v.
      i->isEnum = true;
      i->namesTable = d.names;
      if (d.high < 0 || d.high >= kMaxEnumNames || !ideMemReadable(d.names, 4 * (DWORD)(d.high + 1))) return false;
      for (int v = 0; v <= d.high; v++) {
        const char* name = readText(d.names[v]);
        if (!name) return false;
        i->names.push_back(name);
      }
    } else if (i->kind == RtlKindList || i->kind == RtlKindTuple) {
      RtlFieldListHead head;
      if (!ideMemReadable(p + 4, sizeof head)) return false;
      std::memcpy(&head, p + 4, sizeof head);
      if (head.count < 0 || head.count > kMaxFields || !ideMemReadable(p + 12, sizeof(RtlField) * (DWORD)head.count))
        return false;
      for (int k = 0; k < head.count; k++) {
        RtlField f;
        std::memcpy(&f, p + 12 + sizeof(RtlField) * (DWORD)k, sizeof f);
        Field field;
        if (f.name) {
          const char* name = readText(f.name);
          if (!name) return false;
          field.name = name;
        }
        if (!typeRef(f.type, f.indirect != 0, &field.type)) return false;
        i->fields.push_back(field);
      }
    } else if (i->kind == RtlKindArray || i->kind == RtlKindInjArray) {
      RtlTypeDescArray d;
      if (!ideMemReadable(t, sizeof d)) return false;
      std::memcpy(&d, t, sizeof d);
      i->length = d.length;
      if (!typeRef(d.elemType, (d.head.flags & RtlTypeIndirectElem) != 0, &i->elem)) return false;
    }
    return true;
  }

  static bool byValue(unsigned kind) {
    return kind == RtlKindI || kind == RtlKindL || kind == RtlKindR || kind == RtlKindS;
  }
  static bool hasBody(const TypeInfo& i) {
    return (i.kind == RtlKindI && i.isEnum) || i.kind == RtlKindList || i.kind == RtlKindTuple ||
           i.kind == RtlKindArray || i.kind == RtlKindInjArray;
  }

  // The placeholder a kind uses, or -1.
  static int placeholderOf(unsigned kind) {
    switch (kind) {
      case RtlKindI: case RtlKindList: case RtlKindTuple: case RtlKindArray: case RtlKindInjArray: return -1;
      case RtlKindL: return PhBigInt;
      case RtlKindR: return PhReal;
      case RtlKindS: return PhString;
      case RtlKindUnion: return PhUnion;
      case RtlKindFile: return PhFile;
      default: return PhUnknown;
    }
  }

  void collectType(const void* t) {
    if (collectedSet_.insert(t).second) collected_.push_back(t);
    reach(t);
  }
  // Every type a declaration names, the field and element types included, sets its placeholder:
  // the header must define what its structures use.
  void reach(const void* t) {
    std::vector<const void*> todo{t};
    while (!todo.empty()) {
      const void* x = todo.back();
      todo.pop_back();
      if (!reached_.insert(x).second) continue;
      const TypeInfo& i = info(x);
      int ph = placeholderOf(i.kind);
      if (ph >= 0) placeholders_[ph] = true;
      if (i.isEnum && i.names.size() > enumNames_[i.namesTable].size()) enumNames_[i.namesTable] = i.names;
      for (const Field& f : i.fields) todo.push_back(f.type);
      if (i.elem) todo.push_back(i.elem);
    }
  }

  // The name of the type's symbol, else one made of the letter and the descriptor's address.
  std::string nameOf(const void* t, char letter) const {
    auto at = symbols_.typeNames.find(t);
    if (at != symbols_.typeNames.end()) return at->second;
    return letter ? format("%c%X", letter, (unsigned)(ULONG_PTR)t) : std::string("XXX");
  }
  std::string cName(const void* t) {
    const TypeInfo& i = info(t);
    // A structure, list or array that contains itself is still being declared where it is met
    // again: a list is named by its tag, anything else is reached through an untyped pointer.
    if (hasBody(i) && states_[t] == Declaring)
      return i.kind == RtlKindList ? "struct _tag" + nameOf(t, 'L') : std::string("void");
    switch (i.kind) {
      case RtlKindI: return i.isEnum ? "ZQE_" + nameOf(t, 0) : std::string("int");
      case RtlKindL: return "ZQBIGINTPT";
      case RtlKindR: return "ZQREAL";
      case RtlKindS: return "ZQSTRING";
      case RtlKindUnion: return "ZQUNION";
      case RtlKindFile: return "ZQFILE";
      case RtlKindList: return "ZQL_" + nameOf(t, 'L');
      case RtlKindTuple: return "ZQC_" + nameOf(t, 'C');
      case RtlKindArray: case RtlKindInjArray: return "ZQA_" + nameOf(t, 'A');
      default: return "ZQUNKNOWN";
    }
  }
  // The C type of a value of the type as passed or stored: compound values are pointers.
  std::string cType(const void* t) { return cName(t) + (byValue(info(t).kind) ? "" : "*"); }

  // Step 6: the type's declaration after those of the types it contains; each once.
  void declare(const void* t) {
    TypeInfo i = info(t);
    if (!hasBody(i) || states_[t] != Unseen) return;
    states_[t] = Declaring;
    for (const Field& f : i.fields) declare(f.type);
    if (i.elem) declare(i.elem);
    std::string text;
    if (i.kind == RtlKindI) {
      auto first = enumDeclared_.find(i.namesTable);
      if (first != enumDeclared_.end()) {
        text = "typedef " + first->second + " ZQE_" + nameOf(t, 0) + ";\n\n";
      } else {
        const std::vector<std::string>& names = enumNames_[i.namesTable];
        text = "typedef enum\n    {\n";
        for (size_t k = 0; k < names.size(); k++) text += (k ? ",\n    " : "    ") + names[k] + (k ? "" : " = 0");
        text += "\n    } ZQE_" + nameOf(t, 0) + ";\n\n";
        enumDeclared_[i.namesTable] = "ZQE_" + nameOf(t, 0);
      }
    } else if (i.kind == RtlKindList) {
      std::string name = nameOf(t, 'L');
      text = "typedef struct _tag" + name + "\n    {\n    struct _tag" + name + " *next;\n" + fields(i) + "    } ZQL_" +
             name + ";\n\n";
    } else if (i.kind == RtlKindTuple) {
      text = "typedef struct\n    {\n" + fields(i) + "    } ZQC_" + nameOf(t, 'C') + ";\n\n";
    } else {
      // Elements are stored as values are passed: compound ones as pointers.
      text = "typedef struct\n    {\n    int numelems;\n    " + cType(i.elem) + " elems" +
             format("[%d];\n", i.length < 1 ? 0 : i.length) + "    } ZQA_" + nameOf(t, 'A') + ";\n\n";
    }
    states_[t] = Declared;
    out_ += text;
  }
  std::string fields(const TypeInfo& i) {
    std::string text;
    for (size_t k = 0; k < i.fields.size(); k++) {
      const Field& f = i.fields[k];
      text += "    " + cName(f.type) + " " + (byValue(info(f.type).kind) ? "" : "*");
      if (!f.name.empty())
        text += f.name;
      else if (i.fields.size() == 1)
        text += "elem";
      else
        text += format("unnamed_%d", (int)k);
      text += ";\n";
    }
    return text;
  }
};

}  // namespace

int defWriteFile(ModuleTableEntry* e) {
  if (!e || !e->path) return 0;
  std::string stem = stemOf(e->path), path = stem + ".def";
  SymbolList symbols(e->symbols);
  std::string text = format("LIBRARY \"%s\"\n\nEXPORTS\n", baseNameOf(stem).c_str());
  bool damaged = symbols.damaged;
  for (LONG i = 0; i < e->entryCount; i++) {
    const VeskEntry& row = e->entries[i];
    if (!considered(row)) continue;
    std::string line;
    if (row.flags & VeskEntryData) {
      const Symbol* s = symbols.find(rowName(row));
      if (!s || s->kind != VeskSymbTypedConst) continue;
      line = " " + s->name;
    } else {
      char plain[512];
      DWORD bytes;
      int decorated = linkSplitDecoratedName(rowName(row), plain, sizeof plain, &bytes);
      const Symbol* s = symbols.find(plain);
      if (!s || !VESK_SYMB_IS_ROUTINE(s->kind)) continue;
      // A pred cannot be called from outside: its line stays as a comment.  A _cdecl routine is
      // exported under its plain name.
      const char* lead = isPred(s->kind) ? ";" : " ";
      line = decorated ? format("%s%s@%d = %s", lead, plain, (int)bytes, rowName(row)) : lead + std::string(plain);
    }
    if (line.size() < 60) line.append(60 - line.size(), ' ');
    text += line + format(" @%d\n", (int)row.ordinal);
  }
  text += "\n";
  if (!writeTextFile(path, text)) return 0;
  if (damaged) {
    MsgPrintf("\nERROR: Unexpected error creating the module definition file.\n");
    return 0;
  }
  MsgPrintf("\nCreated %s", path.c_str());
  return 1;
}

int headerWriteFile(ModuleTableEntry* e) {
  if (!e || !e->path) return 0;
  std::string stem = stemOf(e->path), path = stem + ".h";
  std::string guard = "__";
  for (char c : baseNameOf(stem)) guard += c == ' ' ? '_' : (char)std::toupper((unsigned char)c);
  guard += "_H";
  const std::string rule(79, '/');
  std::string text = rule + "\n//\n// Header file generated by Zq compiler. \n//\n" + rule + "\n\n";
  text += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  text += "// Allow both standard C and C++ linkages.\n#ifdef __cplusplus\n  extern \"C\" {\n#endif\n\n";
  SymbolList symbols(e->symbols);
  HeaderWriter writer(symbols);
  writer.collect(e);
  writer.write();
  text += writer.text();
  bool damaged = symbols.damaged || writer.damaged();
  if (damaged) MsgPrintf("\nERROR: Unexpected error creating the header file.\n");
  text += "\n#ifdef __cplusplus\n  }\n#endif\n\n\n\n#endif //" + guard + "\n\n";
  if (!writeTextFile(path, text)) return 0;
  if (damaged) return 0;
  MsgPrintf("\nCreated %s", path.c_str());
  return 1;
}
