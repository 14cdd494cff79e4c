// A signed decimal integer of any size, enough for the models of L in the table's tests.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

namespace table {

// Sign and digits, least significant first.
struct Big {
  bool neg = false;
  std::vector<int> d;  // no leading zeros; zero is empty
  // Negating in unsigned arithmetic keeps the lowest long long correct, where signed negation
  // would overflow. 120 is stored as 0, 2, 1, and zero leaves the digits empty.
  Big(long long v = 0) {
    neg = v < 0;
    unsigned long long u = neg ? 0ull - (unsigned long long)v : (unsigned long long)v;
    while (u) d.push_back(int(u % 10)), u /= 10;
  }
  bool zero() const { return d.empty(); }
};
// Ignores the signs. Comparing lengths first works only because numbers have no leading zeros.
inline int cmpAbs(const Big& a, const Big& b) {
  if (a.d.size() != b.d.size()) return a.d.size() < b.d.size() ? -1 : 1;
  for (size_t i = a.d.size(); i-- > 0;)
    if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
  return 0;
}
inline void trim(Big& a) {
  while (!a.d.empty() && a.d.back() == 0) a.d.pop_back();
  // Zero is never negative, so it has a single form.
  if (a.d.empty()) a.neg = false;
}
inline Big addAbs(const Big& a, const Big& b) {
  Big r;
  int carry = 0;
  // The loop runs on while a carry is left, so 99 + 1 gains a third digit.
  for (size_t i = 0; i < std::max(a.d.size(), b.d.size()) || carry; i++) {
    int v = carry + (i < a.d.size() ? a.d[i] : 0) + (i < b.d.size() ? b.d[i] : 0);
    r.d.push_back(v % 10), carry = v / 10;
  }
  return r;
}
inline Big subAbs(const Big& a, const Big& b) {  // |a| >= |b|
  Big r;
  int borrow = 0;
  for (size_t i = 0; i < a.d.size(); i++) {
    // For 52 - 7, 2 - 7 gives -5, stored as 5 with a borrow; then 5 - 1 gives 4, making 45.
    int v = a.d[i] - borrow - (i < b.d.size() ? b.d[i] : 0);
    borrow = v < 0, r.d.push_back(v < 0 ? v + 10 : v);
  }
  trim(r);
  return r;
}
inline Big operator-(Big a) {
  a.neg = !a.neg && !a.zero();
  return a;
}
inline Big operator+(const Big& a, const Big& b) {
  Big r;
  // Unlike signs subtract the smaller size from the larger and keep the larger's sign: -5 + 3 is
  // -2.
  if (a.neg == b.neg) r = addAbs(a, b), r.neg = a.neg;
  else if (cmpAbs(a, b) >= 0) r = subAbs(a, b), r.neg = a.neg;
  else r = subAbs(b, a), r.neg = b.neg;
  trim(r);
  return r;
}
inline Big operator-(const Big& a, const Big& b) { return a + -b; }
inline Big operator*(const Big& a, const Big& b) {
  Big r;
  r.d.assign(a.d.size() + b.d.size() + 1, 0);
  for (size_t i = 0; i < a.d.size(); i++)
    for (size_t j = 0; j < b.d.size(); j++) r.d[i + j] += a.d[i] * b.d[j];
  // Columns hold raw sums until here: 12 * 34 gives 8, 10, 3, which carries into 8, 0, 4, or 408.
  for (size_t i = 0; i + 1 < r.d.size(); i++) r.d[i + 1] += r.d[i] / 10, r.d[i] %= 10;
  r.neg = a.neg != b.neg;
  trim(r);
  return r;
}
// The quotient truncated toward zero and the remainder with the dividend's sign.
inline void divmod(const Big& a, const Big& b, Big& q, Big& m) {
  // b must not be zero, or the subtraction below would never end. -7 by 2 gives -3 and -1.
  Big rest, bAbs = b;
  bAbs.neg = false;
  q = Big();
  q.d.assign(a.d.size(), 0);
  for (size_t i = a.d.size(); i-- > 0;) {
    rest.d.insert(rest.d.begin(), a.d[i]);
    // Bringing a 0 down into an empty rest leaves a leading zero, which cmpAbs can't take.
    trim(rest);
    while (cmpAbs(rest, bAbs) >= 0) rest = subAbs(rest, bAbs), q.d[i]++;
  }
  q.neg = a.neg != b.neg;
  trim(q);
  m = rest;
  m.neg = a.neg && !m.zero();
}
inline std::string text(const Big& v) {
  if (v.zero()) return "0";
  std::string s = v.neg ? "-" : "";
  for (size_t i = v.d.size(); i-- > 0;) s += char('0' + v.d[i]);
  return s;
}
inline Big parse(const std::string& s) {
  Big v;
  // Characters other than digits are skipped, and an empty string gives zero.
  for (char ch : s)
    if (ch >= '0' && ch <= '9') v = v * Big(10) + Big(ch - '0');
  return s[0] == '-' ? -v : v;
}

}  // namespace table
