#pragma once
// Billboards: scene nodes that turn about the vertical axis to face the
// camera of every traversal. The turn replaces the node's own rotation each
// time the scene is collected; location and scale stay the node's.

class srNode;

// Turns the billboard behaviour of a node on or off. It takes the node's
// pre-traverse hook.
void SetBillboard(srNode* pNode, bool fOn);
