/* srf_grid_rules.h: an independent checker of the node-grid rules every
 * kernel surface keeps (complete rectangle, control points exactly at and
 * beyond node0, shared knot doubles per column and row, multiplicities and
 * increasing values, periodic continuation, consistent links, a cursor on
 * a grid node), run by the tests after each surface operation. */
#ifndef ZT_TESTS_AG_SRF_GRID_RULES_H
#define ZT_TESTS_AG_SRF_GRID_RULES_H

#include <string>

#include "ag/ag.h"

/* "" when every rule holds, else the first broken rule in words. */
std::string GridRuleFault(const AG_SURFACE *s);

/* For gtest: EXPECT_GRID_OK(s) reports the broken rule. */
#define EXPECT_GRID_OK(s) EXPECT_EQ("", GridRuleFault(s))

#endif
