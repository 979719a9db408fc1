/*
 * Turns byte-coded vector paths into anti-aliased horizontal spans, then draws them as renderer
 * line lists or blends them into a locked 32-bit texture. DrawPath looks up the path and the
 * current drawing state in Cache. On a miss, Rasterise decodes the commands into Raster edges in
 * quarter pixels, and Scan steps through sub-scan-lines with StepActiveEdges and CoverRow.
 * EmitCoverage then appends pixel spans to the cache, closed by a span whose entry is 0xFF. Every
 * span, new or replayed, goes through EmitSpan either to the texture or to the vertex batch that
 * Flush sends. Begin must precede drawing and End must follow it, to flush lines and release the
 * texture lock.
 */
#include "engine/graphics/qxminivecdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/graphics/vectorfont.h"
#include "engine/os/gfx/surface.h"

namespace {

// Coverage rows reach 1600 pixels either side of the path's base pixel.
constexpr int kColumns = 3200;
// Column of the base pixel inside each coverage row; spans store columns relative to it.
constexpr int kColumnBase = 1600;
// Layers 0 and 1 take the two stroke widths and 2 and 3 take fills; CoverRow gives precedence in
// the order 3, 2, 1, 0.
constexpr int kLayers = 4;
// Layer each stroke width's hexagons are summed into.
constexpr int kStrokeLayer[2] = {0, 1};
// Each quadratic curve is flattened into this many straight segments with equal steps of t.
constexpr int kCurveSteps = 8;
// Origins are held within this many pixels so that quarter pixels stay integers.
constexpr float kPositionLimit = 1e8f;
// Sub-scan-lines beyond the coverage window's height are not scanned.
constexpr int kRowLimit = kColumnBase * 4;

// Rounds towards negative infinity, unlike '/': -1 gives -1, -4 gives -1, -5 gives -2, 7 gives 1.
int FloorDiv4(int v) { return v >= 0 ? v / 4 : -((3 - v) / 4); }

// Maps 255 to stroke layer 0, 254 to stroke layer 1, style 1 to the top fill layer 3, and every
// other style, 0 included, to fill layer 2.
int LayerOfStyle(int style)
{
    if (style == 255)
        return 0;
    if (style == 254)
        return 1;
    return style == 1 ? 3 : 2;
}

// Signed little-endian 16-bit value; bytes 0x00 0xFF give -256.
int16_t Read16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

}  // namespace

// The drawing state a cached path was rasterised under; compared byte for byte.
struct TQxMiniVecDraw::Cache
{
    // All fields are four bytes wide, so memcmp and the hash see only these values; phaseX and
    // phaseY are the path's quarter-pixel offset, 0 to 3.
    struct Key
    {
        int32_t phaseX, phaseY;
        float scaleX, scaleY, stroke0, stroke1, cosAngle, sinAngle;
        int32_t italic;
    };
    // One cached path: its bytes in paths and its first span in spans, with spans running to the
    // 0xFF terminator; next chains nodes of the same bucket, and -1 ends the chain.
    struct Node
    {
        uint64_t hash;
        Key key;
        int pathStart, pathLength;  // in `paths`
        int spanStart;              // in `spans`
        int next;
    };

    explicit Cache(int maxSpans) : maxSpans(maxSpans) { Clear(); }

