#!/usr/bin/python3
# Writes tribez_sympy.txt: triangular Bezier patches of degrees 1 to 6,
# polynomial and rational, with points and derivatives to order 2 at sample
# parameters, from the Bernstein sum done exactly in sympy; and rational
# patches whose corner u = v = 0 has a zero homogeneous control point, with
# the limits of the point and first derivatives along v = 0 (the two
# control points next to it parallel, so that both partials have limits).
#
# Each case is:   case <degree> <dim> <rat> <label>
#                 P <homogeneous control points, storage order>
# then rows       at <u> <v> <expected result> <S Su Sv Suu Suv Svv ...>
# (only S Su Sv at a vanishing weight).  Run: /usr/bin/python3 gen_tribez_sympy.py
import random
import sympy as sp

u, v = sp.symbols('u v')


def points(d):
    """(i, j, l) in storage order: rows n = j + l, then l = 0 .. n."""
    return [(d - n, n - l, l) for n in range(d + 1) for l in range(n + 1)]


def bernstein(d, i, j, l):
    w = 1 - u - v
    return sp.factorial(d) / (sp.factorial(i) * sp.factorial(j) * sp.factorial(l)) * w**i * u**j * v**l


def num(x):
    return repr(float(x))


def patch(d, dim, rat, rng, zero_corner=False):
    idx = points(d)
    coords = [[sp.Rational(rng.randint(-40, 40), 8) for _ in range(dim)] for _ in idx]
    weights = [sp.Rational(rng.randint(4, 16), 8) for _ in idx] if rat else [1] * len(idx)
    if zero_corner:
        coords[0] = [0] * dim
        weights[0] = 0
        # The weight rises faster along u than along v from the corner, and
        # the two homogeneous neighbours are parallel (a quarter of each
        # other), so that the v partial has a limit along v = 0 too.
        weights[1] = sp.Rational(2)   # P(d-1, 1, 0)
        weights[2] = sp.Rational(1, 2)  # P(d-1, 0, 1)
        coords[2] = list(coords[1])
    homog = []
    for c, w in zip(coords, weights):
        homog.append([x * w for x in c] + ([w] if rat else []))
    A = [sum(bernstein(d, *ijl) * homog[k][x] for k, ijl in enumerate(idx)) for x in range(dim + rat)]
    if rat:
        S = [sp.simplify(A[x] / A[dim]) for x in range(dim)]
    else:
        S = A
    return homog, S


def derivs(S):
    return [S, [sp.diff(s, u) for s in S], [sp.diff(s, v) for s in S],
            [sp.diff(s, u, 2) for s in S], [sp.diff(s, u, v) for s in S],
            [sp.diff(s, v, 2) for s in S]]


def main():
    rng = random.Random(20)
    out = []
    samples = [(sp.Rational(1, 3), sp.Rational(1, 3)), (sp.Rational(1, 10), sp.Rational(7, 10)),
               (0, 0), (1, 0), (0, 1), (sp.Rational(1, 2), 0), (sp.Rational(3, 5), sp.Rational(1, 4))]
    for rat in (0, 1):
        for d in range(1, 7):
            dim = 1 + (d % 3)
            homog, S = patch(d, dim, rat, rng)
            out.append('case %d %d %d bernstein' % (d, dim, rat))
            out.append('P ' + ' '.join(num(x) for p in homog for x in p))
            D = derivs(S)
            for (a, b) in samples:
                vals = [num(e.subs({u: a, v: b})) for row in D for e in row]
                out.append('at %s %s %d %s' % (num(a), num(b), 2 if rat else 0, ' '.join(vals)))
    for d in (2, 3, 4):
        dim = 3
        homog, S = patch(d, dim, 1, rng, zero_corner=True)
        out.append('case %d %d 1 zero_corner' % (d, dim))
        out.append('P ' + ' '.join(num(x) for p in homog for x in p))
        along = [s.subs(v, 0) for s in S]
        lim = [sp.limit(s, u, 0) for s in along]
        lim_u = [sp.limit(sp.diff(s, u), u, 0) for s in along]
        lim_v = [sp.limit(sp.diff(s, v).subs(v, 0), u, 0) for s in S]
        vals = [num(e) for row in (lim, lim_u, lim_v) for e in row]
        out.append('at 0.0 0.0 1 %s' % ' '.join(vals))
        # Inside, the regular rule holds as anywhere.
        D = derivs(S)
        a, b = sp.Rational(1, 4), sp.Rational(1, 4)
        vals = [num(e.subs({u: a, v: b})) for row in D for e in row]
        out.append('at %s %s 2 %s' % (num(a), num(b), ' '.join(vals)))
    with open('tribez_sympy.txt', 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
