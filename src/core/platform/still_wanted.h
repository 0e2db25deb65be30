#pragma once

#include <functional>

// Asked once the user has answered a system dialog (print, save) and before anything is done
// with the answer: false when what the dialog was opened for no longer stands (the session that
// opened it ended while the dialog stood in a loop of its own), and the answer then comes to
// nothing. None: always wanted.
using StillWanted = std::function<bool()>;
