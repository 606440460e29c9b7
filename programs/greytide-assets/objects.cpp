#include "programs/greytide-assets/objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "common/assets.h"
#include "programs/greytide-assets/random.h"

namespace {

int32_t whole(double v) {
    return static_cast<int32_t>(std::lround(v));
}

// A texel 0..254 as the file's coordinate: the loader makes texel 2u - 2 of file value u.
int32_t file_coordinate(double texel) {
    const int t = std::clamp(static_cast<int>(std::lround(texel)), 0, 254);
    return t / 2 + 1;
}

// Grid of vertex indices ids[i][j]. Quads (i,j) (i+1,j) (i+1,j+1) (i,j+1) face along
// dP/di x dP/dj, or the other way when `flip` is set. `wrap_j` joins the last column to the
// first (j runs round the object).
using Grid = std::vector<std::vector<int>>;
void stitch(Mesh& m, const Grid& ids, bool wrap_j, bool flip = false) {
    const size_t ni = ids.size(), nj = ids[0].size();
    for (size_t i = 0; i + 1 < ni; ++i) {
        for (size_t j = 0; j < (wrap_j ? nj : nj - 1); ++j) {
            const size_t j1 = (j + 1) % nj;
            if (flip)
                m.quad(ids[i][j], ids[i][j1], ids[i + 1][j1], ids[i + 1][j]);
            else
                m.quad(ids[i][j], ids[i + 1][j], ids[i + 1][j1], ids[i][j1]);
        }
    }
}

struct Vec {
    double x, y, z;
};

// A unit icosahedron subdivided `levels` times, as unit vectors and outward triangles.
void icosphere(int levels, std::vector<Vec>& points, std::vector<std::array<int, 3>>& tris) {
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    points = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Vec& p : points) {
        const double l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        p = {p.x / l, p.y / l, p.z / l};
    }
    tris = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
            {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
            {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<int, int>, int> middle;
        const auto mid = [&](int a, int b) {
            const auto key = std::minmax(a, b);
            const auto found = middle.find(key);
            if (found != middle.end()) return found->second;
            Vec p{points[a].x + points[b].x, points[a].y + points[b].y, points[a].z + points[b].z};
            const double l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            points.push_back({p.x / l, p.y / l, p.z / l});
            middle[key] = static_cast<int>(points.size()) - 1;
            return static_cast<int>(points.size()) - 1;
        };
        std::vector<std::array<int, 3>> finer;
        for (const auto& tri : tris) {
            const int a = mid(tri[0], tri[1]), b = mid(tri[1], tri[2]), c = mid(tri[2], tri[0]);
            finer.push_back({tri[0], a, c});
            finer.push_back({tri[1], b, a});
            finer.push_back({tri[2], c, b});
            finer.push_back({a, b, c});
        }
        tris = std::move(finer);
    }
}

// Spherical texture coordinates of a unit direction (used only while the environment map
// is off).
void sphere_texel(const Vec& d, double& tu, double& tv) {
    tu = (std::atan2(d.z, d.x) / (2.0 * std::numbers::pi) + 0.5) * 254.0;
    tv = std::acos(std::clamp(d.y, -1.0, 1.0)) / std::numbers::pi * 254.0;
}

}  // namespace

int Mesh::vertex(double x, double y, double z, double tu, double tv) {
    vertices.push_back({whole(x), whole(y), whole(z), file_coordinate(tu), file_coordinate(tv)});
    return static_cast<int>(vertices.size()) - 1;
}

void Mesh::triangle(int a, int b, int c) {
    faces.push_back(
        {{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)}});
}

void Mesh::quad(int a, int b, int c, int d) {
    triangle(a, b, c);
    triangle(a, c, d);
}

Mesh make_sphere() {
    Mesh m{assets::in_data(assets::SPHERE), {}, {}};
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> tris;
    icosphere(3, points, tris);
    constexpr double RADIUS = 420.0;  // about 87 pixels of radius at 1300
    // Three gentle swells round the equator: a perfect sphere would mirror the same picture
    // whichever way it turns, these let the reflections show the spin.
    for (const Vec& p : points) {
        double tu, tv;
        sphere_texel(p, tu, tv);
        const double r =
            RADIUS * (1.0 + 0.06 * std::cos(3.0 * std::atan2(p.z, p.x)) * (1.0 - p.y * p.y));
        m.vertex(p.x * r, p.y * r, p.z * r, tu, tv);
    }
    for (const auto& t : tris) m.triangle(t[0], t[1], t[2]);
    return m;
}

