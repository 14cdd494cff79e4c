% SEND + MORE = MONEY over finite domains: distinct digits, no leading zero, the sum as one
% linear equation; every solution written to the file named by the first argument (or printed),
% then the number of solutions and the backtracks of the labelling.

money([S,E,N,D,M,O,R,Y]) :-
	Digits = [S,E,N,D,M,O,R,Y],
	fd_domain(Digits, 0, 9),
	fd_all_different(Digits),
	S #\= 0, M #\= 0,
	1000*S + 100*E + 10*N + D + 1000*M + 100*O + 10*R + E
	    #= 10000*M + 1000*O + 100*N + 10*E + Y.

main :-
	(   argument_value(1, File) -> open(File, write, Out) ; current_output(Out) ),
	g_assign(solutions, 0), g_assign(backtracks, 0),
	(   money(Digits),
	    fd_labeling(Digits, [backtracks(B)]),
	    g_read(solutions, C), C1 is C + 1, g_assign(solutions, C1),
	    g_assign(backtracks, B),
	    write(Out, Digits), nl(Out),
	    fail
	;   true
	),
	(   argument_value(1, _) -> close(Out) ; true ),
	g_read(solutions, Count), g_read(backtracks, Backtracks),
	format('solutions ~d backtracks ~d~n', [Count, Backtracks]).

run :- ( main -> halt(0) ; halt(1) ).

:- initialization(run).
