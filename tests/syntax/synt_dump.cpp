// Test support for the syntax library (see synt_dump.h).
#include "synt_dump.h"

#include <orbin.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <sstream>
#include <vector>

namespace synt_test {

namespace {

std::string gTokens;

std::string quoted(const char* text) {
  std::string s = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    if (*p == '"' || *p == '\\') {
      s += '\\';
      s += static_cast<char>(*p);
    } else if (*p < 32 || *p > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", *p);
      s += hex;
    } else {
      s += static_cast<char>(*p);
    }
  }
  return s + "\"";
}

std::string bigText(BasBignum big) {
  LPSTR t = BasBignumToAsciiString(big);
  std::string s = t ? t : "?";
  BasFree(t);
  return s;
}

std::string realText(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", d);
  return text;
}

SyntNode* lexAll(int*) {
  for (;;) {
    char head[64];
    std::snprintf(head, sizeof head, "%d:%d %d", static_cast<int>(sy.line + 1), static_cast<int>(sy.column + 1),
                  static_cast<int>(sy.token));
    gTokens += head;
    switch (sy.token) {
      case SYNT_INTEGER:
        gTokens += " int " + std::to_string(sy.value.integer);
        break;
      case SYNT_BIGINT:
        gTokens += " big " + bigText(sy.value.big);
        break;
      case SYNT_REAL:
        gTokens += " real " + realText(sy.value.real);
        break;
      case SYNT_EOD:
        gTokens += " end of document";
        break;
      default:
        gTokens += " " + quoted(sy.tokenBuffer);
        break;
    }
    gTokens += "\n";
    if (sy.token == SYNT_EOD) return nullptr;
    syntNextToken();
  }
}

// The node names of the listing, by code ("?" for a code that is never a node).
struct KindLabels {
  const char* text[256];
};
constexpr KindLabels kLabels = [] {
  KindLabels t{};
#define SYNT_KIND_LABEL(code, name, keyword, label) t.text[code] = label;
  SYNT_KINDS(SYNT_KIND_LABEL)
#undef SYNT_KIND_LABEL
  return t;
}();

const char* kindName(int kind, bool asQuery) {
  if (kind == SYNT_SUBR && asQuery) return "query";
  const char* label = kind >= 0 && kind < 256 ? kLabels.text[kind] : nullptr;
  return label ? label : "?";
}

// The fields of a node: label and whether it holds a pointer ('p') or a word ('w'); "*" repeats
// the last label count times.
struct Field {
  const char* label;
  bool pointer;
};

bool isCollector(int kind, bool asQuery) {
  return kind == 4 || kind == 21 || kind == 22 || kind == 24 || (kind == 13 && asQuery);
}

std::vector<Field> fieldsOf(const SyntNode* n, bool asQuery) {
  auto P = [](const char* l) { return Field{l, true}; };
  auto W = [](const char* l) { return Field{l, false}; };
  int k = n->kind;
  std::vector<Field> f;
  if (isCollector(k, asQuery)) {
    f = {W("zero"), P("dest"), W("zero"), W("flags"), P("body"), W("count")};
    for (LONG i = 0; i < SyntNodeWord(n, 5); i++) f.push_back(P("var"));
    return f;
  }
  switch (k) {
    case 11: case 12: case 13:
      f = {P("next"), P("name"), W("zero"), W("flags"), P("body"), W("count")};
      for (LONG i = 0; i < SyntNodeWord(n, 5); i++) f.push_back(P("param"));
      return f;
    case 112: return {P("next"), P("name"), W("local"), P("type")};
    case 113: return {P("next"), P("name"), W("local"), P("type"), P("value")};
    case 16: return {P("dll"), P("proc")};
    case 30: return {P("operand"), P("alt"), P("top")};
    case 31: return {P("left"), P("right"), P("top")};
    case 7: return {P("guard"), P("rest"), P("top")};
    case 0: return {P("subject"), P("arms")};
    case 50: case 51: case 52: case 53: return {P("var"), P("type")};
    case 60: return {P("name"), P("args")};
    case 61: return {P("head"), P("tail")};
    case 69: return {P("operand")};
    case 86: return {P("first")};
    case 88: return {P("base"), P("index")};
    case 90: return {P("base"), P("field")};
    case 54: return {P("term"), P("type")};
    case 1: case 14: case 15: return {P("inner")};
    case 91: return {P("base"), P("lo"), P("hi")};
    case 94: return {P("base"), P("keys")};
    case 116: return {P("name")};
    case 32: case 35: case 36: case 37: case 38: case 39: case 40: case 41: case 5:
    case 62: case 63: case 64: case 65: case 66: case 92: case 93:
      return {P("left"), P("right")};
    default:
      return {};
  }
}

// Prints trees without recursion, in time linear in the nodes and the text printed: the tree
// walks keep their own stacks (a deep tree would exhaust the thread's stack), node ids are found
// by hashing, and each line is appended to the output in place.
struct Dumper {
  std::unordered_map<const SyntNode*, int> ids;
  int nextId = 1;
  std::string out;

