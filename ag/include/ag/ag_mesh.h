/* ag_mesh.h: the kernel's triangle meshes: AG_MESH (id 15) with its three
 * rings of AG_MESHVERTEX (16), AG_MESHEDGE (17) and AG_MESHFACE (18), the
 * ring, point and corner accessors, the builders the triangulation uses,
 * the corner labels and normals the application copies, and numbering.
 *
 * Corner order of a face: with start(k) and end(k) the vertices where the
 * face enters and leaves edge[k] (vertex[0] to vertex[1] when reverse k is
 * 0, the other way when it is 1), the corners 0, 1, 2 are start(2),
 * start(0) and end(0); the face is the flat triangle (1 - u - v) P0 +
 * u P1 + v P2 of their coordinates. */
#ifndef AG_AG_MESH_H
#define AG_AG_MESH_H

#include <stdint.h>

#include "ag/ag_class.h"

struct AG_MMBOX;
struct AG_MESHEDGE;
struct AG_MESHFACE;

/* Vertex edge arrays grow and shrink in steps of this many entries, edge
 * face arrays grow in steps of this many. */
#define AG_MVERT_EDGE_STEP 8
#define AG_MEDGE_FACE_STEP 2
/* The largest edge count of a vertex and face count of an edge (their
 * 16-bit fields). */
#define AG_MESH_COUNT_MAX 0xFFFF
/* Mesh copies keep their lookup tables on the stack up to this count. */
#define AG_MESH_COPY_STACK 1024
/* Parameters within this distance of an end of an edge or a side of a
 * face lie on it (ag_zero_10). */
#define AG_MESH_PARAM_TOL 1e-10

/* A point of a mesh, free or lying on a one- or two-parameter object. */
struct AG_MESHVERTEX : AG_OB {
  AG_MESHVERTEX *next; /* vertex ring; a new vertex is a ring of itself */
  AG_MESHVERTEX *prev;
  uint32_t label;      /* number in its mesh from 1; 0 unlabelled */
  unsigned edgecnt : 16; /* entries in edge */
  unsigned type : 2;     /* 0 free, 1 on a one-, 2 on a two-parameter object */
  unsigned singular : 3; /* 1 to 4: on the collapsed side v min, u max,
                            v max, u min of the surface's parameters */
  unsigned on_seam : 2;  /* 1 possible, 2 resolved double point */
  unsigned flag : 1;     /* coordinates set apart from the object's point */
  AG_MESHEDGE **edge;    /* the edges ending here; capacity edgecnt rounded
                            up to a multiple of 8, null when edgecnt is 0 */
  double coordinates[3];
};

/* The record of a vertex made on an object (type 1 or 2): the vertex
 * fields, then the object and its parameters.  A free vertex has none. */
struct AG_MESHVERTEX_OB : AG_MESHVERTEX {
  AG_OB *object;
  /* (u, v) on a two-parameter object; on a one-parameter object t twice,
   * or t and the matching parameter of a trimmed edge's pedge. */
  double param[2];
};

/* A straight chord between two vertices, with optional end tangents. */
struct AG_MESHEDGE : AG_OB {
  AG_MESHEDGE *next; /* edge ring */
  AG_MESHEDGE *prev;
  int label;
  unsigned facecnt : 16; /* entries in face */
  unsigned radial : 1;   /* faces ordered radially about the edge */
  unsigned on_tedge : 1; /* the edge runs along a trimmed edge */
  unsigned crease : 1;   /* kept for the triangulation and refinement */
  unsigned at_end0 : 2;  /* vertex[0] at the start (1) or end (2) of the
                            one-parameter object the edge runs along */
  unsigned at_end1 : 2;  /* the same for vertex[1] */
  unsigned tangent0 : 1; /* tangent[0] is set */
  unsigned tangent1 : 1; /* tangent[1] is set */
  unsigned flag : 1;     /* builders' mark */
  AG_MESHVERTEX *vertex[2];
  AG_MESHFACE **face; /* the faces on the edge; capacity facecnt rounded
                         up to a multiple of 2, null when facecnt is 0 */
  /* tangent[0] from vertex[0] into the edge, tangent[1] from vertex[1]
   * back into it. */
  double tangent[2][3];
};

/* A flat triangle bounded by three edges. */
struct AG_MESHFACE : AG_OB {
  AG_MESHFACE *next; /* face ring */
  AG_MESHFACE *prev;
  int label;
  unsigned reverse0 : 1; /* the face runs along edge[k] from vertex[1] */
  unsigned reverse1 : 1;
  unsigned reverse2 : 1;
  unsigned flag : 1;     /* builders' mark */
  AG_MESHEDGE *edge[3];
};

/* A mesh: the heads of its three rings, which it owns, and a kept box of
 * dimension 3. */
struct AG_MESH : AG_OB {
  AG_MESHVERTEX *vertex0;
  AG_MESHEDGE *edge0;
  AG_MESHFACE *face0;
  AG_MMBOX *box;
};

