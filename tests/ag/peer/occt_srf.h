/* occt_srf.h: a kernel test surface (its stream spec) as OCCT's
 * Geom_BSplineSurface, for the peer tests that compare against OCCT. */
#ifndef ZT_TESTS_AG_PEER_OCCT_SRF_H
#define ZT_TESTS_AG_PEER_OCCT_SRF_H

#include "srf_fixtures.h"

#if ZT_HAVE_OCCT
#include <Geom_BSplineSurface.hxx>

/* The same surface for OCCT: poles (i, j) with the weights split off (a
 * rational spec carries them last); the stream's knot runs leave out one
 * end knot on each side. */
Handle(Geom_BSplineSurface) OcctSurface(const SrfSpec &s);
#endif

#endif
