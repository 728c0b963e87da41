// How far a language file may move and size a window or a control. A file is
// text anyone can edit: a width of 0 would make the window invisible while it
// still holds the single-instance lock, a position off the screen would put it
// out of reach. Each axis (left and width, top and height) is bounded alone.
#pragma once

namespace orbisk {

// Where a widget may lie along one axis.
struct AxisLimits {
    int First = 0;  // the lowest start: the screen's edge for a window, 0 inside a parent
    int Room = 0;   // the length available from First: the screen's, or the parent's
    int Least = 1;  // the shortest length that keeps the widget usable
};

// A length from a language file kept between Least and Room; Least wins where
// the room is smaller (a window is never cut below what its controls need).
int BoundLength(int value, const AxisLimits& limits);

// A start (left or top) from a language file for a widget `length` long, kept
// so that the widget lies inside First..First+Room (at First when it is longer).
int BoundStart(int value, int length, const AxisLimits& limits);

}  // namespace orbisk
