#include "bar_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "finder_statistics.h"

namespace quorvex {
namespace {

constexpr int kHighestCeiling = 150;  // highest counts stay below it
constexpr int kNoiseCount = 230;      // more transitions than any symbol: noise
constexpr int kPairDistance = 10;
constexpr int kJump = 10;
constexpr float kTiltStep = 0.33f;
constexpr int kTiltTries = 10;

bool isInk(const InkTest &test, Point p)
{
    return contrastSigned(sampleBicubic(*test.image, p.x, p.y), test.reference, test.sign) > test.threshold;
}

Point along(Point p, Point direction, float t) { return {p.x + t * direction.x, p.y + t * direction.y}; }

int countTransitions(const ScanLine &line, const InkTest &test)
{
    int count = 0;
    bool previous = false;
    for (int t = 0; static_cast<float>(t) <= line.length; ++t) {
        const bool ink = isInk(test, along(line.point, line.direction, static_cast<float>(t)));
        if (t > 0 && ink != previous)
            ++count;
        previous = ink;
    }
    return count;
}

void measure(ScanLine &line, const InkTest &test)
{
    line.transitions = countTransitions(line, test);
    line.count = static_cast<float>(line.transitions);
}

// Moves one end of a line sideways, the start staying on its leg.
ScanLine movedEnd(const ScanLine &line, bool farEnd, Point sideways, float distance)
{
    Point a = line.point;
    Point b = along(line.point, line.direction, line.length);
    if (farEnd)
        b = along(b, sideways, distance);
    else
        a = along(a, sideways, distance);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    ScanLine moved = line;
    moved.point = a;
    if (length > kEpsilon) {
        moved.direction = {dx / length, dy / length};
        moved.length = length;
    }
    return moved;
}

}  // namespace

namespace {

// Measures a line and counts its samples to the call. A line that would take
// the call past its limit is not sampled but counted as noise, which ends the
// walk.
void measureCounted(const Walk &walk, ScanLine &line)
{
    const int64_t cost = line.length > 0.0f ? static_cast<int64_t>(std::fmin(line.length, 1.0e9f)) + 1 : 1;
    if (*walk.samples + cost > walk.sampleLimit) {
        line.transitions = kNoiseCount + 1;
        line.count = static_cast<float>(line.transitions);
        return;
    }
    *walk.samples += cost;
    measure(line, walk.test);
}

}  // namespace

ScanLine lineAt(const Walk &walk, const LegWalk &leg, int position)
{
    ScanLine line{};
    line.length = walk.scanLength;
    line.point = along(leg.leg.origin, leg.leg.direction, static_cast<float>(position));
    line.direction = leg.across;
    measureCounted(walk, line);
    return line;
}

namespace {

// Measures the line at a whole position and gives the leg's count there;
// false when that count is noise.
bool observe(const Walk &walk, LegWalk &leg, int position, ScanLine &line, int &count)
{
    if (leg.previousPosition != position - 1) {
        leg.previous = lineAt(walk, leg, position - 1);
        leg.previousPosition = position - 1;
    }
    line = lineAt(walk, leg, position);
    const ScanLine &lower = leg.previous.transitions < line.transitions ? leg.previous : line;
    count = lower.transitions;
    if (count > leg.highest && count < kHighestCeiling) {
        leg.highest = count;
        leg.highestLine = lower;
    }
    leg.previous = line;
    leg.previousPosition = position;
    return count <= kNoiseCount;
}

// A fresh start at a position: the count there is the reference for the next fall.
bool restartAt(const Walk &walk, LegWalk &leg, int position)
{
    if (!observe(walk, leg, position, leg.line, leg.count))
        return false;
    leg.position = position;
    leg.drop = 0;
    leg.atBar = false;
    return true;
}

bool step(const Walk &walk, LegWalk &leg)
{
    ScanLine line;
    int count;
    if (!observe(walk, leg, leg.position + 1, line, count))
        return false;
    ++leg.position;
    leg.atBar = 2 * count <= leg.count || count == 0;
    leg.count = count;
    leg.drop = leg.line.transitions - line.transitions;
    leg.line = line;
    return true;
}

// On while each step falls at least as far as the one before.
bool descend(const Walk &walk, LegWalk &leg)
{
    while (static_cast<float>(leg.position + 1) <= walk.limit) {
        ScanLine line;
        int count;
        if (!observe(walk, leg, leg.position + 1, line, count))
            return false;
        const int drop = leg.line.transitions - line.transitions;
        if (drop <= 0 || drop < leg.drop)
            break;
        ++leg.position;
        leg.count = count;
        leg.drop = drop;
        leg.line = line;
    }
    return true;
}

// Ends alternately forward while the count keeps falling, then back towards
// the corner until the count rises clearly.
void tilt(const Walk &walk, LegWalk &leg)
{
    ScanLine &bar = leg.line;
    for (int i = 0; i < kTiltTries; ++i) {
        ScanLine moved = movedEnd(bar, i % 2 == 1, leg.leg.direction, kTiltStep);
        measureCounted(walk, moved);
        if (moved.transitions >= bar.transitions)
            break;
        bar = moved;
    }
    const float rise = static_cast<float>(leg.highest) / 3.0f;
    for (int i = 0; i < kTiltTries; ++i) {
        ScanLine moved = movedEnd(bar, i % 2 == 1, leg.leg.direction, -kTiltStep);
        measureCounted(walk, moved);
        if (moved.transitions > bar.transitions && static_cast<float>(moved.transitions) > rise)
            break;
        bar = moved;
    }
}

}  // namespace

WalkEnd runWalk(Walk &walk)
{
    for (LegWalk &leg : walk.legs)
        if (!restartAt(walk, leg, kFirstWalkPosition))
            return WalkEnd::kNoise;
    LegWalk &first = walk.legs[0];
    LegWalk &second = walk.legs[1];
    TimingBars &bars = *walk.bars;
    while (bars.pairs < kMaxBarPairs) {
        if (first.atBar && second.atBar && std::abs(first.position - second.position) < kPairDistance) {
            if (std::max(first.highest, second.highest) > 25) {
                if (!descend(walk, first) || !descend(walk, second))
                    return WalkEnd::kNoise;
                tilt(walk, first);
                tilt(walk, second);
            }
            bars.columnBars[bars.pairs] = first.line;
            bars.rowBars[bars.pairs] = second.line;
            ++bars.pairs;
            if (bars.pairs == kMaxBarPairs || static_cast<float>(first.position + kJump) >= walk.limit ||
                static_cast<float>(second.position + kJump) >= walk.limit)
                break;
            if (!restartAt(walk, first, first.position + kJump) ||
                !restartAt(walk, second, second.position + kJump))
                return WalkEnd::kNoise;
            continue;
        }
        // A bar the other leg has left 10 pixels behind cannot pair: that leg
        // is brought up to within 10 pixels and walks on.
        bool caughtUp = false;
        for (int i = 0; i < 2; ++i) {
            LegWalk &leg = walk.legs[i];
            const int ahead = walk.legs[1 - i].position;
            if (leg.position <= ahead - kPairDistance) {
                if (!restartAt(walk, leg, ahead - kPairDistance + 1))
                    return WalkEnd::kNoise;
                caughtUp = true;
            }
        }
        if (caughtUp)
            continue;
        for (LegWalk &leg : walk.legs) {
            if (leg.atBar)
                continue;
            if (static_cast<float>(leg.position + 1) > walk.limit)
                return WalkEnd::kEnded;
            if (!step(walk, leg))
                return WalkEnd::kNoise;
        }
    }
    return WalkEnd::kEnded;
}


}  // namespace quorvex
