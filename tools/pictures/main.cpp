// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the two window backgrounds and the program icon.
//
// The backgrounds are painted as a small grey-scale scene and then embossed, so that they read as a
// light relief behind dark-red labels and grey panels. All randomness comes from a fixed seed and
// is turned into numbers here (not through <random>'s distributions, whose results differ between
// standard libraries), so every run writes the same files.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

class Rng {
public:
    explicit Rng(std::uint32_t seed) : m_gen(seed) {}

    double uniform(double lo, double hi) { return lo + (hi - lo) * (m_gen() / 4294967296.0); }
    int grey(int lo, int hi) { return static_cast<int>(uniform(lo, hi + 1)); }

private:
    std::mt19937 m_gen;
};

QColor grey(int level) {
    level = std::clamp(level, 0, 255);
    return QColor(level, level, level);
}

// ---------------------------------------------------------------------------------------------
// Scene parts. Everything is drawn in grey levels: only brightness differences survive the emboss.

void drawSky(QPainter& p, const QRectF& area, double horizonY, Rng& rng) {
    QLinearGradient sky(0, area.top(), 0, horizonY);
    sky.setColorAt(0.0, grey(150));
    sky.setColorAt(1.0, grey(225));
    p.fillRect(area, sky);

    // Soft cloud banks give the flat sky a faint texture once embossed.
    p.setPen(Qt::NoPen);
    for (int bank = 0; bank < 5; ++bank) {
        const QPointF centre(rng.uniform(area.left(), area.right()),
                             rng.uniform(area.top() + 20, horizonY - 60));
        const double spread = rng.uniform(50, 120);
        for (int puff = 0; puff < 14; ++puff) {
            const QPointF c = centre + QPointF(rng.uniform(-spread, spread), rng.uniform(-14, 10));
            const double r = rng.uniform(14, 34);
            QRadialGradient g(c, r);
            g.setColorAt(0.0, QColor(240, 240, 240, 70));
            g.setColorAt(1.0, QColor(240, 240, 240, 0));
            p.setBrush(g);
            p.drawEllipse(c, r * 1.6, r);
        }
    }
}

struct Tower {
    double centreX;
    double baseY;
    double topY;
    double baseWidth;
    double topWidth;
    double straightTop; // height of the parallel-sided top section that carries the antennas
    double legPen;
};

double towerHalfWidth(const Tower& t, double y) {
    const double bendY = t.topY + t.straightTop;
    if (y <= bendY)
        return t.topWidth / 2;
    const double f = (y - bendY) / (t.baseY - bendY);
    return (t.topWidth + (t.baseWidth - t.topWidth) * f) / 2;
}

void drawPanelAntenna(QPainter& p, QPointF top, double w, double h) {
    p.setPen(QPen(grey(45), 1));
    p.setBrush(grey(95));
    p.drawRect(QRectF(top.x() - w / 2, top.y(), w, h));
    p.setPen(QPen(grey(150), 1));
    p.drawLine(QPointF(top.x() - w / 2 + 1.5, top.y() + 2),
               QPointF(top.x() - w / 2 + 1.5, top.y() + h - 2));
}

void drawDish(QPainter& p, QPointF centre, double r, bool facingLeft) {
    const double dir = facingLeft ? -1 : 1;
    // The dish is seen almost edge-on: a narrow ellipse with a feed arm pointing away from the
    // tower.
    p.setPen(QPen(grey(40), 1.2));
    QRadialGradient shade(centre + QPointF(-dir * r * 0.2, -r * 0.3), r * 1.2);
    shade.setColorAt(0, grey(200));
    shade.setColorAt(1, grey(90));
    p.setBrush(shade);
    p.drawEllipse(centre, r * 0.45, r);
    p.setPen(QPen(grey(50), 1));
    p.drawLine(centre, centre + QPointF(dir * r * 0.9, 0));
    p.drawLine(centre + QPointF(0, -r * 0.8), centre + QPointF(dir * r * 0.9, 0));
    p.drawLine(centre + QPointF(0, r * 0.8), centre + QPointF(dir * r * 0.9, 0));
    p.setBrush(grey(40));
    p.drawEllipse(centre + QPointF(dir * r * 0.9, 0), 1.6, 1.6);
}

