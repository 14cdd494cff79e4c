% N-queens over finite domains: the queen of row i stands in column Qi, no two queens share a
% column (fd_all_different) or a diagonal (apart/3); the columns are labelled from the last row
% up, the order of our programs, so that the solutions come in the same order.
%
%   queens N all        every solution, counted
%   queens N all FILE   every solution, each written to FILE as a line
%   queens N one        the first solution, printed
% Ends with the number of solutions and the backtracks of the labelling.

queens(N, Qs) :-
	length(Qs, N),
	fd_domain(Qs, 1, N),
	fd_all_different(Qs),
	diagonals(Qs).

diagonals([]).
diagonals([Q|Qs]) :-
	apart(Qs, Q, 1),
	diagonals(Qs).

apart([], _, _).
apart([R|Rs], Q, D) :-
	Q #\= R + D,
	R #\= Q + D,
	D1 is D + 1,
	apart(Rs, Q, D1).

main :-
	argument_value(1, NA), number_atom(N, NA),
	argument_value(2, How),
	(   argument_value(3, File) -> open(File, write, Out) ; Out = none ),
	g_assign(solutions, 0), g_assign(backtracks, 0),
	queens(N, Qs),
	reverse(Qs, Order),
	(   How = one
	->  fd_labeling(Order, [backtracks(B)]), !,
	    write(Qs), nl, g_assign(solutions, 1), g_assign(backtracks, B)
	;   (   fd_labeling(Order, [backtracks(B)]),
		g_read(solutions, S), S1 is S + 1, g_assign(solutions, S1),
		g_assign(backtracks, B),
		(   Out = none -> true ; write(Out, Qs), nl(Out) ),
		fail
	    ;   true
	    )
	),
	(   Out = none -> true ; close(Out) ),
	g_read(solutions, Count), g_read(backtracks, Backtracks),
	format('solutions ~d backtracks ~d~n', [Count, Backtracks]).

run :- ( main -> halt(0) ; halt(1) ).

:- initialization(run).