Mesh make_minicupi() {
    Mesh m{assets::in_data(assets::CUBE), {}, {}};
    constexpr int N = 10;           // grid cells along each edge of the cube
    constexpr double HALF = 165.0;  // half the width: about 90 pixels across at 700
    constexpr double BEVEL = 0.38;  // rounded part, as a share of the half width
    std::map<std::array<int, 3>, int> shared;
    const auto corner = [&](int a, int b, int c) {
        const std::array<int, 3> key{a, b, c};
        const auto found = shared.find(key);
        if (found != shared.end()) return found->second;
        const double p[3] = {2.0 * a / N - 1.0, 2.0 * b / N - 1.0, 2.0 * c / N - 1.0};
        double q[3], d[3], len = 0.0;
        for (int k = 0; k < 3; ++k) {
            q[k] = std::clamp(p[k], -(1.0 - BEVEL), 1.0 - BEVEL);
            d[k] = p[k] - q[k];
            len += d[k] * d[k];
        }
        len = std::sqrt(len);
        double r[3];
        for (int k = 0; k < 3; ++k) r[k] = (q[k] + (len > 0.0 ? BEVEL * d[k] / len : 0.0)) * HALF;
        const int id = m.vertex(r[0], r[1], r[2], (p[0] + 1.0) * 127.0, (p[1] + 1.0) * 127.0);
        shared[key] = id;
        return id;
    };
    // Each side: the axis it faces, its sign, and the two axes (a, b) with a x b outward.
    struct Side {
        int axis, sign, a, b;
    };
    const Side sides[6] = {{0, 1, 1, 2},  {0, -1, 2, 1}, {1, 1, 2, 0},
                           {1, -1, 0, 2}, {2, 1, 0, 1},  {2, -1, 1, 0}};
    for (const Side& s : sides) {
        Grid ids(N + 1, std::vector<int>(N + 1));
        for (int i = 0; i <= N; ++i) {
            for (int j = 0; j <= N; ++j) {
                int c[3];
                c[s.axis] = s.sign > 0 ? N : 0;
                c[s.a] = i;
                c[s.b] = j;
                ids[i][j] = corner(c[0], c[1], c[2]);
            }
        }
        stitch(m, ids, false);
    }
    return m;
}

Mesh make_kukka() {
    Mesh m{assets::in_data(assets::FLOWER), {}, {}};
    constexpr int AROUND = 100, RINGS = 10;
    constexpr double RADIUS = 330.0;       // petal tips: about 94 pixels at 900
    const auto petal = [](double angle) {  // five petals: 1 at a tip, 0 between two
        return std::pow(std::fabs(std::cos(2.5 * angle)), 0.7);
    };
    const auto outline = [&](double angle) { return RADIUS * (0.42 + 0.58 * petal(angle)); };
    // Half thickness at radial share s: a dome in the middle, puffed petals, 0 at the rim.
    const auto thickness = [&](double s, double angle) {
        return (26.0 + 14.0 * petal(angle)) * std::sqrt(std::max(0.0, 1.0 - s * s)) +
               40.0 * std::exp(-(s / 0.22) * (s / 0.22));
    };
    const auto cup = [](double s) { return -60.0 * s * s; };  // petals bend towards the viewer
    const auto texel = [&](double x, double z) {
        return std::pair<double, double>(127.0 + 127.0 * x / RADIUS, 127.0 - 127.0 * z / RADIUS);
    };
    // The front (smaller y, towards the viewer once turned by 90 degrees about x) and the back.
    Grid front(RINGS + 1, std::vector<int>(AROUND)), back(RINGS + 1, std::vector<int>(AROUND));
    for (int i = 1; i <= RINGS; ++i) {
        const double s = static_cast<double>(i) / RINGS;
        for (int j = 0; j < AROUND; ++j) {
            const double a = 2.0 * std::numbers::pi * j / AROUND;
            const double r = outline(a) * s;
            const double x = r * std::cos(a), z = r * std::sin(a);
            const auto [tu, tv] = texel(x, z);
            const double t = i == RINGS ? 0.0 : thickness(s, a);
            front[i][j] = m.vertex(x, cup(s) - t, z, tu, tv);
            back[i][j] = i == RINGS ? front[i][j] : m.vertex(x, cup(s) + t, z, tu, tv);
        }
    }
    const int front_centre = m.vertex(0.0, -thickness(0.0, 0.0), 0.0);
    const int back_centre = m.vertex(0.0, thickness(0.0, 0.0), 0.0);
    for (int j = 0; j < AROUND; ++j) {
        const int j1 = (j + 1) % AROUND;
        m.triangle(front_centre, front[1][j], front[1][j1]);
        m.triangle(back_centre, back[1][j1], back[1][j]);
    }
    // Rows 1..RINGS: radius grows with i, the angle with j; dP/di x dP/dj points to -y.
    stitch(m, Grid(front.begin() + 1, front.end()), true);
    stitch(m, Grid(back.begin() + 1, back.end()), true, true);
    return m;
}

