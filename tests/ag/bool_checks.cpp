/* bool_checks.cpp: the checks every boolean result must pass (valid,
 * closed, twins paired and running opposite ways, oriented outward,
 * Euler-Poincare) and the recorder of error-hook calls, for the tests of
 * the table of hard cases. */
#include <math.h>

#include "bool_fixtures.h"
#include "topo_fixtures.h"

std::string BoolCheckShell(AG_SHELL *sh, int genus, int pieces) {
  if (!sh) return "no shell";
  if (int c = ag_check(sh)) return "ag_check " + std::to_string(c);
  if (int n = ag_sh_naked_te(sh, 0)) return std::to_string(n) + " naked tedges";
  int loops = 0, faces = 0;
  for (AG_TEDGE *t : ShellEdges(sh)) {
    if (!ag_te_edge(t)) continue;
    AG_TEDGE *w = t->twin;
    if (!w || w->twin != t) return "a tedge without a partner twin";
    AG_FACE *g = ag_te_face(w);
    if (!g || g->owner != sh) return "a twin in another shell";
    // Along the loops in their faces' orientation the two run opposite ways.
    const int ft = ag_te_face(t)->flipnorm, fw = g->flipnorm;
    if ((t->revedge ^ ft) == (w->revedge ^ fw)) return "twins running the same way";
  }
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    faces++;
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next) loops++;
  }
  const int outer = sh->outer;
  sh->outer = 0;
  ag_sh_set_outer(sh);
  const int set = sh->outer;
  sh->outer = outer;
  if (set != 1) return "ag_sh_set_outer gives " + std::to_string(set);
  int edges = 0;
  VertexCount(sh, &edges);
  // Vertices as rings of edge ends: a pinch counts once per side, so that
  // shells meeting at points count as the pieces they are.
  const int V = VertexRingCount(sh);
  const int lhs = V - edges + faces - (loops - faces), rhs = 2 * (pieces - pieces * genus);
  if (lhs != rhs)
    return "Euler-Poincare " + std::to_string(lhs) + " for " + std::to_string(rhs);
  return "";
}

std::vector<BoolHookCall> BoolHookScope::calls;

BoolHookScope::BoolHookScope() : saved_(ag_error_hook) {
  calls.clear();
  ag_error_hook = Record;
}

BoolHookScope::~BoolHookScope() { ag_error_hook = saved_; }

int BoolHookScope::Record(int routine, int error, int category, int severity, int *status) {
  calls.push_back({routine, error});
  return ag_error_default(routine, error, category, severity, status);
}