    void Clear()
    {
        // Every bucket starts empty (-1); the cleared vectors keep their capacity.
        buckets.assign(kBuckets, -1);
        nodes.clear();
        paths.clear();
        spans.clear();
    }
    // Eight bytes a step: a byte a step made hashing the glyphs a visible part of drawing text.
    static uint64_t Hash(const uint8_t* path, int length, const Key& key)
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const uint8_t* p, int n) {
            int i = 0;
            // Whole 8-byte words are read first, copied with memcpy because path bytes need not be
            // aligned; each is xored in, multiplied and folded with a shift, then the 0 to 7
            // leftover bytes go in one at a time.
            for (; i + 8 <= n; i += 8) {
                uint64_t word;
                std::memcpy(&word, p + i, 8);
                h = (h ^ word) * 1099511628211ull;
                h ^= h >> 29;
            }
            for (; i < n; ++i)
                h = (h ^ p[i]) * 1099511628211ull;
        };
        mix(path, length);
        // The key's raw bytes are mixed in after the path, so the same glyph at another phase or
        // scale hashes differently.
        mix(reinterpret_cast<const uint8_t*>(&key), sizeof(Key));
        return h;
    }
    int Find(uint64_t hash, const Key& key, const uint8_t* path, int length) const
    {
        // Walks the bucket's chain; a match needs equal hash, length, key bytes and path bytes, so
        // colliding hashes never share spans.
        for (int n = buckets[hash % kBuckets]; n >= 0; n = nodes[n].next) {
            const Node& node = nodes[n];
            if (node.hash == hash && node.pathLength == length && std::memcmp(&node.key, &key, sizeof(Key)) == 0 &&
                std::memcmp(paths.data() + node.pathStart, path, length) == 0)
                return node.spanStart;
        }
        return -1;
    }
    // Emptied whole when full: the cache only ever holds what recent frames drew.
    void Add(uint64_t hash, const Key& key, const uint8_t* path, int length)
    {
        // When the cache is full, by span count or by stored path bytes beyond eight per allowed
        // span, it is cleared before the new node goes in, so span indices taken after Add stay
        // valid.
        if (static_cast<int>(spans.size()) >= maxSpans || paths.size() > static_cast<size_t>(maxSpans) * 8)
            Clear();
        const int bucket = static_cast<int>(hash % kBuckets);
        // The node's spanStart is the current end of spans; the caller appends the path's spans
        // right after.
        nodes.push_back({hash, key, static_cast<int>(paths.size()), length, static_cast<int>(spans.size()), buckets[bucket]});
        // New nodes go at the head of their bucket's chain.
        buckets[bucket] = static_cast<int>(nodes.size()) - 1;
        paths.insert(paths.end(), path, path + length);
    }

    static constexpr int kBuckets = 2039;
    int maxSpans;
    std::vector<int> buckets;
    std::vector<Node> nodes;
    std::vector<uint8_t> paths;
    std::vector<TQxMiniVecDraw::Span> spans;
};

// Scan conversion of one path: edges in quarter pixels relative to the base pixel, and the
// coverage rows they are summed into.
struct TQxMiniVecDraw::Raster
{
    // After AddEdge's swap, (x0, y0) is the upper end, and slope is the change in x per
    // sub-scan-line; dir is +1 when the edge was given going down in y and -1 otherwise, and is
    // summed as winding for strokes.
    struct Edge
    {
        float x0, y0, slope;
        int rowStart, rowEnd;  // sub-scan-lines sampled at row + 0.5, end exclusive
        int8_t dir;
        int8_t layer;          // stroke layer, or -1 for a fill edge
        uint8_t styleLeft, styleRight;
        float x;               // at the current sub-scan-line
    };

    std::vector<Edge> edges;
    std::vector<int> order, active;
    // One row of column totals per layer, kept in difference form until EmitCoverage sums it; the
    // two spare entries take writes just past the right end.
    int16_t coverage[kLayers][kColumns + 2] = {};
    bool dirty[kLayers] = {};
    // Range of columns touched since the last EmitCoverage; maxColumn -1 means nothing was
    // written.
    int minColumn = kColumns, maxColumn = -1;

