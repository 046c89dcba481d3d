/*
 * Settles whether a card's stored link may go to the system's open action. The tests run from the
 * path's text to the disk and back to its text: consent for a network path, existence, regular
 * file, then file type. The first refusal ends the run.
 */
#include "register/invoice_link.h"

#include <filesystem>

#include "common/codepage.h"
#include "common/paths.h"

namespace irv::reg {

namespace fs = std::filesystem;

bool is_unc_path(std::string_view path) {
  return path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1]);
}

// Only the last dot of the bare file name counts, so a dot in a folder name is no extension, and
// "scan.pdf.exe" is judged as EXE.
bool is_document_type(std::string_view path) {
  const std::string name = path_file_name(path);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string ext = upper_ascii(name.substr(dot + 1));
  static const char* const kTypes[] = {"PDF", "JPG",  "JPEG", "PNG",  "BMP", "TIF", "TIFF", "GIF",
                                       "DOC", "DOCX", "XLS",  "XLSX", "ODT", "ODS", "RTF",  "TXT"};
  for (const char* t : kTypes)
    if (ext == t) return true;
  return false;
}

bool invoice_link_may_open(const std::string& path, Prompts& prompts) {
  const std::string shown = path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
  if (is_unc_path(path) &&
      !prompts.question("Plik faktury leży na innym komputerze w sieci:\n" + shown + "\nCzy na pewno mam go otworzyć?",
                        "Jesteś pewien?", false, Icon::question))
    return false;
  // With the error code a failed lookup does not throw; a file whose status cannot be read is
  // reported as not found.
  std::error_code ec;
  const fs::file_status st = fs::status(fs_path(local_path(path)), ec);
  if (ec || !fs::exists(st)) {
    prompts.message("Nie znalazłem pliku: " + shown, kTitleRefusal, kAutoCloseMs, Icon::stop);
    return false;
  }
  if (!fs::is_regular_file(st)) {
    prompts.message("To nie jest plik dokumentu: " + shown, kTitleRefusal, kAutoCloseMs, Icon::stop);
    return false;
  }
  if (!is_document_type(path))
    return prompts.question(
        "Plik nie jest dokumentem znanego rodzaju (PDF, obraz, dokument biurowy, tekst) i "
        "może być programem:\n" +
            shown + "\nCzy na pewno mam go otworzyć?",
        "Jesteś pewien?", false, Icon::exclamation);
  return true;
}

}  // namespace irv::reg