// A four-legged lattice tower seen from the side: two outer legs, the legs behind them faintly,
// horizontal girts and X bracing in every panel, a railed platform and antennas on top.
void drawLatticeTower(QPainter& p, const Tower& t, Rng& rng) {
    p.setBrush(Qt::NoBrush);

    // Panels get shorter towards the top so the bracing stays roughly square.
    std::vector<double> levels{t.baseY};
    for (double y = t.baseY; y > t.topY + 1;) {
        const double h = std::max(2 * towerHalfWidth(t, y) * 0.75, 9.0);
        y = std::max(y - h, t.topY);
        levels.push_back(y);
    }

    const QPen bracePen(grey(60), std::max(1.0, t.legPen * 0.45));
    const QPen backPen(grey(120), std::max(0.8, t.legPen * 0.3));
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
        const double y0 = levels[i];
        const double y1 = levels[i + 1];
        const double w0 = towerHalfWidth(t, y0);
        const double w1 = towerHalfWidth(t, y1);
        const QPointF bl(t.centreX - w0, y0), br(t.centreX + w0, y0);
        const QPointF tl(t.centreX - w1, y1), tr(t.centreX + w1, y1);
        // The far face, shifted a little, shows through the near one.
        const QPointF shift(w0 * 0.18, -w0 * 0.05);
        p.setPen(backPen);
        p.drawLine(bl + shift, tr + shift);
        p.drawLine(br + shift, tl + shift);
        p.setPen(bracePen);
        p.drawLine(bl, tr);
        p.drawLine(br, tl);
        p.drawLine(tl, tr);
    }

    // Legs last, over their bracing.
    QPainterPath legs;
    const double bendY = t.topY + t.straightTop;
    const double hb = towerHalfWidth(t, t.baseY), ht = t.topWidth / 2;
    for (double side : {-1.0, 1.0}) {
        legs.moveTo(t.centreX + side * hb, t.baseY);
        legs.lineTo(t.centreX + side * ht, bendY);
        legs.lineTo(t.centreX + side * ht, t.topY);
    }
    p.setPen(QPen(grey(140), t.legPen * 0.7));
    p.drawPath(legs.translated(hb * 0.18, -hb * 0.05));
    p.setPen(QPen(grey(35), t.legPen, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(legs);

    // Platform with railing at the bend and at the top.
    for (double y : {bendY, t.topY + 2}) {
        const double half = t.topWidth / 2 + t.topWidth * 0.45;
        p.setPen(QPen(grey(40), std::max(1.5, t.legPen * 0.8)));
        p.drawLine(QPointF(t.centreX - half, y), QPointF(t.centreX + half, y));
        p.setPen(QPen(grey(70), 1));
        p.drawLine(QPointF(t.centreX - half, y - 6), QPointF(t.centreX + half, y - 6));
        for (double x = t.centreX - half; x <= t.centreX + half + 0.1; x += half / 3)
            p.drawLine(QPointF(x, y), QPointF(x, y - 6));
    }

    // Panel antennas around the top section.
    const double panelH = std::min(t.straightTop * 0.55, 40.0);
    const double panelW = std::max(4.0, t.topWidth * 0.22);
    for (int i = 0; i < 3; ++i) {
        const double x = t.centreX - t.topWidth / 2 - panelW + i * (t.topWidth / 2 + panelW);
        drawPanelAntenna(p, QPointF(x, t.topY + 10), panelW, panelH);
    }

    // Microwave dishes partway down, on both sides.
    const double dishY1 = bendY + (t.baseY - bendY) * 0.12;
    const double dishY2 = bendY + (t.baseY - bendY) * 0.27;
    const double dishR = std::max(7.0, t.topWidth * 0.55);
    drawDish(p, QPointF(t.centreX - towerHalfWidth(t, dishY1) - dishR * 0.3, dishY1), dishR, true);
    drawDish(p, QPointF(t.centreX + towerHalfWidth(t, dishY2) + dishR * 0.3, dishY2), dishR * 0.85,
             false);

    // Whip antennas on the top.
    p.setPen(QPen(grey(40), std::max(1.5, t.legPen * 0.6)));
    const double mastTop = t.topY - t.straightTop * 0.9;
    p.drawLine(QPointF(t.centreX, t.topY), QPointF(t.centreX, mastTop));
    p.setPen(QPen(grey(55), 1));
    for (int i = 0; i < 3; ++i) {
        const double y = mastTop + 6 + i * t.straightTop * 0.22;
        const double half = t.topWidth * (0.5 - i * 0.08);
        p.drawLine(QPointF(t.centreX - half, y), QPointF(t.centreX + half, y));
    }
    p.drawLine(
        QPointF(t.centreX + t.topWidth * 0.35, t.topY),
        QPointF(t.centreX + t.topWidth * 0.35, t.topY - t.straightTop * 0.5 - rng.uniform(0, 6)));
}

struct Mast {
    double x;
    double baseY;
    double topY;
    double width;
    std::vector<double> guyLevels; // fractions of the height, from the base
    std::vector<double> anchorOffsets;
};

// A thin guyed radio mast: a narrow lattice of two rails and a zigzag, held by guy wires.
void drawGuyedMast(QPainter& p, const Mast& m) {
    const double h = m.baseY - m.topY;
    p.setBrush(Qt::NoBrush);

    // Guys first, so the mast covers their ends.
    p.setPen(QPen(grey(95), 0.9));
    for (double level : m.guyLevels) {
        const QPointF at(m.x, m.baseY - h * level);
        for (double off : m.anchorOffsets)
            p.drawLine(at, QPointF(m.x + off, m.baseY + 6));
    }

    const double half = m.width / 2;
    p.setPen(QPen(grey(55), std::max(0.8, m.width * 0.12)));
    const double step = std::max(m.width * 1.3, 4.0);
    bool left = true;
    for (double y = m.baseY; y > m.topY + step; y -= step, left = !left) {
        const double a = left ? -half : half;
        p.drawLine(QPointF(m.x + a, y), QPointF(m.x - a, y - step));
    }
    p.setPen(QPen(grey(35), std::max(1.0, m.width * 0.22)));
    p.drawLine(QPointF(m.x - half, m.baseY), QPointF(m.x - half, m.topY));
    p.drawLine(QPointF(m.x + half, m.baseY), QPointF(m.x + half, m.topY));

    // Short antenna rod and obstruction-light box on top.
    p.setPen(QPen(grey(40), std::max(1.0, m.width * 0.25)));
    p.drawLine(QPointF(m.x, m.topY), QPointF(m.x, m.topY - h * 0.06));
    p.setBrush(grey(60));
    p.drawRect(QRectF(m.x - half - 1, m.topY - 2, m.width + 2, 4));
    for (double level : m.guyLevels) {
        const double y = m.baseY - h * level;
        p.drawRect(QRectF(m.x - half - 1.5, y - 1.5, m.width + 3, 3));
    }
}

// A broadleaf tree: a crown of leaf clumps lit from the upper left, speckled with single leaves
// so that it embosses as foliage rather than as a heap of smooth balls.
void drawBroadleaf(QPainter& p, QPointF foot, double height, double width, Rng& rng) {
    const double trunkH = height * rng.uniform(0.18, 0.3);
    p.setPen(Qt::NoPen);
    p.setBrush(grey(rng.grey(45, 60)));
    p.drawRect(QRectF(foot.x() - width * 0.05, foot.y() - trunkH, width * 0.1, trunkH + 2));

    const QPointF crown(foot.x(), foot.y() - trunkH - (height - trunkH) / 2);
    const double rx = width / 2, ry = (height - trunkH) / 2;
    auto inCrown = [&](double spread) {
        const double a = rng.uniform(0, 2 * std::numbers::pi);
        const double d = std::sqrt(rng.uniform(0, 1)) * spread;
        return crown + QPointF(std::cos(a) * d * rx, std::sin(a) * d * ry);
    };
    // Clumps higher and to the left catch more light.
    auto light = [&](QPointF c) {
        return (crown.y() - c.y()) / ry * 16 + (crown.x() - c.x()) / rx * 10;
    };

    const int clumps = static_cast<int>(12 + rx * ry / 25);
    std::vector<QPointF> centres;
    std::vector<double> radii;
    for (int i = 0; i < clumps; ++i) {
        centres.push_back(inCrown(0.82));
        radii.push_back(rng.uniform(0.12, 0.22) * std::min(rx, ry) + 2);
    }
    // The shaded underside first, a little larger, so the crown has a dark outline against
    // whatever stands behind it.
    p.setBrush(grey(38));
    for (int i = 0; i < clumps; ++i)
        p.drawEllipse(centres[i] + QPointF(1.5, 2), radii[i] * 1.12, radii[i] * 1.08);
    for (int i = 0; i < clumps; ++i) {
        const QPointF c = centres[i];
        const double r = radii[i];
        QRadialGradient g(c + QPointF(-r * 0.3, -r * 0.3), r * 1.1);
        g.setColorAt(0, grey(static_cast<int>(95 + light(c) + rng.uniform(-10, 10))));
        g.setColorAt(1, grey(static_cast<int>(70 + light(c) * 0.5)));
        p.setBrush(g);
        p.drawEllipse(c, r, r * rng.uniform(0.75, 1.0));
    }
    const int leaves = static_cast<int>(rx * ry * 0.5);
    for (int i = 0; i < leaves; ++i) {
        const QPointF c = inCrown(0.95);
        p.setBrush(grey(static_cast<int>(rng.uniform(60, 120) + light(c))));
        p.drawEllipse(c, rng.uniform(0.8, 1.8), rng.uniform(0.6, 1.4));
    }
}

// A fir: tiers of drooping branches around a straight stem, narrowing to a point. The tiers are
// drawn from the bottom up so each one hides the root of the one below and only the hanging,
// needled edges show.
void drawFir(QPainter& p, QPointF foot, double height, double width, Rng& rng) {
    const double stemTop = foot.y() - height;
    const double stem = std::max(1.0, width * 0.035);
    p.setPen(Qt::NoPen);
    p.setBrush(grey(45));
    p.drawPolygon(QPolygonF{QPointF(foot.x() - stem, foot.y()), QPointF(foot.x() + stem, foot.y()),
                            QPointF(foot.x(), stemTop)});

    const int tiers = std::max(6, static_cast<int>(height / 14));
    const double gap = height * 0.92 / tiers;
    for (int i = tiers - 1; i >= 0; --i) {
        const double f = (i + 0.5) / tiers; // near 0 at the top, near 1 at the bottom
        const double y = stemTop + height * 0.03 + i * gap;
        const double droop = gap * rng.uniform(1.5, 1.9);
        const double right = width / 2 * (0.06 + 0.94 * f) * rng.uniform(0.85, 1.1);
        const double left = width / 2 * (0.06 + 0.94 * f) * rng.uniform(0.85, 1.1);
        // The lower edge hangs lowest at the tips and rises towards the stem.
        auto lowerEdge = [&](double x) {
            const double sag = 1 - std::abs(x - foot.x()) / std::max(left, right);
            return y + droop * (1 - 0.4 * sag);
        };

        QPolygonF tier;
        tier << QPointF(foot.x() + right, y + droop);
        const int teeth = 3 + static_cast<int>((left + right) / 6);
        for (int k = 1; k < teeth; ++k) {
            const double x = foot.x() + right - static_cast<double>(k) / teeth * (left + right);
            const double hang = (k % 2 ? rng.uniform(0.12, 0.3) : rng.uniform(-0.05, 0.05)) * droop;
            tier << QPointF(x, lowerEdge(x) + hang);
        }
        tier << QPointF(foot.x() - left, y + droop * rng.uniform(0.9, 1.05));
        tier << QPointF(foot.x() - left * 0.45, y + droop * 0.3);
        tier << QPointF(foot.x(), y);
        tier << QPointF(foot.x() + right * 0.45, y + droop * 0.3);

        QLinearGradient g(foot.x() - left, y, foot.x() + right, y + droop);
        g.setColorAt(0, grey(rng.grey(105, 120)));
        g.setColorAt(1, grey(rng.grey(55, 70)));
        p.setPen(QPen(grey(35), 0.8));
        p.setBrush(g);
        p.drawPolygon(tier);

        // Needles hang in a fringe along the lower edge; the upper side of the branch stays
        // smooth, which is what makes the tiers read apart.
        const int needles = static_cast<int>((left + right) * (droop + 8) / 20);
        for (int k = 0; k < needles; ++k) {
            const double t = rng.uniform(-1, 1);
            const double x = foot.x() + t * (t < 0 ? left : right);
            const double yy = lowerEdge(x) - rng.uniform(0.05, 0.4) * droop;
            const double len = rng.uniform(2, 2 + droop * 0.3);
            p.setPen(QPen(grey(rng.grey(30, 100)), 0.9));
            p.drawLine(QPointF(x, yy), QPointF(x + (t < 0 ? -len : len) * 0.35, yy + len));
        }
        p.setPen(QPen(grey(150), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(foot.x() - left, y + droop * 0.95),
                                 QPointF(foot.x() - left * 0.45, y + droop * 0.3),
                                 QPointF(foot.x(), y)});
    }
}

enum class TreeKind { Round, Poplar, Fir };

// Draws one tree and returns its width, so the caller can space the next one.
double drawTree(QPainter& p, TreeKind kind, QPointF foot, double height, Rng& rng) {
    double width = 0;
    switch (kind) {
    case TreeKind::Fir:
        height *= 1.25; // firs outgrow the broadleaves around them
        width = height * rng.uniform(0.36, 0.48);
        drawFir(p, foot, height, width, rng);
        break;
    case TreeKind::Poplar:
        width = height * rng.uniform(0.3, 0.42);
        drawBroadleaf(p, foot, height, width, rng);
        break;
    case TreeKind::Round:
        width = height * rng.uniform(0.75, 1.2);
        drawBroadleaf(p, foot, height, width, rng);
        break;
    }
    return width;
}

// A belt of mixed trees along the bottom edge in three rows, the far row smallest; now and then
// a tree stands well above its neighbours.
void drawTreeLine(QPainter& p, double left, double right, double groundY, double bottom,
                  double scale, Rng& rng) {
    p.setPen(Qt::NoPen);
    p.setBrush(grey(70));
    p.drawRect(QRectF(left, groundY - 4 * scale, right - left, bottom - groundY + 4 * scale));

    struct Row {
        double scale;
        double footDrop;
    };
    for (const Row row : {Row{0.75, 4}, Row{1.0, 34}, Row{1.0, 100}}) {
        const double s = scale * row.scale;
        const QPointF footBase(0, groundY + row.footDrop * scale);
        for (double x = left - 25; x < right + 25;) {
            double h = rng.uniform(40, 95) * s;
            if (rng.uniform(0, 1) < 0.1)
                h *= 1.6;
            const double pick = rng.uniform(0, 1);
            const TreeKind kind =
                pick < 0.4 ? TreeKind::Fir : (pick < 0.55 ? TreeKind::Poplar : TreeKind::Round);
            const double w =
                drawTree(p, kind, footBase + QPointF(x, rng.uniform(-4, 4) * s), h, rng);
            x += w * rng.uniform(0.55, 0.9) + 3;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Relief filter.

// A little film grain, so that the flat sky does not emboss to a dead, even grey.
QImage toGreyWithGrain(const QImage& scene, int amplitude, Rng& rng) {
    QImage img = scene.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            const int v = line[x] + static_cast<int>(rng.uniform(-amplitude, amplitude + 1));
            line[x] = static_cast<uchar>(std::clamp(v, 0, 255));
        }
    }
    return img;
}

// Difference of the diagonal neighbours, lifted to a light grey: flat areas become `base`, edges
// lit from the upper left lighter, the others darker. `gain` keeps the contrast low.
QImage emboss(const QImage& src, int base, double gain) {
    const int w = src.width(), h = src.height();
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<int>(src.constScanLine(y)[x]);
    };
    QImage out(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // A 3x3 emboss kernel: the pixels above and left against those below and right.
            const int lit = at(x - 1, y - 1) * 2 + at(x, y - 1) + at(x - 1, y);
            const int shaded = at(x + 1, y + 1) * 2 + at(x, y + 1) + at(x + 1, y);
            const long v = std::lround(base + gain * (shaded - lit) / 4.0);
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] =
                static_cast<uchar>(std::clamp(v, 0L, 255L));
        }
    }
    return out;
}