    void AddEdge(float x0, float y0, float x1, float y1, int layer, int styleLeft, int styleRight)
    {
        int8_t dir = 1;
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            dir = -1;
        }
        // Edges with a non-finite end are dropped before any conversion to int.
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
            return;
        const float limit = static_cast<float>(kRowLimit + 1);
        // Rows are the sub-scan-lines whose centres row + 0.5 lie in [y0, y1), so y0 1.2 and y1
        // 3.7 give rows 1 to 3; clamping to one past kRowLimit keeps the int conversion in range.
        const int rowStart = static_cast<int>(std::clamp(std::ceil(y0 - 0.5f), -limit, limit));
        const int rowEnd = static_cast<int>(std::clamp(std::ceil(y1 - 0.5f), -limit, limit));
        // Horizontal edges, and edges lying between two centres, cross no sub-scan-line and add
        // nothing.
        if (rowStart >= rowEnd)
            return;
        // y1 - y0 is positive here, because rowStart < rowEnd needs y1 > y0.
        const float slope = (x1 - x0) / (y1 - y0);
        edges.push_back({x0, y0, slope, rowStart, rowEnd, dir, static_cast<int8_t>(layer), static_cast<uint8_t>(styleLeft),
                         static_cast<uint8_t>(styleRight), 0});
    }

    // A sub-scan-line stretch [xa, xb) in quarter pixels adds one sixteenth per sub-sample.
    void AddSpan(int layer, float xa, float xb)
    {
        // Written as !(xa < xb) so that NaN bounds are dropped too.
        if (!(xa < xb))
            return;
        const float limit = kColumns * 4;
        // Positions count sub-samples from the row's column 0 and are clamped to the row: xa 1.0
        // and xb 6.0 give s0 6401 and s1 6406, covering sub-samples 6401 to 6405.
        const int s0 = static_cast<int>(std::clamp(std::ceil(xa - 0.5f) + kColumnBase * 4, 0.0f, limit));
        const int s1 = static_cast<int>(std::clamp(std::ceil(xb - 0.5f) + kColumnBase * 4, 0.0f, limit));
        if (s1 <= s0)
            return;
        int16_t* row = coverage[layer];
        // Difference writes: s0 6401 adds 3 at pixel 1600 and 1 at 1601, and s1 6406 subtracts 2
        // at 1601 and 2 at 1602, so the summed row reads 3, 2, 0, the number of sub-samples each
        // pixel holds.
        row[s0 / 4] += static_cast<int16_t>(4 - s0 % 4);
        row[s0 / 4 + 1] += static_cast<int16_t>(s0 % 4);
        row[s1 / 4] -= static_cast<int16_t>(4 - s1 % 4);
        row[s1 / 4 + 1] -= static_cast<int16_t>(s1 % 4);
        dirty[layer] = true;
        minColumn = std::min(minColumn, s0 / 4);
        maxColumn = std::max(maxColumn, s1 / 4 + 1);
    }
};

// The line offsets start at the values Calibrate falls back to; there is room for 256 vertices,
// the default batchSize.
TQxMiniVecDraw::TQxMiniVecDraw(int maxCachedSpans)
    : lineStartX(-0.75f), lineEndX(-0.75f), lineY(0.25f), mCache(std::make_unique<Cache>(maxCachedSpans)),
      mRaster(std::make_unique<Raster>()), mVertices(256)
{
}

// Releases any texture lock still held; queued line vertices are not flushed here.
TQxMiniVecDraw::~TQxMiniVecDraw() { Unlock(); }

int TQxMiniVecDraw::GetCachedPaths() const { return static_cast<int>(mCache->nodes.size()); }
int TQxMiniVecDraw::GetCachedSpans() const { return static_cast<int>(mCache->spans.size()); }

void TQxMiniVecDraw::SetStyleColour(int style, const TColor& colour, float alpha)
{
    const int a = static_cast<int>(colour.a * 255.0f * alpha);
    // Alpha is dropped from the packed colour, because the ramp supplies it in the top byte.
    const uint32_t rgb = TColor32(TColor(colour.r, colour.g, colour.b, 0)).GetWord() & 0xFFFFFF;
    // Styles that share a layer share its ramp, so each call replaces that layer's colour.
    uint32_t* ramp = mRamp[LayerOfStyle(style & 0xFF)];
    for (int k = 0; k < 32; ++k) {
        // A run summing s sub-samples uses entry s - 1, so entry k gives alpha a * (k + 1) / 16:
        // with a 255, 8 sub-samples (entry 7) give 127 and a full pixel (entry 15) gives a.
        const int entry = k <= 15 ? a * std::min(16 * (k + 1), 256) / 256 : a * 255 / 256;
        ramp[k] = static_cast<uint32_t>(std::clamp(entry, 0, 255)) << 24 | rgb;
    }
}

