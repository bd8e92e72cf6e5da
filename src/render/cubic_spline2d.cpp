#include "render/cubic_spline2d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "host/virtual_machine.h"

namespace velm {

bool CubicSpline2d::AddControlPt(Vec2 p) {
    if (NumControlPts() < kMaxControlPts) {
        m_points.push_back(p);
        return true;
    }
    // One line, not one per point: a runaway loop would flood the console.
    if (!m_refusalTold) {
        m_refusalTold = true;
        ConsoleNotice(
            "CubicSpline2d: AddControlPt: the spline holds %d control points, the most it can; "
            "the point is not added (nor are further ones, without another message)",
            kMaxControlPts);
    }
    return false;
}

Vec2 CubicSpline2d::Tangent(int32_t i) const {
    const int32_t n = NumControlPts();
    const std::vector<Vec2>& p = m_points;
    if (i == 0) return {p[1].x - p[0].x, p[1].y - p[0].y};
    if (i == n - 1) return {p[n - 1].x - p[n - 2].x, p[n - 1].y - p[n - 2].y};
    const float g = 1.0f / static_cast<float>(n - 1);
    const float tPrev = static_cast<float>(i - 1) * g, t = static_cast<float>(i) * g;
    const float tNext = static_cast<float>(i + 1) * g;
    const float a = 2.0f * (tNext - t), b = 2.0f * (t - tPrev);
    return {(p[i + 1].x - p[i].x) / a + (p[i].x - p[i - 1].x) / b,
            (p[i + 1].y - p[i].y) / a + (p[i].y - p[i - 1].y) / b};
}

Vec2 CubicSpline2d::CalcPosAt(float t) const {
    const int32_t n = NumControlPts();
    if (n < 2) return {-1.0f, -1.0f};
    // NaN clamps to 0 as well.
    t = t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f;
    const float g = 1.0f / static_cast<float>(n - 1);
    int32_t l;
    float s;
    if (t >= 1.0f) {
        l = n - 2;
        s = 1.0f;
    } else {
        l = static_cast<int32_t>(t / g);
        s = std::fmod(t, g) / g;
        // Rounding can put t / g on the last point: stay in the last segment.
        if (l > n - 2) {
            l = n - 2;
            s = 1.0f;
        }
    }
    const Vec2 a = m_points[l], b = m_points[l + 1];
    const float dx = b.x - a.x;
    const Vec2 m0 = Tangent(l), m1 = Tangent(l + 1);
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f, h01 = 3.0f * s2 - 2.0f * s3;
    const float h10 = s3 - 2.0f * s2 + s, h11 = s3 - s2;
    return {a.x * h00 + b.x * h01 + m0.x * (dx * h10) + m1.x * (dx * h11),
            a.y * h00 + b.y * h01 + m0.y * (dx * h10) + m1.y * (dx * h11)};
}

namespace {

// Counts over positions 0..n-1 (a Fenwick tree): add one at a position, count
// those before a position, find the k-th position still free.
class PositionCounts {
public:
    explicit PositionCounts(size_t n) : m_tree(n + 1, 0) {}
    void Add(size_t at, int32_t delta) {
        for (size_t i = at + 1; i < m_tree.size(); i += i & (~i + 1)) m_tree[i] += delta;
    }
    // How many were added at positions before `at`.
    int32_t Before(size_t at) const {
        int32_t sum = 0;
        for (size_t i = at; i > 0; i -= i & (~i + 1)) sum += m_tree[i];
        return sum;
    }
    // The position of the (k+1)-th one (0-based k); all positions must hold 0 or 1.
    size_t Nth(int32_t k) const {
        size_t at = 0, step = 1;
        while (step * 2 < m_tree.size()) step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < m_tree.size() && m_tree[at + step] <= k) {
                at += step;
                k -= m_tree[at];
            }
        }
        return at;
    }

private:
    std::vector<int32_t> m_tree;
};