QImage newScene(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

QImage mainBackground() {
    constexpr int w = 639, h = 477;
    QImage scene = newScene(w, h);
    Rng rng(0x43544353u);
    QPainter p(&scene);
    p.setRenderHint(QPainter::Antialiasing);

    const double groundY = 380;
    drawSky(p, QRectF(0, 0, w, h), groundY, rng);
    drawGuyedMast(p, Mast{148, groundY + 6, 28, 6, {0.3, 0.58, 0.85}, {-120, -62, 70, 135}});
    drawLatticeTower(p, Tower{450, groundY + 10, 58, 104, 20, 52, 3.2}, rng);
    drawTreeLine(p, 0, w, groundY, h, 1.0, rng);
    p.end();
    return emboss(toGreyWithGrain(scene, 4, rng), 205, 0.55);
}

QImage infoBackground() {
    constexpr int w = 430, h = 597;
    QImage scene = newScene(w, h);
    Rng rng(0x494e464fu);
    QPainter p(&scene);
    p.setRenderHint(QPainter::Antialiasing);

    const double groundY = 515;
    drawSky(p, QRectF(0, 0, w, h), groundY, rng);
    drawGuyedMast(p, Mast{92, groundY + 4, 92, 4, {0.35, 0.7}, {-70, -34, 60, 110}});
    drawLatticeTower(p, Tower{228, groundY + 8, 62, 112, 22, 58, 3.0}, rng);
    // Low trees along the ground, then the fir in front.
    drawTreeLine(p, 0, w, groundY, h, 0.6, rng);
    drawFir(p, QPointF(360, h + 6), 330, 150, rng);
    p.end();
    return emboss(toGreyWithGrain(scene, 4, rng), 205, 0.55);
}

// ---------------------------------------------------------------------------------------------
// Icon.

// The icon's shapes as fractions of the size, in the same proportions as the 16-pixel drawing: a
// red disc, a thin white ring a little over half way out and a thin white cross through the
// centre that stops just short of the rim, like a sight's crosshair.
struct IconShape {
    double discR = 0.5;
    double ringR = 0.3;
    double ringHalf = 0.032;
    double barHalf = 0.03;
    double barReach = 0.435;
};

enum class IconPart { None, Red, White };

IconPart iconPartAt(const IconShape& s, double x, double y) {
    const double r = std::hypot(x, y);
    if (r > s.discR)
        return IconPart::None;
    if (std::abs(r - s.ringR) <= s.ringHalf)
        return IconPart::White;
    const bool onBar = (std::abs(x) <= s.barHalf && std::abs(y) <= s.barReach) ||
                       (std::abs(y) <= s.barHalf && std::abs(x) <= s.barReach);
    return onBar ? IconPart::White : IconPart::Red;
}

const QColor iconRed(200, 16, 16);
const QColor iconRim(128, 0, 0);

// Sizes from 32 up: sampled 8 x 8 times per pixel for smooth edges, with a darker rim.
QImage smoothIcon(int size) {
    IconShape s;
    QImage img(size, size, QImage::Format_ARGB32);
    constexpr int n = 8;
    const double rim = std::max(1.0, size / 32.0) / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double cover = 0, white = 0, edge = 0;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    const double x = (px + (sx + 0.5) / n) / size - 0.5;
                    const double y = (py + (sy + 0.5) / n) / size - 0.5;
                    const IconPart part = iconPartAt(s, x, y);
                    if (part == IconPart::None)
                        continue;
                    cover += 1;
                    if (part == IconPart::White)
                        white += 1;
                    else if (std::hypot(x, y) > s.discR - rim)
                        edge += 1;
                }
            }
            if (cover == 0) {
                img.setPixel(px, py, qRgba(0, 0, 0, 0));
                continue;
            }
            const double fw = white / cover, fe = edge / cover, fr = 1 - fw - fe;
            auto mix = [&](int w, int r, int e) {
                return static_cast<int>(std::lround(fw * w + fr * r + fe * e));
            };
            img.setPixel(px, py,
                         qRgba(mix(255, iconRed.red(), iconRim.red()),
                               mix(255, iconRed.green(), iconRim.green()),
                               mix(255, iconRed.blue(), iconRim.blue()),
                               static_cast<int>(std::lround(255 * cover / (n * n)))));
        }
    }
    return img;
}