bool TQxMiniVecDraw::Begin(float x, float y, const TTexturePtr& target)
{
    // Clamped so that x * 4 fits an int; the integer part becomes the origin and the quarter-pixel
    // fraction the phase, so 2.6 gives origin 2 and phase 2.
    x = std::clamp(x, -kPositionLimit, kPositionLimit);
    y = std::clamp(y, -kPositionLimit, kPositionLimit);
    mOriginX = static_cast<int>(x);
    mOriginY = static_cast<int>(y);
    mPhaseX = static_cast<int>(x * 4) % 4;
    mPhaseY = static_cast<int>(y * 4) % 4;
    // Staying on the same locked target, or continuing to draw on the screen, keeps the lock and
    // any queued lines.
    if (target == mTarget && (mPixels || !target))
        return true;
    // Queued lines go out before the target changes, and then the old lock is dropped.
    Flush();
    Unlock();
    gfx::Surface* surface = target ? target->GetDeviceSurface() : nullptr;
    // Only four-byte pixels are locked; otherwise mTarget stays empty and spans go to the renderer
    // as lines.
    if (surface && gfx::BytesPerPixel(surface->GetFormat()) == 4 && gfx::Succeeded(surface->Lock(mPixels, mPitch))) {
        mTarget = target;
        mWidth = surface->Width();
        mHeight = surface->Height();
    }
    return true;
}

void TQxMiniVecDraw::End()
{
    Flush();
    // Only a locked texture needs unlocking and the display host marked dirty; screen drawing ends
    // with the flush above.
    if (!mPixels)
        return;
    Unlock();
    if (TDisplayHandler* display = GetDisplayHandler())
        display->GetHost().SetDirty();
}

void TQxMiniVecDraw::Unlock()
{
    // Unlocks only while a lock is held; the target reference is dropped either way.
    if (mPixels && mTarget)
        mTarget->GetDeviceSurface()->Unlock();
    mPixels = nullptr;
    mTarget.reset();
}

void TQxMiniVecDraw::DrawPath(const uint8_t* path, int x, int y)
{
    // The origin's phase is added so the key holds the combined quarter-pixel offset: x 10 with
    // phase 2 gives 12, base pixel 3 and key phase 0, while -1 gives base -1 and phase 3.
    x += mPhaseX;
    y += mPhaseY;
    const int baseX = FloorDiv4(x), baseY = FloorDiv4(y);
    const Cache::Key key = {x - baseX * 4, y - baseY * 4, scaleX,     scaleY,  strokeWidth[0],
                            strokeWidth[1], cosAngle,     sinAngle,   italic ? 1 : 0};
    // The measured byte count is what the cache hashes and compares; a count of zero draws
    // nothing.
    const int length = MeasurePath(path, 1 << 20);
    if (length == 0)
        return;
    const uint64_t hash = Cache::Hash(path, length, key);
    int at = mCache->Find(hash, key, path, length);
    if (at < 0) {
        // Add runs before the span index is taken because it may clear the cache; the new path's
        // spans then start at the current end of spans.
        mCache->Add(hash, key, path, length);
        at = static_cast<int>(mCache->spans.size());
        Rasterise(path, static_cast<float>(key.phaseX), static_cast<float>(key.phaseY));
        // Terminator: no coverage run yields entry 0xFF, because run entries are at most 31.
        mCache->spans.push_back({0, 0, 0, 0xFF, 0});
        ++mRasterised;
    }
    // New and cached paths replay the same way; spans are relative to the base pixel, so one
    // cached glyph serves every position with the same phase.
    for (const Span* s = mCache->spans.data() + at; s->entry != 0xFF; ++s)
        EmitSpan(*s, baseX, baseY);
}

// Segments become fill edges of the current styles and, for each stroke width, a hexagon around
// the segment reaching that many pixels to each side and beyond each end.
void TQxMiniVecDraw::AddSegment(float x0, float y0, float x1, float y1, int styleLeft, int styleRight)
{
    Raster& r = *mRaster;
    // A segment with no style on either side adds only stroke edges.
    if (styleLeft || styleRight)
        r.AddEdge(x0, y0, x1, y1, -1, styleLeft, styleRight);
    const float length = std::hypot(x1 - x0, y1 - y0);
    // Zero-length segments make no stroke, which also keeps the division below defined.
    if (length <= 0)
        return;
    for (int i = 0; i < 2; ++i) {
        if (strokeWidth[i] == 0)
            continue;
        // (u, v) is the direction scaled to strokeWidth pixels of 4 quarter pixels each. Width 1
        // along +x gives u 4 and v 0, and a hexagon through (x0, y0-4), (x0-4, y0), (x0, y0+4),
        // (x1, y1+4), (x1+4, y1) and (x1, y1-4).
        const float u = 4 * strokeWidth[i] * (x1 - x0) / length, v = 4 * strokeWidth[i] * (y1 - y0) / length;
        const float hx[6] = {x0 + v, x0 - u, x0 - v, x1 - v, x1 + u, x1 + v};
        const float hy[6] = {y0 - u, y0 - v, y0 + u, y1 + u, y1 + v, y1 - u};
        // The edges go round the hexagon in order, so the stroke layer's winding sum is nonzero
        // inside it.
        for (int k = 0; k < 6; ++k)
            r.AddEdge(hx[k], hy[k], hx[(k + 1) % 6], hy[(k + 1) % 6], kStrokeLayer[i], 0, 0);
    }
}