// Puts the points in the order an exchange sort leaves them (for each i < j,
// swap p[i] and p[j] when key(p[i]) > key(p[j])), in O(n log n) instead of
// that sort's O(n^2). The keys end sorted; what is left to find is the order
// among equal keys, which the exchange sort does not keep:
// - NaN keys compare false both ways, so those points never move and the
//   others are sorted in the remaining places.
// - Points of one key k end in the order they have once every smaller key is
//   in place. Until then, in each pass that places a smaller key, the first
//   point of key k is carried along only when no smaller key comes before it
//   and then lands on the next smaller-key point, past the k-points between.
//   Seen from the k-points alone that is a queue: taken in their original
//   order, each joins the back, and each smaller-key point that follows
//   (until the next k-point) moves the queue's front to its back.
// The queue's rotations are counted, not done: a list with a moving head
// where each newcomer goes in before the head, placed afterwards from the
// last newcomer to the first.
template <class Key>
void ExchangeSortOrder(std::vector<Vec2>& points, Key key) {
    std::vector<size_t> places;
    std::vector<Vec2> p;
    for (size_t i = 0; i < points.size(); ++i) {
        if (std::isnan(key(points[i]))) continue;
        places.push_back(i);
        p.push_back(points[i]);
    }
    const size_t n = p.size();
    if (n < 2) return;
    // Equal keys stay in position order: the queue takes them in that order.
    std::vector<std::pair<float, size_t>> keyed(n);
    for (size_t i = 0; i < n; ++i) keyed[i] = {key(p[i]), i};
    std::sort(keyed.begin(), keyed.end(), [](const std::pair<float, size_t>& a, const std::pair<float, size_t>& b) {
        return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
    });
    std::vector<size_t> byKey(n);
    for (size_t i = 0; i < n; ++i) byKey[i] = keyed[i].second;

    std::vector<Vec2> sorted(n);
    PositionCounts smaller(n);
    std::vector<size_t> insertAt, finalPlace;
    for (size_t first = 0; first < n;) {
        size_t end = first + 1;
        while (end < n && !(key(p[byKey[first]]) < key(p[byKey[end]]))) ++end;
        const size_t count = end - first;
        if (count == 1) {
            // A key of its own: nothing to order.
            sorted[first] = p[byKey[first]];
            smaller.Add(byKey[first], 1);
            first = end;
            continue;
        }
        // Each newcomer's index in the list at its time, and the head's.
        insertAt.assign(count, 0);
        size_t head = 0;
        for (size_t k = 0; k < count; ++k) {
            const size_t at = byKey[first + k];
            const size_t next = k + 1 < count ? byKey[first + k + 1] : n;
            insertAt[k] = head;
            const size_t size = k + 1;
            const size_t turns = static_cast<size_t>(smaller.Before(next) - smaller.Before(at + 1));
            head = (head + 1 + turns) % size;
        }
        // Last newcomer first: each takes the free place its index names.
        PositionCounts free(count);
        for (size_t k = 0; k < count; ++k) free.Add(k, 1);
        finalPlace.assign(count, 0);
        for (size_t k = count; k-- > 0;) {
            finalPlace[k] = free.Nth(static_cast<int32_t>(insertAt[k]));
            free.Add(finalPlace[k], -1);
        }
        // The queue reads from the head round to just before it.
        for (size_t k = 0; k < count; ++k) sorted[first + (finalPlace[k] + count - head) % count] = p[byKey[first + k]];
        for (size_t k = first; k < end; ++k) smaller.Add(byKey[k], 1);
        first = end;
    }
    for (size_t i = 0; i < n; ++i) points[places[i]] = sorted[i];
}

}  // namespace

void CubicSpline2d::SortByX() {
    ExchangeSortOrder(m_points, [](const Vec2& v) { return v.x; });
}

void CubicSpline2d::SortByY() {
    ExchangeSortOrder(m_points, [](const Vec2& v) { return v.y; });
}

}  // namespace velm
