#pragma once

class QScrollBar;

// Glides a scroll bar to `target` (clamped to its range) over `ms` on an ease-out cubic
// curve; a new glide on the same bar replaces the one under way.
void glideScroll(QScrollBar *bar, int target, int ms);