void TQxMiniVecDraw::Rasterise(const uint8_t* path, float phaseX, float phaseY)
{
    // Edges are cleared per path; the coverage rows are zeroed as EmitCoverage reads them.
    mRaster->edges.clear();
    const float sx = scaleX / 128.0f, sy = scaleY / 128.0f;
    // Each point is scaled, sheared by a third of y when italic, rotated, then offset by the phase
    // in quarter pixels.
    auto point = [&](const uint8_t* p, float& x, float& y) {
        float px = Read16(p) * sx;
        const float py = Read16(p + 2) * sy;
        if (italic)
            px -= py / 3;
        x = cosAngle * px - sinAngle * py + phaseX;
        y = sinAngle * px + cosAngle * py + phaseY;
    };
    // base is the first style number of the current group, and style bytes in commands 2 and 3
    // count from it: after three definitions a new group's byte 2 selects style 5, capped at 255.
    // A zero byte means no style.
    int base = 0, defined = 0, left = 0, right = 0;
    float x = 0, y = 0;
    // Command bytes: 1 starts a style group, 2 and 3 set the left and right style, 4 moves, 5
    // draws a line, 6 a quadratic curve through a control point and an end point, 7 defines a
    // style from three colour bytes, and 8 ends; any other byte is skipped alone.
    for (const uint8_t* p = path;; ) {
        const uint8_t command = *p++;
        if (command == 8)
            break;
        if (command == 1) {
            base = defined;
            left = right = 0;
        } else if (command == 2 || command == 3) {
            const int style = *p ? std::min(base + *p, 255) : 0;
            (command == 2 ? left : right) = style;
            ++p;
        } else if (command == 4) {
            point(p, x, y);
            p += 4;
        } else if (command == 5) {
            float nx, ny;
            point(p, nx, ny);
            AddSegment(x, y, nx, ny, left, right);
            x = nx, y = ny;
            p += 4;
        } else if (command == 6) {
            float cx, cy, ex, ey;
            point(p, cx, cy);
            point(p + 4, ex, ey);
            for (int i = 1; i <= kCurveSteps; ++i) {
                const float t = static_cast<float>(i) / kCurveSteps, w = 1 - t;
                // Points on the quadratic Bezier at t = i / 8, starting from the current point.
                const float nx = w * w * x + 2 * w * t * cx + t * t * ex, ny = w * w * y + 2 * w * t * cy + t * t * ey;
                AddSegment(x, y, nx, ny, left, right);
                x = nx, y = ny;
            }
            p += 8;
        } else if (command == 7) {
            // Definitions are numbered from 1 and stop at 255; each one recolours, at full alpha,
            // the ramp of the layer its number maps to.
            defined = std::min(defined + 1, 255);
            SetStyleColour(defined, TColor(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1), 1);
            p += 3;
        }
    }
    Scan();
}

// Walks the sub-scan-lines top to bottom, keeping the crossing edges sorted by x; between two
// crossings the topmost layer that is inside covers the stretch.
void TQxMiniVecDraw::Scan()
{
    Raster& r = *mRaster;
    if (r.edges.empty())
        return;
    r.order.resize(r.edges.size());
    for (size_t i = 0; i < r.order.size(); ++i)
        r.order[i] = static_cast<int>(i);
    // Edges are sorted by first row so StepActiveEdges can admit them with one moving index.
    std::sort(r.order.begin(), r.order.end(), [&r](int a, int b) { return r.edges[a].rowStart < r.edges[b].rowStart; });
    int first = r.edges[r.order.front()].rowStart, last = first;
    for (const Raster::Edge& e : r.edges)
        last = std::max(last, e.rowEnd);
    // Rows more than kRowLimit from the base are not scanned.
    first = std::max(first, -kRowLimit);
    last = std::min(last, kRowLimit);
    r.active.clear();
    size_t next = 0;
    for (int row = first; row < last; ++row) {
        StepActiveEdges(row, next);
        CoverRow();
        // A pixel row is emitted after its fourth sub-scan-line or after the last row scanned;
        // (row & 3) == 3 also holds for negative rows, such as -1, the last sub-scan-line of pixel
        // row -1.
        if ((row & 3) == 3 || row == last - 1)
            EmitCoverage(FloorDiv4(row));
    }
}