  bool asQueryRoot(const SyntNode* n, bool query) const { return query && !n->parent; }

  // The pointer fields of n that hold its own children (their parent is n), in field order.
  static void childFields(const SyntNode* n, const std::vector<Field>& f, std::vector<int>& into) {
    into.clear();
    if (n->kind == SYNT_VARIABLE) return;
    for (size_t i = 0; i < f.size(); i++) {
      if (!f[i].pointer) continue;
      SyntNode* c = SyntNodeField(n, static_cast<int>(i));
      if (c && c->parent == n) into.push_back(static_cast<int>(i));
    }
  }

  // Numbers the nodes of the tree in preorder, children in field order.  A node numbered
  // already (reached twice) is not entered again.
  void assign(const SyntNode* root, bool query) {
    struct Frame {
      const SyntNode* node;
      std::vector<int> children;
      size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](const SyntNode* n, bool q) {
      if (!n || ids.count(n)) return;
      ids[n] = nextId++;
      Frame f{n, {}, 0};
      childFields(n, fieldsOf(n, asQueryRoot(n, q)), f.children);
      stack.push_back(std::move(f));
    };
    enter(root, query);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.children.size()) {
        stack.pop_back();
        continue;
      }
      int i = top.children[top.next++];
      enter(SyntNodeField(top.node, i), false);
    }
  }

  std::string ref(const SyntNode* n) const {
    if (!n) return "-";
    auto it = ids.find(n);
    if (it != ids.end()) return "#" + std::to_string(it->second);
    return std::string("#?") + kindName(n->kind, false) + "@" + std::to_string(n->line + 1) + ":" +
           std::to_string(n->column + 1);
  }

  // Prints one node's line (indented by depth) and gives the fields whose children are printed
  // under it: those numbered after the node (the ones it owns in the numbering).
  void nodeLine(const SyntNode* n, int depth, const char* label, bool query, std::vector<Field>& f,
                std::vector<int>& children) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    if (*label) {
      out += label;
      out += ": ";
    }
    children.clear();
    if (!n) {
      out += "-\n";
      return;
    }
    bool rootQuery = asQueryRoot(n, query);
    std::string s = ref(n) + " " + kindName(n->kind, rootQuery) + "@" + std::to_string(n->line + 1) + ":" +
                    std::to_string(n->column + 1);
    if (n->pad[0] || n->pad[1] || n->pad[2]) s += " !pad";
    // Nodes start on 8-byte boundaries, so that their pointers and doubles are aligned.
    if (reinterpret_cast<ULONG_PTR>(n) & 7) s += " !align";
    switch (n->kind) {
      case SYNT_NAME:
      case SYNT_STRING:
        s += " " + quoted(SyntNodeText(n));
        break;
      case SYNT_INTEGER:
        s += " " + std::to_string(SyntNodeWord(n, 0));
        break;
      case SYNT_REAL:
        s += " " + realText(SyntNodeReal(n));
        break;
      case SYNT_BIGINT: {
        const SyntBigNode* b = reinterpret_cast<const SyntBigNode*>(n);
        BasBignum v = NULL;
        BasIntToBignum(0, &v);
        for (LONG i = b->limbCount - 1; i >= 0; i--) {
          BasBignumMulH(&v, v, 0x10000);
          BasBignumAddH(&v, v, static_cast<LONG>(b->limb[i] >> 16));
          BasBignumMulH(&v, v, 0x10000);
          BasBignumAddH(&v, v, static_cast<LONG>(b->limb[i] & 0xFFFF));
        }
        if (b->signedSize < 0) BasBignumMulH(&v, v, -1);
        s += " " + bigText(v) + " limbs=" + std::to_string(b->limbCount);
        if (b->limbs != b->limb) s += " !limbs";
        BasBignumFree(v);
        break;
      }
      case SYNT_VARIABLE: {
        const SyntVarNode* v = reinterpret_cast<const SyntVarNode*>(n);
        char flags[32];
        std::snprintf(flags, sizeof flags, " B=%02X", v->flagB);
        s += " " + quoted(v->name) + flags + " scope=" + ref(v->scope) + " link=" + ref(v->prev ? &v->prev->h : nullptr);
        if (v->flagA || v->zero1 || v->zero2 || v->pad[0] || v->pad[1]) s += " !zero";
        break;
      }
      default:
        break;
    }
    f = fieldsOf(n, rootQuery);
    if (n->kind != SYNT_VARIABLE) {
      for (size_t i = 0; i < f.size(); i++) {
        LONG w = SyntNodeWord(n, static_cast<int>(i));
        const char* l = f[i].label;
        if (!f[i].pointer) {
          if (!std::strcmp(l, "zero")) {
            if (w) s += " !zero";
          } else if (!(!std::strcmp(l, "local") && !w)) {
            char t[48];
            std::snprintf(t, sizeof t, " %s=%ld", l, static_cast<long>(w));
            s += t;
          }
          continue;
        }
        SyntNode* c = SyntNodeField(n, static_cast<int>(i));
        auto own = c ? ids.find(c) : ids.end();
        if (c && c->parent == n && own != ids.end() && own->second > ids.at(n))
          children.push_back(static_cast<int>(i));
        else if (c || !std::strcmp(l, "dest") || !std::strcmp(l, "body") || !std::strcmp(l, "name"))
          s += std::string(" ") + l + "=" + ref(c);
      }
    }
    out += s;
    out += '\n';
  }

  // The tree from root: each node's line, then its children's subtrees one level deeper under
  // their field labels, in field order.
  void line(const SyntNode* root, int depth, const char* label, bool query) {
    struct Frame {
      const SyntNode* node;
      std::vector<Field> fields;
      std::vector<int> children;
      size_t next;
    };
    std::vector<Frame> stack;
    auto print = [&](const SyntNode* n, const char* l, bool q) {
      Frame f{n, {}, {}, 0};
      nodeLine(n, depth + static_cast<int>(stack.size()), l, q, f.fields, f.children);
      stack.push_back(std::move(f));
    };
    print(root, label, query);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.children.size()) {
        stack.pop_back();
        continue;
      }
      int i = top.children[top.next++];
      const SyntNode* child = SyntNodeField(top.node, i);
      const char* l = top.fields[static_cast<size_t>(i)].label;
      print(child, l, false);
    }
  }
};