// 16 x 16 is drawn pixel by pixel: at this size smoothed edges only blur the ring and the cross.
// The disc is 15 pixels across so that the one-pixel cross has a centre row and column.
// '.' transparent, 'd' dark-red rim, 'r' red, 'w' white.
QImage smallIcon() {
    static constexpr std::array<const char*, 16> rows{
        ".....ddddd......", //
        "...ddrrwrrdd....", //
        "..drrrrwrrrrd...", //
        ".drrrwwwwwrrrd..", //
        ".drrwrrwrrwrrd..", //
        "drrwrrrwrrrwrrd.", //
        "drrwrrrwrrrwrrd.", //
        "dwwwwwwwwwwwwwd.", //
        "drrwrrrwrrrwrrd.", //
        "drrwrrrwrrrwrrd.", //
        ".drrwrrwrrwrrd..", //
        ".drrrwwwwwrrrd..", //
        "..drrrrwrrrrd...", //
        "...ddrrwrrdd....", //
        ".....ddddd......", //
        "................", //
    };
    QImage img(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            QRgb c = qRgba(0, 0, 0, 0);
            switch (rows[y][x]) {
            case 'd':
                c = iconRim.rgb();
                break;
            case 'r':
                c = iconRed.rgb();
                break;
            case 'w':
                c = qRgb(255, 255, 255);
                break;
            default:
                break;
            }
            img.setPixel(x, y, c);
        }
    }
    return img;
}

// ---------------------------------------------------------------------------------------------

bool save(const QImage& img, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    // The format follows the name: the backgrounds are 24-bit bitmaps, which the program reads
    // without decompressing; the icons keep their transparency as PNG.
    QImageWriter writer(path, QFileInfo(path).suffix().toLatin1());
    if (!writer.write(img)) {
        std::fprintf(stderr, "make-pictures: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    std::printf("%s  %d x %d\n", qPrintable(path), img.width(), img.height());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists()) {
        std::fprintf(stderr, "make-pictures: output directory %s does not exist\n", argv[1]);
        return 1;
    }

    bool ok = save(mainBackground(), dir, "main-background.bmp");
    ok = save(infoBackground(), dir, "info-background.bmp") && ok;
    ok = save(smallIcon(), dir, "icon-16.png") && ok;
    for (int size : {32, 48, 64, 128, 256})
        ok = save(smoothIcon(size), dir, QString("icon-%1.png").arg(size)) && ok;
    return ok ? 0 : 1;
}