void TQxMiniVecDraw::StepActiveEdges(int row, size_t& next)
{
    Raster& r = *mRaster;
    auto finished = [&r, row](int e) { return r.edges[e].rowEnd <= row; };
    // Edges ending at this row leave first, and the rest move one sub-scan-line along their slope.
    r.active.erase(std::remove_if(r.active.begin(), r.active.end(), finished), r.active.end());
    for (int e : r.active)
        r.edges[e].x += r.edges[e].slope;
    // A newly reached edge gets its x at this row's centre computed directly; an edge already past
    // its end is passed over.
    for (; next < r.order.size() && r.edges[r.order[next]].rowStart <= row; ++next) {
        Raster::Edge& e = r.edges[r.order[next]];
        if (e.rowEnd <= row)
            continue;
        e.x = e.x0 + (static_cast<float>(row) + 0.5f - e.y0) * e.slope;
        r.active.push_back(r.order[next]);
    }
    // Insertion sort by x; the order changes little between sub-scan-lines, so the sort stays
    // close to linear.
    for (size_t i = 1; i < r.active.size(); ++i) {
        const int e = r.active[i];
        size_t j = i;
        for (; j > 0 && r.edges[r.active[j - 1]].x > r.edges[e].x; --j)
            r.active[j] = r.active[j - 1];
        r.active[j] = e;
    }
}

void TQxMiniVecDraw::CoverRow()
{
    Raster& r = *mRaster;
    // Fill styles use even-odd parity per style, counted per layer in fills; strokes use nonzero
    // winding per stroke layer.
    bool styleOn[256] = {};
    int fills[kLayers] = {}, winding[2] = {};
    float previous = 0;
    for (int index : r.active) {
        const Raster::Edge& e = r.edges[index];
        // The stretch from the previous crossing up to this edge goes to the topmost layer inside
        // it (fill 3, fill 2, stroke 1, then stroke 0); stretches outside every layer, including
        // the part left of the first edge, get nothing.
        int top = fills[3] ? 3 : fills[2] ? 2 : winding[1] ? 1 : winding[0] ? 0 : -1;
        if (top >= 0)
            r.AddSpan(top, previous, e.x);
        if (e.layer >= 0) {
            winding[e.layer] += e.dir;
        } else {
            // A fill edge toggles both its left and its right style; a side of zero toggles
            // nothing.
            for (int style : {e.styleLeft, e.styleRight}) {
                if (style) {
                    styleOn[style] = !styleOn[style];
                    fills[LayerOfStyle(style)] += styleOn[style] ? 1 : -1;
                }
            }
        }
        previous = e.x;
    }
}

// Turns the summed coverage of one pixel row into spans of equal coverage, layer by layer, and
// clears the row.
void TQxMiniVecDraw::EmitCoverage(int pixelRow)
{
    Raster& r = *mRaster;
    // Nothing has been written since the last call.
    if (r.maxColumn < 0)
        return;
    for (int layer = 0; layer < kLayers; ++layer) {
        if (!r.dirty[layer])
            continue;
        int16_t* row = r.coverage[layer];
        int sum = 0, runStart = r.minColumn, runSum = 0;
        // Prefix sums give each pixel's sub-sample count and zero the row as they go; the extra
        // column past maxColumn reads 0 and closes the last run.
        for (int c = r.minColumn; c <= r.maxColumn + 1; ++c) {
            if (c <= r.maxColumn) {
                sum += row[c];
                row[c] = 0;
            }
            const int value = c <= r.maxColumn ? sum : 0;
            if (value == runSum)
                continue;
            // Runs with no coverage make no span, and counts above 32 go to entry 31.
            if (runSum > 0)
                mCache->spans.push_back({static_cast<int16_t>(runStart - kColumnBase), static_cast<int16_t>(c - kColumnBase),
                                         static_cast<int16_t>(pixelRow), static_cast<uint8_t>(std::min(runSum, 32) - 1),
                                         static_cast<uint8_t>(layer)});
            runStart = c;
            runSum = value;
        }
        r.dirty[layer] = false;
    }
    r.minColumn = kColumns;
    r.maxColumn = -1;
}

