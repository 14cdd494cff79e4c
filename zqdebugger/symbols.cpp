// Information-file records and the x86 facts of the steps.
#include "symbols.h"

#include <algorithm>
#include <cstring>

namespace zqdbg {

namespace {

// Turns the bytes of an information file into address-sorted routine and line tables, answers
// address and source-position lookups from them, and decodes x86 calls and prologues from raw
// bytes. parseRecords fills and sorts the tables; addRoutineHeads must run after it, since it
// walks the routines found, and re-sorts the lines it extends. The lookups binary-search these
// vectors, so an unsorted insertion would break them. Range tests are written as a - start < size
// in unsigned arithmetic, where an address below start wraps to a huge value and fails.
WORD u16(const BYTE* p) { return (WORD)(p[0] | p[1] << 8); }
DWORD u32(const BYTE* p) { return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24; }

// A text of a record: up to its NUL within the record; false without one.
bool textAt(const BYTE* p, size_t n, std::string* out) {
  const void* nul = std::memchr(p, 0, n);
  if (!nul) return false;
  out->assign(reinterpret_cast<const char*>(p), static_cast<const BYTE*>(nul) - p);
  return true;
}

// Folds ASCII letters only and collapses runs of slashes, so "C:\Src\\A.pas" becomes
// "c:/src/a.pas". Other bytes pass unchanged.
std::string normalised(const std::string& path) {
  std::string s;
  for (char ch : path) {
    char c = ch == '\\' ? '/' : ch;
    if (c == '/' && !s.empty() && s.back() == '/') continue;
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    s += c;
  }
  return s;
}

bool hasFolder(const std::string& path) { return path.find_first_of("/\\") != std::string::npos; }

}  // namespace

std::string fileNameOf(const std::string& path) {
  size_t k = path.find_last_of("/\\");
  return k == std::string::npos ? path : path.substr(k + 1);
}

bool sameSourceFile(const std::string& recorded, const char* asked) {
  if (!asked || !*asked || recorded.empty()) return false;
  std::string a = asked;
  if (!hasFolder(recorded) || !hasFolder(a)) return normalised(fileNameOf(recorded)) == normalised(fileNameOf(a));
  return normalised(recorded) == normalised(a);
}

// The length of a record counts its own 4-byte header, and kinds not handled here are skipped by
// it.
bool parseRecords(const std::vector<BYTE>& bytes, ModuleSymbols* m) {
  const BYTE* p = bytes.data();
  size_t n = bytes.size(), at = 0;
  bool sound = true;
  while (at < n) {
    if (n - at < 4) {
      sound = false;
      break;
    }
    WORD kind = u16(p + at), length = u16(p + at + 2);
    // A length below 4 is refused because a 0 would leave `at` in place and loop forever.
    if (length < 4 || length > n - at) {
      sound = false;
      break;
    }
    const BYTE* r = p + at;
    if (kind == kRecordLine) {
      if (length < 16) {
        sound = false;
        break;
      }
      m->lines.push_back({m->codeStart + u32(r + 8), (int)u16(r + 4), (int)u16(r + 6)});
    } else if (kind == kRecordRoutine) {
      RoutineRecord rt;
      // 24 fixed bytes plus at least the NUL of an empty name make 25.
      if (length < 25 || !textAt(r + 24, length - 24, &rt.name)) {
        sound = false;
        break;
      }
      rt.line = (int)u16(r + 4);
      rt.column = (int)u16(r + 6);
      rt.start = m->codeStart + u32(r + 8);
      rt.size = u32(r + 16);
      rt.paramBytes = u16(r + 20);
      rt.frameBytes = u16(r + 22);
      m->routines.push_back(rt);
    } else if (kind == kRecordSource) {
      std::string path;
      if (length < 13 || !textAt(r + 12, length - 12, &path)) {
        sound = false;
        break;
      }
      // The first source record wins; later ones are read but dropped.
      if (m->source.empty()) m->source = path;
    }
    at += length;
  }
  // Reached after a malformed record too, so the tables kept are searchable even when the result
  // is false.
  std::stable_sort(m->routines.begin(), m->routines.end(),
                   [](const RoutineRecord& a, const RoutineRecord& b) { return a.start < b.start; });
  std::stable_sort(m->lines.begin(), m->lines.end(),
                   [](const LineRecord& a, const LineRecord& b) { return a.address < b.address; });
  return sound;
}

// Finds the last routine starting at or below a, then checks its size, so an address in a gap
// between routines gives NULL.
const RoutineRecord* ModuleSymbols::routineAt(DWORD a) const {
  auto it = std::upper_bound(routines.begin(), routines.end(), a,
                             [](DWORD v, const RoutineRecord& r) { return v < r.start; });
  if (it == routines.begin()) return nullptr;
  --it;
  return a - it->start < it->size ? &*it : nullptr;
}

const LineRecord* ModuleSymbols::lineAt(DWORD a) const {
  const RoutineRecord* r = routineAt(a);
  if (!r) return nullptr;
  auto it = std::upper_bound(lines.begin(), lines.end(), a, [](DWORD v, const LineRecord& l) { return v < l.address; });
  if (it == lines.begin()) return nullptr;
  --it;
  // The nearest line below may belong to the preceding routine; that one is refused.
  return it->address >= r->start ? &*it : nullptr;
}

bool ModuleSymbols::isLineAddress(DWORD a) const {
  auto it = std::lower_bound(lines.begin(), lines.end(), a, [](const LineRecord& l, DWORD v) { return l.address < v; });
  return it != lines.end() && it->address == a;
}

const LineRecord* ModuleSymbols::resolve(int line, int column) const {
  auto before = [](int l1, int c1, int l2, int c2) { return l1 < l2 || (l1 == l2 && c1 < c2); };
  const LineRecord* best = nullptr;
  for (const LineRecord& l : lines) {
    if (before(l.line, l.column, line, column)) continue;
    if (!best || before(l.line, l.column, best->line, best->column) ||
        (l.line == best->line && l.column == best->column && l.address < best->address))
      best = &l;
  }
  const RoutineRecord* in = nullptr;
  for (const RoutineRecord& r : routines)
    if (!before(line, column, r.line, r.column) && (!in || !before(r.line, r.column, in->line, in->column))) in = &r;
  if (!in || (best && best->address - in->start < in->size)) return best;
  for (const LineRecord& l : lines)
    if (l.head && l.address - in->start < in->size) return &l;
  return best;
}

void addRoutineHeads(ModuleSymbols* m, ReadBytesFn read, void* context) {
  bool added = false;
  for (const RoutineRecord& r : m->routines) {
    // Heads pushed earlier in this loop count as well, so two routine records for the same range
    // get one head.
    if (std::any_of(m->lines.begin(), m->lines.end(), [&](const LineRecord& l) { return l.address - r.start < r.size; }))
      continue;
    BYTE code[16];
    std::memset(code, 0, sizeof code);
    DWORD entry = r.start;
    if (read(r.start, code, sizeof code, context)) {
      Prologue p = decodePrologue(code);
      // Without readable bytes, a known prologue or room for it in the routine, the head stays at
      // the routine's start.
      if (p.afterMov && p.afterMov < r.size) entry = r.start + p.afterMov;
    }
    LineRecord head{entry, r.line, r.column};
    head.head = true;
    m->lines.push_back(head);
    added = true;
  }
  if (added)
    std::stable_sort(m->lines.begin(), m->lines.end(),
                     [](const LineRecord& a, const LineRecord& b) { return a.address < b.address; });
}

DWORD ModuleSymbols::firstCode() const { return routines.empty() ? 0 : routines.front().start; }

// Needs r.eip to be the address of `code`, as the relative form counts from the following
// instruction: eip 0x401000 with offset 0x10 gives 0x401015.
CallInfo decodeCall(const BYTE* code, const Registers& r, ReadWordFn read, void* context) {
  CallInfo c;
  if (code[0] == 0xE8) {
    c.length = 5;
    c.target = r.eip + 5 + u32(code + 1);
    return c;
  }
  // Opcode FF is shared by several instructions; the middle three ModRM bits must be 2 for a near
  // indirect call.
  if (code[0] != 0xFF || ((code[1] >> 3) & 7) != 2) return c;
  // call r/m32: ModRM, perhaps a SIB byte, perhaps a displacement.
  BYTE modrm = code[1];
  int mod = modrm >> 6, rm = modrm & 7, length = 2;
  const DWORD regs[8] = {r.eax, r.ecx, r.edx, r.ebx, r.esp, r.ebp, r.esi, r.edi};
  if (mod == 3) {
    c.length = 2;
    c.target = regs[rm];
    return c;
  }
  DWORD ea = 0;
  if (rm == 4) {
    BYTE sib = code[2];
    int scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
    length = 3;
    // Index 4 means no index. FF 54 24 08 thus reads its target from esp + 8 and is 4 bytes long.
    if (index != 4) ea += regs[index] << scale;
    if (base == 5 && mod == 0) {
      ea += u32(code + 3);
      length += 4;
    } else {
      ea += regs[base];
    }
  } else if (rm == 5 && mod == 0) {
    ea = u32(code + 2);
    length = 6;
  } else {
    ea = regs[rm];
  }
  if (mod == 1) {
    // An 8-bit displacement is signed: FC adds -4, not 252.
    ea += (DWORD)(LONG)(signed char)code[length];
    length += 1;
  } else if (mod == 2) {
    ea += u32(code + length);
    length += 4;
  }
  c.length = length;
  DWORD target = 0;
  // A failed read leaves target 0 but the length stands, so the instruction is still known as a
  // call.
  if (read && read(ea, &target, context)) c.target = target;
  return c;
}

// Reads at most 9 bytes. With the short sub the offsets are 1, 4 and 6, with the long one 1, 7 and
// 9; with no sub afterSub equals afterPush and afterMov is 3.
Prologue decodePrologue(const BYTE* code) {
  Prologue p;
  if (code[0] != 0x55) return p;
  DWORD at = 1;
  p.afterPush = at;
  if (code[at] == 0x83 && code[at + 1] == 0xEC) at += 3;
  else if (code[at] == 0x81 && code[at + 1] == 0xEC) at += 6;
  p.afterSub = at;
  // Without the mov the offsets already set are dropped, so a caller sees all three or none.
  if (code[at] != 0x8B || code[at + 1] != 0xEC) return Prologue();
  p.afterMov = at + 2;
  return p;
}

}  // namespace zqdbg