Mesh make_asteroid() {
    Mesh m{assets::in_data(assets::ASTEROID), {}, {}};
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> tris;
    icosphere(3, points, tris);
    constexpr double RADIUS = 380.0;  // about 70 pixels of radius at 1750: inside the band
    Random random(1750);
    struct Wave {
        Vec k;
        double phase, amount;
    };
    std::vector<Wave> waves;
    for (int i = 0; i < 12; ++i) {
        const double f = 1.5 + 4.0 * random.unit();
        waves.push_back(
            {{f * random.signed_unit(), f * random.signed_unit(), f * random.signed_unit()},
             2.0 * std::numbers::pi * random.unit(),
             0.05 / (1.0 + 0.3 * i)});
    }
    struct Crater {
        Vec centre;
        double size, depth;
    };
    std::vector<Crater> craters;
    for (int i = 0; i < 9; ++i) {
        Vec c{random.signed_unit(), random.signed_unit(), random.signed_unit()};
        const double l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) + 1e-9;
        craters.push_back(
            {{c.x / l, c.y / l, c.z / l}, 0.25 + 0.3 * random.unit(), 0.06 + 0.08 * random.unit()});
    }
    for (const Vec& p : points) {
        double r = 1.0 + 0.12 * (p.x * 0.8 - p.z * 0.5);  // a little egg-shaped
        for (const Wave& w : waves)
            r += w.amount * std::sin(w.k.x * p.x + w.k.y * p.y + w.k.z * p.z + w.phase);
        for (const Crater& c : craters) {
            const double angle = std::acos(
                std::clamp(p.x * c.centre.x + p.y * c.centre.y + p.z * c.centre.z, -1.0, 1.0));
            const double t = angle / c.size;
            if (t < 1.0)
                r -= c.depth * (1.0 - t * t);
            else if (t < 1.4)
                r += c.depth * 0.4 * std::sin((t - 1.0) / 0.4 * std::numbers::pi);
        }
        double tu, tv;
        sphere_texel(p, tu, tv);
        m.vertex(p.x * r * RADIUS, p.y * r * RADIUS, p.z * r * RADIUS, tu, tv);
    }
    for (const auto& t : tris) m.triangle(t[0], t[1], t[2]);
    return m;
}

Mesh make_putki() {
    Mesh m{assets::in_data(assets::TUBE), {}, {}};
    // Turned by 270 degrees about x, object y becomes the depth -y: the tube runs along -y
    // from its mouth at depth MOUTH to depth MOUTH + (RINGS - 1) * STEP. The mouth stays in
    // front of the viewer until the distance falls below -MOUTH.
    constexpr int AROUND = 40, RINGS = 61;
    constexpr double MOUTH = 400.0, STEP = 150.0;
    const auto radius = [](int ring) {
        return 395.0 + 35.0 * std::cos(2.0 * std::numbers::pi * ring / 4.0);
    };
    Grid wall(RINGS, std::vector<int>(AROUND));
    for (int k = 0; k < RINGS; ++k) {
        for (int j = 0; j < AROUND; ++j) {
            const double a = 2.0 * std::numbers::pi * j / AROUND;
            const double r = radius(k);
            wall[k][j] = m.vertex(r * std::cos(a), -(MOUTH + k * STEP), r * std::sin(a),
                                  127.0 + 127.0 * std::cos(a), k % 2 ? 40.0 : 200.0);
        }
    }
    // Rings along k, angle along j: dP/dk x dP/dj points to the axis, into the tube.
    stitch(m, wall, true);
    // A flared lip round the mouth, facing the viewer (+y is towards the viewer here).
    Grid lip(AROUND, std::vector<int>(3));
    for (int j = 0; j < AROUND; ++j) {
        const double a = 2.0 * std::numbers::pi * j / AROUND;
        lip[j][0] = wall[0][j];
        for (int s = 1; s < 3; ++s) {
            const double r = radius(0) * (1.0 + 0.3 * s);
            lip[j][s] = m.vertex(r * std::cos(a), -MOUTH + 40.0 * s, r * std::sin(a),
                                 127.0 + 127.0 * std::cos(a), 127.0);
        }
    }
    Grid lip_rows(lip);
    lip_rows.push_back(lip[0]);
    stitch(m, lip_rows, false);
    return m;
}

