/*
 * Turns key presses and wheel deltas into month moves. moveForKey keeps no state, while
 * WheelNotches carries what is left of past deltas from one call of turn to the next.
 */
#include "navigation_input.h"

namespace mbp {

namespace {
constexpr int EighthsPerNotch = 120;
} // namespace

MonthMove moveForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Once the keypad flag is dropped, only no modifier or Shift alone can move.
    modifiers &= ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    if (modifiers != Qt::NoModifier && !shift)
        return MonthMove::None;
    switch (key) {
    case Qt::Key_PageUp:
        return shift ? MonthMove::PreviousYear : MonthMove::PreviousMonth;
    case Qt::Key_PageDown:
        return shift ? MonthMove::NextYear : MonthMove::NextMonth;
    case Qt::Key_Home:
        return shift ? MonthMove::None : MonthMove::CurrentMonth;
    default:
        return MonthMove::None;
    }
}

int WheelNotches::turn(int angleDelta)
{
    if (angleDelta == 0)
        return 0;
    // A turn against the leftover's sign starts again from zero: a rest of 100, then -30, leaves
    // -30, not 70.
    if ((angleDelta > 0) != (m_rest > 0))
        m_rest = 0;
    m_rest += angleDelta;
    const int notches = m_rest / EighthsPerNotch; // towards zero: the rest keeps its sign
    m_rest -= notches * EighthsPerNotch;
    // With a rest of 0, a delta of 250 leaves a rest of 10 and returns -2, which is two months
    // back.
    return -notches;
}

} // namespace mbp
