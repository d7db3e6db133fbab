// The program's entry: the toolkit's standard one, creating MyApp.
#include "core/window/MyApp.h"

wxIMPLEMENT_APP(MyApp);