/* ------------------------------------------------------------------------
 * Rings
 * ------------------------------------------------------------------------ */
/* Appends the element as the last of its ring in the mesh (an empty ring
 * becomes the element alone) and sets its label when label is not 0:
 * 0; -1 when the element or the mesh is null. */
int ag_mesh_add_vert(AG_MESHVERTEX *vertex, uint32_t label, AG_MESH *mesh);
int ag_mesh_add_edge(AG_MESHEDGE *edge, int label, AG_MESH *mesh);
int ag_mesh_add_face(AG_MESHFACE *face, int label, AG_MESH *mesh);
/* The number of elements of ring selector (0 vertices, 1 edges, 2 faces);
 * 0 for selector 3 or a null mesh; -1 for a selector below 0 or above 3. */
int ag_mesh_ring_count(const AG_MESH *mesh, int selector);
/* Numbers the rings into the labels by letters ("v" vertices, "e" edges,
 * "f" faces, each 1, 2, 3 ... from the ring's head; null stands for
 * "vefr"): 0 when every letter numbered a ring; 1 for the last such letter
 * being a ring letter that came before (it numbers nothing); 2 for the
 * last such letter being any other letter; -1 for a null mesh. */
int ag_mesh_set_labels(AG_MESH *mesh, const char *letters);

/* ------------------------------------------------------------------------
 * Vertices
 * ------------------------------------------------------------------------ */
/* A free vertex at the point's three coordinates (zero for a null point);
 * null when it cannot be allocated. */
AG_MESHVERTEX *ag_bld_mvert(const double *point);
/* A vertex on the one-parameter object at t (type 1, flag 0) with the
 * evaluated point; null when the evaluation or the allocation fails. */
AG_MESHVERTEX *ag_bld_mvert_crv(AG_OB *object, double t);
/* A vertex on the two-parameter object at (u, v) (type 2, flag 0) with
 * the evaluated point; null when the evaluation or the allocation fails. */
AG_MESHVERTEX *ag_bld_mvert_srf(AG_OB *object, double u, double v);
/* Makes the record a lone free vertex: class id 16, a ring of itself, no
 * edges, label and bit fields 0 (coordinates untouched). */
void ag_mvert_init(AG_MESHVERTEX *vertex);
/* The object and both parameters of a vertex on an object (either output
 * may be null): 0; -1 for a null or free vertex. */
int ag_mvert_get_ob(const AG_MESHVERTEX *vertex, AG_OB **object,
                    double *params);
/* Copies the coordinates out: 0; -1 when either pointer is null. */
int ag_mvert_get_pt(const AG_MESHVERTEX *vertex, double *point);
/* Sets the coordinates (zeros for a null point) and, on a vertex that lies
 * on an object, the flag: 0; -1 for a null vertex. */
int ag_mvert_set_pt(const double *point, AG_MESHVERTEX *vertex);
/* Attaches a vertex that lies on an object to another one- or
 * two-parameter object with its parameters (type, object, param; the
 * coordinates and flag stay): 0; -1 when the object is null, the vertex
 * is null or free, the object has neither level, or params is null. */
int ag_mvert_set_ob(AG_OB *object, const double *params,
                    AG_MESHVERTEX *vertex);

/* ------------------------------------------------------------------------
 * Edges
 * ------------------------------------------------------------------------ */
/* A new edge from vertex 0 to vertex 1 recorded in both vertices' edge
 * arrays (twice in the one vertex of a loop edge); it joins no ring.
 * Null when either vertex is null, an edge array is full (65535 entries)
 * or cannot grow (the vertices are then unchanged). */
AG_MESHEDGE *ag_bld_medge(AG_MESHVERTEX *v0, AG_MESHVERTEX *v1);
/* The edge joining the two vertices either way, searched in the first
 * vertex's array from the last entry; null when none (or a null vertex). */
AG_MESHEDGE *ag_medge_find(const AG_MESHVERTEX *vertex,
                           const AG_MESHVERTEX *other);
/* The end vertices (either output may be null): 0; -1 for a null edge or
 * when a requested vertex is null (vertex 0 is written first). */
int ag_medge_verts(const AG_MESHEDGE *edge, AG_MESHVERTEX **v0,
                   AG_MESHVERTEX **v1);
/* The coordinates of vertex[0] and vertex[1]: 0; -1 when the edge or a
 * vertex is null. */
int ag_medge_pts(const AG_MESHEDGE *edge, double *P0, double *P1);
/* The end tangents (either output may be null): tangent[0] when set, else
 * (P1 - P0)/3; tangent[1] when set, else (P0 - P1)/3: 0; -1 for a null
 * edge or missing end points. */
int ag_medge_tangents(const AG_MESHEDGE *edge, double *T0, double *T1);
/* ag_mvert_get_ob of both end vertices: 0; -1 when the edge or a vertex is
 * null or either vertex is free. */
int ag_medge_get_obs(const AG_MESHEDGE *edge, AG_OB **object0,
                     double *params0, AG_OB **object1, double *params1);

