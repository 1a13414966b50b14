// Platform stand-in: the controls and non-visual components of the
// platform's palette pages (Standard, Additional, Win32, System, Dialogs,
// action lists) that the stand-in has no unit of its own for. Each is known
// by its name, its ancestor and which of Caption, Hint, Text and Font it
// publishes, as the platform's documentation of its published properties
// lists them; their other published properties are kept as text only.
#pragma once

#include <vector>

#include "Classes.h"

namespace vcl {

// The class information of every such class, made once; each can make its
// components (vcl::Create runs their construction rules).
const std::vector<const TClassInfo*>& PaletteClasses();

} // namespace vcl
