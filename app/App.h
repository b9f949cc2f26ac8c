#pragma once

namespace tb {
/// Parses the command line and runs the chosen mode; returns the exit status.
int RunApp(int argc, char** argv);
}
