// Design-time registration of the XKTLang unit, built into component_design:
// the IDE links it, programs that only use TXKTLang at run time do not.
#pragma once

namespace XKTLang {

// Called by the IDE when the package is installed or loaded: puts TXKTLang
// on the palette page "XKT" and makes the language selector, a drop-down of
// the component's Languages, the editor of its TLanguage property
// ActiveLanguage (also on classes derived from TXKTLang). Calling it again
// changes nothing.
void Register();

} // namespace XKTLang