std::string counts(int result) {
  return std::to_string(result) + " (errors " + std::to_string(sy.errorCount) + ", warnings " +
         std::to_string(sy.warningCount) + ")";
}

std::string messagesSection() {
  std::string m = takeMessages();
  if (m.empty()) return "-- no messages\n";
  std::string s = "-- messages\n";
  std::istringstream in(m);
  std::string l;
  while (std::getline(in, l)) s += "|" + l + "\n";
  if (!m.empty() && m.back() == '\n') s += "|\n";
  return s;
}

// Calls an entry point with CompileRestartBuf armed, as the build driver does.
int callArmed(int (*fn)(int*), int* arg, bool* aborted) {
  *aborted = false;
  if (setjmp(CompileRestartBuf) != 0) {
    *aborted = true;
    return 0;
  }
  return fn(arg);
}

int callDecl(int*) { return SyntDecl(); }
int callQuery(int*) { return SyntQuery(); }
int callPred(int* external) { return SyntPred(external); }

int WINAPI noDblClk(EdiDoc*) { return 0; }

}  // namespace

void initPanes() {
  static bool done = false;
  if (done) return;
  HelpInit(NULL);
  IDEMsgInitPanes(noDblClk, 0);
  done = true;
}

std::string takeMessages() {
  initPanes();
  MsgPrintQueued();
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
  std::string s;
  bool first = true;
  for (EdiLine* n = pane ? pane->head.next : nullptr; n; n = n->next) {
    if (!first) s += "\n";
    s.append(n->text, n->length);
    first = false;
  }
  IDEMsgClearWindow(MSG_PANE_BUILD);
  return s;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

EdiDoc* openText(const std::string& text, const std::string& displayName) {
  static int serial = 0;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "synt_tests";
  std::filesystem::create_directories(dir);
  std::filesystem::path file =
      dir / (std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial) + "_" + displayName);
  writeFile(file.string(), text);
  EdiDoc* doc = EdiReadFileIn(file.string().c_str(), NULL, EDI_OPEN_MODULE);
  std::filesystem::remove(file);
  if (!doc) return nullptr;
  EdiDoc* user = EdiOpenWindow(displayName.c_str(), NULL, NULL);
  EdiSetParam(doc, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(user)));
  return doc;
}

