#pragma once
// The developer displays of the path data: one mesh that both the waypoint
// display and the path-node flood draw into. Its layout is fixed here once,
// for the code that makes the mesh and the code that fills it.
//
//   vertices 0 .. 499       100 waypoint figures, 5 each (apex, four base corners)
//   vertices 500 .. 12499   2000 link bars, 6 each; or the flood's beacons, 5 each
//   polygons 0 .. 599       the figures' triangles, 6 each
//   polygons 600 .. 12599   the bars' triangles, 6 each; or the flood's, 4 each
//
// The two displays are never on together; the waypoint display writes the
// bars' triangles again wherever the flood wrote its own.

#include "platform/Types.h"

class dvModelInstance;

inline constexpr INT32 PD_FIGURES = 100;
inline constexpr INT32 PD_FIGURE_VERTICES = 5;
inline constexpr INT32 PD_FIGURE_POLYGONS = 6;
inline constexpr INT32 PD_BARS = 2000;
inline constexpr INT32 PD_BAR_VERTICES = 6;
inline constexpr INT32 PD_BAR_POLYGONS = 6;
inline constexpr INT32 PD_FIRST_BAR_VERTEX = PD_FIGURES * PD_FIGURE_VERTICES;          // 500
inline constexpr INT32 PD_FIRST_BAR_POLYGON = PD_FIGURES * PD_FIGURE_POLYGONS;         // 600
inline constexpr INT32 PD_VERTICES = PD_FIRST_BAR_VERTEX + PD_BARS * PD_BAR_VERTICES;  // 12500
inline constexpr INT32 PD_POLYGONS = PD_FIRST_BAR_POLYGON + PD_BARS * PD_BAR_POLYGONS; // 12600
// The flood draws its beacons where the bars are.
inline constexpr INT32 PD_FIRST_FLOOD_VERTEX = PD_FIRST_BAR_VERTEX;
inline constexpr INT32 PD_FIRST_FLOOD_POLYGON = PD_FIRST_BAR_POLYGON;
inline constexpr INT32 PD_FLOOD_POLYGONS = 4;
// The waypoint display leaves the last figure unused.
inline constexpr INT32 PD_MAX_WAYPOINT_BEACONS = PD_FIGURES - 1;

inline constexpr const char* PD_MESH_NAME = "WayPoint Mesh";

// The display mesh with its instance node (hidden, not yet attached); a
// broken invariant when either cannot be made.
dvModelInstance* CreateWayPointMesh();
