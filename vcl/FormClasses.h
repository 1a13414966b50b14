// Platform stand-in: the classes form files know without being told, as the
// platform registers its own controls for streaming.
#pragma once

namespace vcl {

// Enters the platform's own classes into the class registry, so that form
// files can name them; safe to call more than once.
void RegisterStandardClasses();

} // namespace vcl