void closeText(EdiDoc* doc) {
  if (!doc) return;
  EdiFileClose(reinterpret_cast<EdiDoc*>(static_cast<ULONG_PTR>(EdiGetParam(doc))));
  EdiFileClose(doc);
}

std::string dumpTokens(EdiDoc* doc) {
  gTokens.clear();
  sy.document = doc;
  syntParse(0, 0, lexAll, nullptr);
  return gTokens;
}

std::string dumpTree(SyntNode* root, bool query) {
  Dumper d;
  d.assign(root, query);
  d.line(root, 0, "", query);
  return d.out;
}

std::string dumpDeclarations(SyntNode* list, SyntUse* uses) {
  Dumper d;
  for (SyntNode* n = list; n; n = SyntNodeField(n, 0)) d.assign(n, false);
  for (SyntNode* n = list; n; n = SyntNodeField(n, 0)) d.line(n, 0, "", false);
  for (SyntUse* u = uses; u; u = u->next)
    d.out += "use " + quoted(u->name) + "@" + std::to_string(u->line + 1) + ":" + std::to_string(u->column + 1) + "\n";
  return d.out;
}

std::string run(EdiDoc* doc, const Options& options) {
  initPanes();
  takeMessages();
  std::string out;
  sy.document = doc;
  sy.abortWord = 0;
  sy.errorCount = 0;
  sy.warningCount = 0;
  sy.errorLimit = options.errorLimit;
  sy.syntflags = 0;
  bool aborted = false;
  if (options.mode == Mode::Tokens) {
    std::string tokens = dumpTokens(doc);
    out += "== tokens: errors " + std::to_string(sy.errorCount) + ", warnings " + std::to_string(sy.warningCount) + "\n" + tokens + messagesSection();
    return out;
  }
  if (options.mode == Mode::Query) {
    sy.result = nullptr;
    int r = callArmed(callQuery, nullptr, &aborted);
    out += "== SyntQuery: " + counts(r) + (aborted ? " aborted" : "") + "\n";
    if (sy.result) out += dumpTree(sy.result, true);
    out += messagesSection();
    return out;
  }
  sy.result = nullptr;
  int r = callArmed(callDecl, nullptr, &aborted);
  out += "== SyntDecl: " + counts(r) + (aborted ? " aborted" : "") + "\n";
  // A call that ran to its end leaves its tree also when it printed errors.
  if (sy.result) out += dumpDeclarations(sy.result, sy.useList);
  out += messagesSection();
  if (!r) return out;
  // The routine list, as the build driver keeps it: the heads' positions (the nodes go with the
  // next parse).
  struct Row {
    LONG line, column;
    std::string name;
  };
  std::vector<Row> rows;
  for (SyntNode* n = sy.result; n; n = SyntNodeField(n, 0)) {
    if (n->kind == SYNT_PRED || n->kind == SYNT_PROC || n->kind == SYNT_SUBR) {
      SyntNode* name = SyntNodeField(n, 1);
      rows.push_back({n->line, n->column, name ? SyntNodeText(name) : "?"});
    }
  }
  for (const Row& row : rows) {
    if (sy.errorCount >= sy.errorLimit) break;
    sy.line = row.line;
    sy.column = row.column;
    int external = -1;
    sy.result = nullptr;
    int p = callArmed(callPred, &external, &aborted);
    out += "== SyntPred " + row.name + ": " + counts(p) + " external " + std::to_string(external) +
           (aborted ? " aborted" : "") + "\n";
    if (sy.result) out += dumpTree(sy.result, false);
    out += messagesSection();
  }
  return out;
}

std::string runText(const std::string& text, const std::string& displayName, const Options& options) {
  EdiDoc* doc = openText(text, displayName);
  if (!doc) return "(document not opened)\n";
  std::string out = run(doc, options);
  closeText(doc);
  return out;
}

Options optionsFor(const std::string& fileName, const std::string& text) {
  Options o;
  std::string base = std::filesystem::path(fileName).filename().string();
  if (base.rfind("tok_", 0) == 0) o.mode = Mode::Tokens;
  if (std::filesystem::path(fileName).extension() == ".zqq") o.mode = Mode::Query;
  const char* key = "// limit: ";
  if (text.rfind(key, 0) == 0) o.errorLimit = std::atoi(text.c_str() + std::strlen(key));
  return o;
}

}  // namespace synt_test
