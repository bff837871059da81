/* ag_crvs_chain.h: loose curves ordered into end-to-end chains, the
 * unshared edges of a shell and the planar holes they close. */
#ifndef ZT_AG_CRVS_CHAIN_H
#define ZT_AG_CRVS_CHAIN_H

#include "ag/ag_topo.h"

struct AG_CURVE;
struct AG_SHELL;

/* Calls fn(face, tedge) for every trimmed edge of every loop of every face
 * of the ring from first, in ring order, until fn answers nonzero (that
 * answer is returned; 0 after the last edge). */
template <typename F>
inline int ag_faces_each_te(AG_FACE *first, F fn) {
  AG_FACE *f = first;
  do {
    if (!f) break;
    AG_BOUNDARY *b = f->ob;
    do {
      if (!b) break;
      AG_TEDGE *te = b->te0;
      do {
        if (!te) break;
        AG_TEDGE *next = te->next;
        if (const int r = fn(f, te)) return r;
        te = next;
      } while (te != b->te0);
      b = b->next;
    } while (b != f->ob);
    f = f->next;
  } while (f != first);
  return 0;
}

/* Chains the n curves of crvs (owned by the caller) end to end within tol:
 * each curve whose ends meet is closed first, then every open curve takes
 * the nearest open curve after it in the array at its nearer end; with
 * keep_dir nonzero only an end meets a start, and no curve is reversed.
 * Joined curves move into one another and the array is compacted (chains
 * first, in order, the rest null).  The number of chains; -1 for n < 1, a
 * null array or a curve whose end points cannot be had (the array stays
 * as far as it had been chained). */
int ag_crvs_chain(int n, AG_CURVE **crvs, double tol, int keep_dir);
/* Appends the curve in *slot_b to a at the point P: a's last piece ends
 * and b's first piece starts exactly at P; b's pieces go to the end of a
 * (continuing its parameter) and b is deleted, *slot_b cleared.  When b is
 * a, a is closed at P instead (form 1) and *slot_b kept.  Nothing for a
 * null argument or a curve without pieces. */
void ag_crvs_chain_link(AG_CURVE *a, AG_CURVE **slot_b, const double *P);

/* The edges of the shell that have a 3D curve and no twin, as copies
 * running along their loops (reversed where the edge's revedge differs
 * from the face's flipnorm), into *out: a malloc'd array the caller frees
 * with free() together with the copies.  The number of copies (0 with
 * *out null); -1 when memory runs out (nothing kept, *out null) or for
 * null arguments. */
int ag_sh_open_edges(AG_SHELL *sh, AG_CURVE ***out);
/* Closes the shell's planar holes: its open edges chained within tol
 * (directions kept), each closed planar chain made a planar face and
 * joined to the shell where its edges meet the open edges within tol.
 * The number of faces added (0 also for a null shell); when any, the
 * shell's box and outer flag are set again. */
int ag_sh_cap_holes(AG_SHELL *sh, double tol);

#endif
