# The modules the comparison scripts compile (sourced by queens_compare.sh, linear_compare.sh and
# peer_compare.sh).

# queens_module N: N-queens on I variables, the module of queens_source.h.
queens_module() {
  echo "Col = [1..$1]"
  echo "local pred Apart(a::Col, b::Col, d:<I) iff a <> b + d & b <> a + d"
  _i=1 _args= _vars=
  while [ $_i -le "$1" ]; do
    _args="$_args${_vars:+, }c$_i::Col" _vars="$_vars${_vars:+, }c$_i"
    _i=$((_i + 1))
  done
  echo "pred Queens($_args) iff"
  printf '  _AllDifferent(%s)' "$_vars"
  _i=1
  while [ $_i -le "$1" ]; do
    _j=$((_i + 1))
    while [ $_j -le "$1" ]; do
      printf ' &\n  Apart(c%d, c%d, %d)' $_i $_j $((_j - _i))
      _j=$((_j + 1))
    done
    _i=$((_i + 1))
  done
  echo
}

# queens_query N FILE: every solution of queens_module N written to FILE.
queens_query() {
  _vars=$(queens_module "$1" | sed -n 's/^pred Queens(\(.*\)) iff$/\1/p' | sed 's/::Col//g')
  echo "all $_vars in '$2' Queens($_vars)"
}

# magic_module: magic squares of order 4 over L32 variables.
magic_module() {
  cat <<'END'
{ Magic squares of order 4: every row, column and diagonal sums to 34. }

Cell = L32[1..16]

pred Magic(a::Cell, b::Cell, c::Cell, d::Cell, e::Cell, f::Cell, g::Cell, h::Cell,
           i::Cell, j::Cell, k::Cell, l::Cell, m::Cell, n::Cell, o::Cell, p::Cell) iff
  _AllDifferent(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p) &
  a + b + c + d = 34 & e + f + g + h = 34 & i + j + k + l = 34 & m + n + o + p = 34 &
  a + e + i + m = 34 & b + f + j + n = 34 & c + g + k + o = 34 & d + h + l + p = 34 &
  a + f + k + p = 34 & d + g + j + m = 34
END
}

# magic_query FILE: every solution of magic_module written to FILE.
magic_query() {
  echo "all a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p in '$1' Magic(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p)"
}
