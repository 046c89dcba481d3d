// The safety of opening a card's purchase-invoice link. The link is any text of the shared BAZA,
// so before it reaches the system's "open" action it must name an existing regular file of a
// document type; another type is opened only after the user has seen its full path and agreed,
// and a file on another computer of the network (a UNC path) is not even looked at before the
// user agrees, since looking contacts that computer.
#pragma once

#include <string>
#include <string_view>

#include "common/prompts.h"

namespace irv::reg {

// Whether the link names a file on another computer ("\\server\share\...", "//server/...").
bool is_unc_path(std::string_view path);
// Whether the file's extension is one of the document types a scanned invoice comes in (PDF,
// pictures, office documents, text), without regard to letter case.
bool is_document_type(std::string_view path);

// Asks what needs asking and answers whether `path` may be opened; refusals are told through
// `prompts` ("Nie znalazłem pliku: " + the path for a missing file).
bool invoice_link_may_open(const std::string& path, Prompts& prompts);

}  // namespace irv::reg
