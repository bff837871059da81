/* entry_fixtures.h: what the tests of the public entry points share: a
 * counter of ag_check calls installed in every class record, the volume
 * enclosed by a tessellated object, and small curve builders. */
#ifndef ZT_TESTS_AG_ENTRY_FIXTURES_H
#define ZT_TESTS_AG_ENTRY_FIXTURES_H

#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"

/* While alive, every class's check slot counts its calls (then calls the
 * class's own check); restores the slots afterwards. */
class EntryCheckCounter {
 public:
  EntryCheckCounter();
  ~EntryCheckCounter();
  EntryCheckCounter(const EntryCheckCounter &) = delete;
  EntryCheckCounter &operator=(const EntryCheckCounter &) = delete;
  int calls() const;
};

/* Keeps result checking in the given state while alive. */
class EntryCheckState {
 public:
  explicit EntryCheckState(bool on);
  ~EntryCheckState();
  EntryCheckState(const EntryCheckState &) = delete;
  EntryCheckState &operator=(const EntryCheckState &) = delete;

 private:
  int was_;
};

/* The volume enclosed by the refined tessellation of a shell or a closed
 * surface (absolute value); -1 when no mesh is made. */
double EntryMeshVolume(AG_OB *ob);

/* The 3-D point of a one-parameter object at t (zeros when it fails). */
std::vector<double> EntryEval(AG_OB *ob, double t);
/* The distance of two 3-D points. */
double EntryDist(const std::vector<double> &a, const std::vector<double> &b);

/* A straight 3-D spline from A to B (ag_con_line); null on failure. */
AG_SPLINE *EntryLine(const std::vector<double> &A, const std::vector<double> &B);

#endif
