/* ag_o_text.h: the print texts that the spline and surface class modules
 * share (internal to the kernel): rational and form flags, and the names of
 * the Bezier and power basis types that both put in their type field. */
#ifndef AG_O_TEXT_H
#define AG_O_TEXT_H

#include "ag/ag.h"

/* The text after a ->rat flag, closing its parenthesis. */
inline const char *ag_o_rat_text(int rat) {
  switch (rat) {
    case -1: return "homogeneous rational)\n";
    case 0: return "not rational)\n";
    case 1: return "non-homogeneous rational)\n";
    default: return "Illegal value)\n";
  }
}

/* The text after a ->form flag, closing its parenthesis. */
inline const char *ag_o_form_text(int form) {
  switch (form) {
    case 0: return "open)\n";
    case 1: return "closed)\n";
    case 2: return "closed with periodic control data)\n";
    default: return "Illegal value)\n";
  }
}

/* The name of a type field value that is not a class's own special type:
 * none, a Bezier or power basis, or unknown. */
inline const char *ag_o_basis_type_name(int type) {
  switch (type) {
    case 0: return "nothing special";
    case AG_POWER: return "POWER";
    case AG_POWER01: return "POWER01";
    case AG_BEZIER: return "BEZIER";
    case AG_BEZIER01: return "BEZIER01";
    case AG_POWER_STD: return "POWER_STD";
    default: return "?UNKNOWN?";
  }
}

#endif
