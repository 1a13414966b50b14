// Printing a form as read or as switched: a tree for people, one JSON
// object for scripts. Both show the same things: the form file's format
// (text or binary), each component's name and
// class, its caption, hint and text, the texts of header sections and
// status panels, and its font's character set, each only where the
// component has it. The TXKTLang the tool added is not part of the form.
#pragma once

#include <iosfwd>

#include "FormSession.h"

namespace xktcli {

void PrintFormTree(const TFormSession& session, std::ostream& out);
// Texts that are not UTF-8 are shown with U+FFFD and said so on `err`.
void PrintFormJson(const TFormSession& session, std::ostream& out, std::ostream& err);

} // namespace xktcli
