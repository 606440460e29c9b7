// The seven objects of the show, in whole object units, with the front side of every face
// wound so that (B - A) x (C - A) points out of the solid: counter-clockwise on the screen
// when seen from the front, as the culling keeps them. Sizes suit the distances the scenes
// set: screen = 160 + 256 * x / (distance + z).
#pragma once

#include <string>
#include <vector>

#include "tools/formats/r3d_writer.h"

struct Mesh {
    std::string name;  // file name inside data/, e.g. "sphere.r3d"
    std::vector<R3dVertex> vertices;
    std::vector<R3dFace> faces;

    // Adds a vertex at (x, y, z), rounded to whole units, with texture texel (tu, tv) in
    // 0..254 of the 256 x 256 texture (stored as the file's half-resolution coordinate).
    int vertex(double x, double y, double z, double tu = 127.0, double tv = 127.0);
    void triangle(int a, int b, int c);
    // Two triangles a-b-c and a-c-d.
    void quad(int a, int b, int c, int d);
};

Mesh make_sphere();    // scene 2 at 1300 and scene 5
Mesh make_minicupi();  // a rounded cube, scenes 3 and 6 at 700
Mesh make_kukka();     // a five-petal flower facing the viewer, scene 4 at about 900
Mesh make_asteroid();  // a cratered rock, 1750
Mesh make_putki();     // the tube flown into along its axis, seen from inside
Mesh make_ratas();     // a gear with sixteen teeth and planar texture coordinates, 400 and 300
Mesh make_q();         // the gauge: a disc whose face shows the dial picture, 450

std::vector<Mesh> make_objects();
