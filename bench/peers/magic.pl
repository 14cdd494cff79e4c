% Magic squares of order 4 over finite domains: the cells hold 1..16, all different, and every
% row, column and both diagonals sum to 34; the cells labelled row by row.
%
%   magic all        every solution, counted
%   magic all FILE   every solution, each written to FILE as a line
% Ends with the number of solutions and the backtracks of the labelling.

magic(Cells) :-
	Cells = [A,B,C,D, E,F,G,H, I,J,K,L, M,N,O,P],
	fd_domain(Cells, 1, 16),
	fd_all_different(Cells),
	A+B+C+D #= 34, E+F+G+H #= 34, I+J+K+L #= 34, M+N+O+P #= 34,
	A+E+I+M #= 34, B+F+J+N #= 34, C+G+K+O #= 34, D+H+L+P #= 34,
	A+F+K+P #= 34, D+G+J+M #= 34.

main :-
	(   argument_value(2, File) -> open(File, write, Out) ; Out = none ),
	g_assign(solutions, 0), g_assign(backtracks, 0),
	(   magic(Cells),
	    fd_labeling(Cells, [backtracks(B)]),
	    g_read(solutions, S), S1 is S + 1, g_assign(solutions, S1),
	    g_assign(backtracks, B),
	    (   Out = none -> true ; write(Out, Cells), nl(Out) ),
	    fail
	;   true
	),
	(   Out = none -> true ; close(Out) ),
	g_read(solutions, Count), g_read(backtracks, Backtracks),
	format('solutions ~d backtracks ~d~n', [Count, Backtracks]).

run :- ( main -> halt(0) ; halt(1) ).

:- initialization(run).
