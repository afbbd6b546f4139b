#pragma once

#include <Qt>

namespace mbp {

// The moves of the shown month that the five month buttons make.
enum class MonthMove { None, PreviousYear, PreviousMonth, CurrentMonth, NextMonth, NextYear };

// The move a key asks for (key a Qt::Key code): PageUp and PageDown go a month back and on,
// with Shift a year; Home returns to the current month. The keypad's keys count as the others;
// any other key, or any other modifier held with one of these, asks for none.
MonthMove moveForKey(int key, Qt::KeyboardModifiers modifiers);

// Counts a mouse wheel's turns in months. A wheel moves 120 eighths of a degree per notch; a
// touchpad sends many small steps, which add up to a month only when they make a notch
// together.
class WheelNotches {
public:
    // Adds a vertical angle delta (eighths of a degree, away from the user positive) and
    // returns the months to move: back (negative) for each whole notch up, on (positive) for
    // each whole notch down. Turning back drops what was left over the other way.
    int turn(int angleDelta);

private:
    int m_rest = 0; // movement short of a whole notch
};

} // namespace mbp
