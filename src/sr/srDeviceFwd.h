#pragma once
// The device side of the library (rendering device, vertex pipe, triangle-mesh
// pipeline) is declared by the device headers; the scene and object classes
// only pass these along.

class srGERD;
class srVertexPipe;
class srCamera;