Mesh make_ratas() {
    Mesh m{assets::in_data(assets::GEAR), {}, {}};
    // A flat gear in the x-z plane, its axle along y; turned 90 degrees about x it faces the
    // viewer with its -y side. Five outline points a tooth: root, flank, tip, tip, flank.
    constexpr int TEETH = 16;
    constexpr double ROOT = 100.0, TIP = 120.0, HOLE = 34.0, HALF_THICK = 18.0;
    const double shares[5] = {0.0, 0.2, 0.35, 0.65, 0.8};
    const double radii[5] = {ROOT, ROOT, TIP, TIP, ROOT};
    std::vector<double> angle, outer;
    for (int t = 0; t < TEETH; ++t) {
        for (int p = 0; p < 5; ++p) {
            angle.push_back(2.0 * std::numbers::pi * (t + shares[p]) / TEETH);
            outer.push_back(radii[p]);
        }
    }
    const int around = static_cast<int>(angle.size());
    const double ring_share[4] = {0.0, 0.45, 0.75, 1.0};  // hole to outline
    const auto texel = [&](double x, double z, bool mirror) {
        return std::pair<double, double>(127.0 + (mirror ? -127.0 : 127.0) * x / TIP,
                                         127.0 - 127.0 * z / TIP);
    };
    Grid front(4, std::vector<int>(around)), back(4, std::vector<int>(around));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < around; ++j) {
            const double r = HOLE + (outer[j] - HOLE) * ring_share[i];
            const double x = r * std::cos(angle[j]), z = r * std::sin(angle[j]);
            const auto [fu, fv] = texel(x, z, false);
            const auto [bu, bv] = texel(x, z, true);
            front[i][j] = m.vertex(x, -HALF_THICK, z, fu, fv);
            back[i][j] = m.vertex(x, HALF_THICK, z, bu, bv);
        }
    }
    stitch(m, front, true);                          // radius along i, angle along j: faces -y
    stitch(m, back, true, true);                     // faces +y
    stitch(m, Grid{front[3], back[3]}, true);        // outer wall, facing out
    stitch(m, Grid{front[0], back[0]}, true, true);  // the hole's wall, facing the axle
    return m;
}

Mesh make_q() {
    Mesh m{assets::in_data(assets::GAUGE_NEEDLE), {}, {}};
    // The gauge: a disc in the x-z plane whose -y face shows the dial upright once turned by
    // 90 degrees about x (object z is then up on the screen), with a small pivot cap.
    constexpr int AROUND = 48;
    constexpr double RADIUS = 165.0, HALF_THICK = 14.0;
    struct Ring {
        double share, lift;  // radius as a share of RADIUS; height above the face
    };
    const Ring rings[6] = {{0.07, 7.0}, {0.12, 0.0}, {0.4, 0.0},
                           {0.7, 0.0},  {0.9, 0.0},  {1.0, 0.0}};
    const auto texel = [&](double x, double z, bool mirror) {
        return std::pair<double, double>(127.0 + (mirror ? -127.0 : 127.0) * x / RADIUS,
                                         127.0 - 127.0 * z / RADIUS);
    };
    Grid front(6, std::vector<int>(AROUND)), back(6, std::vector<int>(AROUND));
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < AROUND; ++j) {
            const double a = 2.0 * std::numbers::pi * j / AROUND;
            const double x = RADIUS * rings[i].share * std::cos(a);
            const double z = RADIUS * rings[i].share * std::sin(a);
            const auto [fu, fv] = texel(x, z, false);
            const auto [bu, bv] = texel(x, z, true);
            front[i][j] = m.vertex(x, -HALF_THICK - rings[i].lift, z, fu, fv);
            back[i][j] = m.vertex(x, HALF_THICK, z, bu, bv);
        }
    }
    const int front_centre = m.vertex(0.0, -HALF_THICK - 12.0, 0.0);
    const int back_centre = m.vertex(0.0, HALF_THICK, 0.0);
    for (int j = 0; j < AROUND; ++j) {
        const int j1 = (j + 1) % AROUND;
        m.triangle(front_centre, front[0][j], front[0][j1]);
        m.triangle(back_centre, back[0][j1], back[0][j]);
    }
    stitch(m, front, true);
    stitch(m, back, true, true);
    stitch(m, Grid{front[5], back[5]}, true);
    return m;
}

std::vector<Mesh> make_objects() {
    return {make_sphere(), make_minicupi(), make_kukka(), make_asteroid(),
            make_putki(),  make_ratas(),    make_q()};
}