/* ------------------------------------------------------------------------
 * Faces
 * ------------------------------------------------------------------------ */
/* A new face on the three edges (reverse k set when the k-th argument is
 * not 0) recorded in each edge's face array; the cycle is not tested and
 * the face joins no ring.  Null when an edge is null, a face array is
 * full or cannot grow (the edges are then unchanged). */
AG_MESHFACE *ag_bld_mface(AG_MESHEDGE *e0, int reverse0, AG_MESHEDGE *e1,
                          int reverse1, AG_MESHEDGE *e2, int reverse2);
/* The corner vertices start(2), start(0), end(0) (outputs may be null): 0;
 * -1 when the face or edge[0] is null, corner 0 is asked for and edge[2]
 * is null, or a requested corner vertex is null. */
int ag_mface_verts(const AG_MESHFACE *face, AG_MESHVERTEX **c0,
                   AG_MESHVERTEX **c1, AG_MESHVERTEX **c2);
/* The coordinates of the three corners: 0; -1 when they cannot be had. */
int ag_mface_pts(const AG_MESHFACE *face, double *P0, double *P1,
                 double *P2);
/* The corner normals (outputs may be null), each the cross product of
 * the end tangents of the two sides leaving the corner, by the right-hand
 * rule along the face's cycle, not normalised (zero for parallel
 * tangents): 0; -1 for a null face or edge or missing tangents. */
int ag_get_meshface_normal(const AG_MESHFACE *face, double *N0, double *N1,
                           double *N2);
/* Each corner's vertex label, negated when the edge leaving the corner
 * (edge[2], edge[0], edge[1] for corners 0, 1, 2) carries more than one
 * face: 0 all labels non-zero; -3 corner 2's label is 0, else -2 corner
 * 1's, else -1 corner 0's; -4 with all outputs 0 when the corners cannot
 * be had. */
int ag_mface_labels(const AG_MESHFACE *face, int *label0, int *label1,
                    int *label2);
/* Turns the face over: reverse0 toggled, reverse1 and reverse2 become the
 * negations of each other's old values, edge[1] and edge[2] exchanged: 0;
 * -1 for a null face. */
int ag_mface_flip(AG_MESHFACE *face);

/* ------------------------------------------------------------------------
 * Queries on the geometry under the vertices
 * ------------------------------------------------------------------------ */
/* Singular 1 or 3: target's u becomes source's u; 2 or 4: target's v
 * becomes source's v; other values change nothing. */
void ag_fix_singular_uv(int singular, double *target, const double *source);
/* The point halfway along the edge on the geometry its vertices lie on,
 * with the object (when asked for) and its parameters: 1 on a
 * one-parameter object (the mean of the ends' parameters, an end at the
 * object's start or end by at_end0 and at_end1), 2 on a two-parameter
 * object (the mean (u, v); an end on a trimmed edge of that face is
 * carried onto the face through the edge's pedge), 0 the straight
 * midpoint of the coordinates (no object asked for, or a free vertex);
 * -1 for a null edge, vertex, point or params, objects that do not meet
 * on one curve or surface, or a failed evaluation (the object output is
 * then null, other outputs may hold partial values). */
int ag_medge_mid_pt(const AG_MESHEDGE *edge, double *point, AG_OB **object,
                    double *params);
/* The surface the face's corners lie on and their (u, v) in corner order
 * (corners on trimmed edges taken onto the edge's face through its pedge;
 * a singular corner's collapsed coordinate the mean of the other two when
 * they differ): 0 with the surface for corners on an AG_SURFACE; -1 when
 * the surface or flip output or the face is null, corner 0's vertex is
 * free (-2, -3 for corners 1, 2), or the common object is no surface;
 * -4 - k when corner k's pedge cannot be evaluated; -7 when the corners
 * lie on different objects; -8 when the corners cannot be had.  The
 * outputs are set to null and 0 first; the uv outputs may be null and may
 * hold partial values after a failure. */
int mbk_get_meshface_uv(const AG_MESHFACE *face, AG_OB **surface, int *flip,
                        double *uv0, double *uv1, double *uv2);
/* Whether the face runs clockwise in its surface's parameter plane: 0 no
 * (counterclockwise, or clockwise on a face whose normal is flipped); 1
 * yes; 2 a side of zero length; 3 clockwise and a sliver (longest side
 * more than 50 times the shortest); a negative result of
 * mbk_get_meshface_uv unchanged. */
int ag_mface_uv_reversed(const AG_MESHFACE *face);

/* ------------------------------------------------------------------------
 * Class registration (ids 15 to 18)
 * ------------------------------------------------------------------------ */
void ag_reg_mesh(AG_CLASS_RECORD **table);
void ag_reg_mvert(AG_CLASS_RECORD **table);
void ag_reg_medge(AG_CLASS_RECORD **table);
void ag_reg_mface(AG_CLASS_RECORD **table);

#endif