void TQxMiniVecDraw::EmitSpan(const Span& span, int baseX, int baseY)
{
    // Span columns are relative to the base pixel, which DrawPath passes, plus the origin set by
    // Begin.
    const int x0 = mOriginX + baseX + span.x0, x1 = mOriginX + baseX + span.x1, y = mOriginY + baseY + span.y;
    const uint32_t colour = mRamp[span.layer][span.entry];
    if (mPixels) {
        EmitToTexture(x0, x1, y, colour);
        return;
    }
    // The batch is flushed before it would pass batchSize or the size of the vertex buffer.
    if (mVertexCount + 2 > std::min(batchSize, static_cast<int>(mVertices.size())))
        Flush();
    TScreenVertex* v = mVertices.data() + mVertexCount;
    // The calibrated offsets shift the line's ends so it lights pixels x0 to x1 - 1 on row y.
    v[0].x = static_cast<float>(x0) + lineStartX;
    v[1].x = static_cast<float>(x1) + lineEndX;
    v[0].y = v[1].y = static_cast<float>(y) + lineY;
    v[0].z = v[1].z = 0.1f;
    v[0].rhw = v[1].rhw = 0.5f;
    v[0].diffuse = v[1].diffuse = colour;
    mVertexCount += 2;
}

// Per pixel: merge mode mixes by the two alphas and raises the destination's alpha as "over"
// does; copy mode writes the ramp colour as it is; otherwise the colour is blended and the
// destination keeps its alpha.
void TQxMiniVecDraw::EmitToTexture(int x0, int x1, int y, uint32_t colour)
{
    // Rows outside the texture are skipped, and columns are clamped to its width.
    if (y < 0 || y >= mHeight)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, mWidth);
    uint32_t* row = reinterpret_cast<uint32_t*>(mPixels + static_cast<size_t>(y) * mPitch);
    const uint32_t a = colour >> 24;
    for (int x = x0; x < x1; ++x) {
        const uint32_t d = row[x];
        if (copyMode) {
            row[x] = colour;
            continue;
        }
        const uint32_t da = d >> 24;
        // Merge skips zero alpha, so the divisor a + da below is at least 1.
        if (mergeMode && a == 0)
            continue;
        // Merge alpha example: da 128 and a 255 give 128 + 255 * 127 / 255 = 255.
        uint32_t out = mergeMode ? (da + a * (255 - da) / 255) << 24 : d & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t sc = colour >> shift & 0xFF, dc = d >> shift & 0xFF;
            // Plain blend example: a 128 with source 255 over destination 0 gives 255 * 128 / 255
            // = 128.
            const uint32_t c = mergeMode ? (sc * a + dc * da) / (a + da) : (sc * a + dc * (255 - a)) / 255;
            out |= c << shift;
        }
        row[x] = out;
    }
}

// Line vertices go out with no texture bound and alpha blending, whatever the caller had set.
void TQxMiniVecDraw::Flush()
{
    if (mVertexCount == 0)
        return;
    TRenderer* renderer = TRenderer::Instance();
    // The caller's texture is rebound after drawing; the blend mode stays alpha.
    const TTexturePtr bound = renderer->GetTexture();
    if (bound)
        renderer->SetTexture(nullptr);
    renderer->SetBlendMode(kBlendAlpha);
    // Inside a 2D or 3D block the lines draw there; otherwise a 2D block is opened for them, and
    // if that fails they are dropped and the count still resets.
    if (renderer->IsIn2d() || renderer->IsIn3d()) {
        renderer->DrawVertices(kPrimitiveLineList, TVertexArray(mVertices.data(), mVertexCount));
    } else {
        TBegin2dScope scope;
        if (scope.Began())
            renderer->DrawVertices(kPrimitiveLineList, TVertexArray(mVertices.data(), mVertexCount));
    }
    if (bound)
        renderer->SetTexture(bound);
    mVertexCount = 0;
}

