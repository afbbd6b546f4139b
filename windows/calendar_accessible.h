#pragma once

namespace mbp {

// Lets a screen reader ask the calendar window for its description: the shown month with its
// era, worked out when asked. Installed once, however many calendars are made.
void installCalendarAccessibility();

} // namespace mbp
