// the_app.cpp — the one application object, which the framework's entry point runs.
#include "launcher/launcher_app.h"

CLauncherApp theApp;