void TQxMiniVecDraw::Calibrate()
{
    // Candidates are drawn into an 800 by 512 render target and then read back.
    const TTexturePtr texture = TTexture::Create(800, 512, true);
    TRenderer* renderer = TRenderer::Instance();
    if (!texture || !renderer || !renderer->BeginRenderTarget(texture, kRenderTargetOpaque))
        return;
    CalibrationPass();
    renderer->EndRenderTarget();
    int unlit = 0;
    // When a candidate passes, the offsets that CalibrationScore set are kept.
    if (CalibrationScore(texture, unlit))
        return;
    lineStartX = -0.75f;
    lineEndX = -0.75f;
    lineY = 0.25f;
    // If more than 75 of the 128 candidates light nothing, there is one retry with batches of 64;
    // once batchSize is 64 the recursion stops.
    if (unlit > 75 && batchSize != 64) {
        batchSize = 64;
        Calibrate();
    }
}

// Each candidate set of offsets draws a one-pixel span on row 1 and the next pixel on row 2.
void TQxMiniVecDraw::CalibrationPass()
{
    TRenderer* renderer = TRenderer::Instance();
    TBegin2dScope scope;
    // Rows 0 to 3 are cleared to black so unlit pixels read 0.
    renderer->FillRect(TRect(0, 0, 800, 4), TColor(0, 0, 0, 1));
    // Style 0 sets the ramp of layer 2, the layer the test spans use, and entry 15 is full white.
    SetStyleColour(0, TColor(1, 1, 1, 1), 1);
    // A null target sends the spans to the renderer as lines.
    Begin(0, 0, nullptr);
    for (int n = 0; n < 128; ++n) {
        // Candidate n takes lineStartX from n / 8 % 4 (-1 to -0.25), lineEndX from n % 8 (-1 to
        // 0.75) and lineY from n / 32 (0 to 0.75); n 45 gives -0.75, 0.25 and 0.25.
        lineStartX = static_cast<float>(n / 8 % 4) * 0.25f - 1;
        lineEndX = static_cast<float>(n % 8) * 0.25f - 1;
        lineY = static_cast<float>(n / 32) * 0.25f;
        // Each candidate owns four columns starting at 1 + 4n, so n 45 tests columns 181 and 182.
        const int c = 1 + 4 * n;
        EmitSpan({static_cast<int16_t>(c), static_cast<int16_t>(c + 1), 1, 15, 2}, 0, 0);
        EmitSpan({static_cast<int16_t>(c + 1), static_cast<int16_t>(c + 2), 2, 15, 2}, 0, 0);
    }
    End();
}

// Keeps the best candidate that lit exactly its two pixels (a later one winning ties); false when
// none did. `unlit` counts the candidates that lit nothing around their pixels.
bool TQxMiniVecDraw::CalibrationScore(const TTexturePtr& texture, int& unlit)
{
    const gfx::Surface* surface = texture->GetDeviceSurface();
    if (!surface)
        return false;
    // Reads the red channel of the ARGB pixel.
    auto level = [surface](int x, int y) { return static_cast<int>(surface->GetArgb(x, y) >> 16 & 0xFF); };
    int best = -1, bestScore = 0;
    for (int n = 0; n < 128; ++n) {
        const int c = 1 + 4 * n;
        // Neighbours that must stay dark: left and right of each target pixel, above the first,
        // and below the second.
        const int around[6][2] = {{c - 1, 1}, {c + 1, 1}, {c, 0}, {c, 2}, {c + 2, 2}, {c + 1, 3}};
        bool darkAround = true, any = level(c, 1) > 0 || level(c + 1, 2) > 0;
        for (const auto& p : around) {
            darkAround = darkAround && level(p[0], p[1]) == 0;
            any = any || level(p[0], p[1]) > 0;
        }
        unlit += any ? 0 : 1;
        const int score = level(c, 1) + level(c + 1, 2);
        // Using >= lets a later candidate win a tie.
        if (darkAround && level(c, 1) > 0 && level(c + 1, 2) > 0 && score >= bestScore) {
            best = n;
            bestScore = score;
        }
    }
    if (best < 0)
        return false;
    // Same decoding of n as in CalibrationPass.
    lineStartX = static_cast<float>(best / 8 % 4) * 0.25f - 1;
    lineEndX = static_cast<float>(best % 8) * 0.25f - 1;
    lineY = static_cast<float>(best / 32) * 0.25f;
    return true;
}
